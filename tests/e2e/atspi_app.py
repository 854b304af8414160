# What the end-to-end scripts that read the accessibility tree (AT-SPI) share: starting the
# accessibility bus, finding the program's application object by its process id, and finding a
# control on a window by its accessible name, for lib.sh's press.
# Usage: atspi_app.py point APP_PID WINDOW NAME
#   prints "X Y", the screen point where a click works the control called NAME (a button's text)
#   on the program's shown window titled WINDOW; waits up to 10 s for it to be shown and enabled.
#        atspi_app.py names APP_PID WINDOW
#   prints "role<TAB>name<TAB>description" for every shown control of that window, items of
#   lists included.
#        atspi_app.py settext APP_PID WINDOW NAME TEXT
#   puts TEXT into the editable field called NAME, as typing would.
import sys
import time

import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def start_bus():
    """Asking for the desktop starts the accessibility bus and its registry."""
    Atspi.get_desktop(0).get_child_count()


def application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def find_control(pid, window, name):
    """The shown, enabled control called name on the shown window titled window, or None.
    A hidden window keeps its controls in the tree, some of them still marked as shown: only
    the controls of the window on screen count."""
    app = application(pid)
    for i in range(app.get_child_count() if app is not None else 0):
        top = app.get_child_at_index(i)
        if top is not None and top.get_name() == window and showing(top):
            return _find_in(top, name, 0)
    return None


def _find_in(node, name, depth):
    for i in range(node.get_child_count() if depth < 20 else 0):
        child = node.get_child_at_index(i)
        if child is None or not showing(child):
            continue
        if child.get_name() == name:
            states = child.get_state_set()
            return child if states.contains(Atspi.StateType.ENABLED) else None
        found = _find_in(child, name, depth + 1)
        if found is not None:
            return found
    return None


# Controls whose box sits at their left edge: a click in the middle may miss their text (the
# widget is often wider) or, for a list item, only select it.
BOX_AT_LEFT = {Atspi.Role.CHECK_BOX, Atspi.Role.RADIO_BUTTON, Atspi.Role.LIST_ITEM}


def click_point(control):
    """The screen point to click, or None while the control has no place on screen yet."""
    r = control.get_extents(Atspi.CoordType.SCREEN)
    if r.width <= 0 or r.height <= 0:
        return None
    if control.get_role() in BOX_AT_LEFT:
        return r.x + r.height // 2, r.y + r.height // 2
    return r.x + r.width // 2, r.y + r.height // 2


def shown_window(pid, window):
    app = application(pid)
    for i in range(app.get_child_count() if app is not None else 0):
        top = app.get_child_at_index(i)
        if top is not None and top.get_name() == window and showing(top):
            return top
    return None


def _names(node, depth, out):
    for i in range(node.get_child_count() if depth < 20 else 0):
        child = node.get_child_at_index(i)
        if child is None or not showing(child):
            continue
        out.append("\t".join([child.get_role_name(), child.get_name() or "",
                              (child.get_description() or "").replace("\n", " ")]))
        _names(child, depth + 1, out)


def names(pid, window):
    deadline = time.time() + 10
    while True:
        top = shown_window(pid, window)
        if top is not None:
            out = []
            _names(top, 0, out)
            print("\n".join(out).replace("\u2028", " "))
            return 0
        if time.time() > deadline:
            print(f"no shown window «{window}»", file=sys.stderr)
            return 1
        time.sleep(0.2)


def set_text(pid, window, name, text):
    deadline = time.time() + 10
    while True:
        control = find_control(pid, window, name)
        if control is not None:
            if not Atspi.EditableText.set_text_contents(control, text):
                print(f"«{name}» takes no text", file=sys.stderr)
                return 1
            return 0
        if time.time() > deadline:
            print(f"no enabled control «{name}» on the shown window «{window}»", file=sys.stderr)
            return 1
        time.sleep(0.2)


def main(argv):
    if len(argv) == 4 and argv[1] == "names":
        return names(int(argv[2]), argv[3])
    # Arguments in UTF-8 whatever the locale says.
    argv = [a.encode("utf-8", "surrogateescape").decode("utf-8") for a in argv]
    if len(argv) == 6 and argv[1] == "settext":
        return set_text(int(argv[2]), argv[3], argv[4], argv[5])
    if len(argv) != 5 or argv[1] != "point":
        print("usage: atspi_app.py point|names|settext APP_PID WINDOW [NAME [TEXT]]", file=sys.stderr)
        return 2
    pid, window, name = int(argv[2]), argv[3], argv[4]
    deadline = time.time() + 10
    while True:
        control = find_control(pid, window, name)
        point = click_point(control) if control is not None else None
        if point is not None:
            print(*point)
            return 0
        if time.time() > deadline:
            print(f"no enabled control «{name}» on the shown window «{window}»", file=sys.stderr)
            return 1
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
