# What the end-to-end scripts that read the accessibility tree (AT-SPI) share: starting the
# accessibility bus, and finding the program's application object by its process id.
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
