#!/usr/bin/python3
"""Times how long a window takes to show what a key press changes, as the X server sees it.

    xdamage_driver.py TITLE SAMPLES [--choose KEY] [--quiet-ms MS] [--wait-s S] [--details N]
                      [--linger S]

Finds the shown top-level window whose title is exactly TITLE, watches it with a DAMAGE object
(every drawing into it is reported as rectangles), gives it the keyboard and then, SAMPLES
times: presses KEY (with --choose; not timed) and waits until the window is quiet, then presses
Return and measures from just before the key is sent to the arrival of the last damage before
a quiet spell of --quiet-ms (250 ms by default; the spell itself is not counted). The keys are
real ones, sent through XTEST, so the program gets them from the server as from a keyboard.

Prints one line per sample on stdout: milliseconds, damage events (a rectangle each), bursts
(events that arrived in one read count once), milliseconds to the first damage. With --details N the first N samples also list their rectangles on stderr (and
those of the untimed KEY before them); with --linger S the window is watched S seconds more
after the last sample, and any damage then is listed on stderr (a repaint nobody asked for).
Fails, and says why, when the window is not there, never repaints after a key, never becomes
quiet, goes away, or another window appears (a box the program opened).
Needs python3-xlib; run it with the system's /usr/bin/python3.
"""
import argparse
import select
import sys
import time

from Xlib import X, XK, display, error
from Xlib.ext import damage, xtest  # noqa: F401  (loads the extensions' requests)


class DriverError(Exception):
    pass


def window_title(disp, win):
    try:
        net = win.get_full_property(disp.intern_atom("_NET_WM_NAME"), disp.intern_atom("UTF8_STRING"))
        if net is not None and net.value:
            value = net.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        name = win.get_wm_name()
        if isinstance(name, bytes):
            return name.decode("latin-1")
        return name
    except error.BadWindow:
        return None


def shown_top_levels(disp):
    """The mapped children of the root window (the top levels: there is no window manager), with
    their titles."""
    shown = {}
    for win in disp.screen().root.query_tree().children:
        try:
            if win.get_attributes().map_state != X.IsViewable:
                continue
        except error.BadWindow:
            continue
        shown[win.id] = window_title(disp, win)
    return shown


def find_window(disp, title, wait_s):
    deadline = time.monotonic() + wait_s
    while True:
        for wid, name in shown_top_levels(disp).items():
            if name == title:
                return disp.create_resource_object("window", wid)
        if time.monotonic() > deadline:
            raise DriverError(f"no shown window titled {title!r} after {wait_s:g} s")
        time.sleep(0.05)


class Watch:
    """The window's damage events, each with the time it arrived."""

    def __init__(self, disp, win, quiet_ms, wait_s):
        self.disp, self.win = disp, win
        self.quiet_ns = int(quiet_ms * 1e6)
        self.wait_ns = int(wait_s * 1e9)
        if not disp.has_extension("DAMAGE") or not disp.has_extension("XTEST"):
            raise DriverError("the X server lacks the DAMAGE or the XTEST extension")
        disp.damage_query_version()
        self.damage_event = disp.extension_event.DamageNotify
        win.change_attributes(event_mask=X.StructureNotifyMask)
        self.damage = win.damage_create(damage.DamageReportRawRectangles)
        disp.sync()

    def _arrivals(self, timeout_s):
        """Events read within timeout_s, each as (arrival ns, event); [] when none came."""
        if self.disp.pending_events() == 0:
            ready, _, _ = select.select([self.disp], [], [], max(0.0, timeout_s))
            if not ready:
                return []
        now = time.perf_counter_ns()
        return [(now, self.disp.next_event()) for _ in range(self.disp.pending_events())]

    def settle(self, since_ns, need_damage, what):
        """Waits until the window has been quiet for the quiet spell and returns its damage since
        since_ns as (arrival ns, event) pairs. need_damage: the window must have drawn something
        first (within wait_s), else it is an error."""
        seen = []
        while True:
            now = time.perf_counter_ns()
            if now - since_ns > self.wait_ns:
                if not seen:
                    raise DriverError(f"the window did not repaint within {self.wait_ns / 1e9:g} s after {what}")
                raise DriverError(f"the window kept repainting for {self.wait_ns / 1e9:g} s after {what}")
            if seen:
                until = seen[-1][0] + self.quiet_ns
            elif need_damage:
                until = since_ns + self.wait_ns
            else:
                until = since_ns + self.quiet_ns
            if now >= until:
                if need_damage and not seen:
                    raise DriverError(f"the window did not repaint within {self.wait_ns / 1e9:g} s after {what}")
                return seen
            for at, ev in self._arrivals((until - now) / 1e9):
                if ev.type == self.damage_event and ev.damage == self.damage:
                    seen.append((at, ev))
                elif ev.type in (X.UnmapNotify, X.DestroyNotify):
                    raise DriverError(f"the window went away after {what}")

    def collect(self, until_ns, what):
        """The window's damage until until_ns, however much there is."""
        seen = []
        while (now := time.perf_counter_ns()) < until_ns:
            for at, ev in self._arrivals((until_ns - now) / 1e9):
                if ev.type == self.damage_event and ev.damage == self.damage:
                    seen.append((at, ev))
                elif ev.type in (X.UnmapNotify, X.DestroyNotify):
                    raise DriverError(f"the window went away after {what}")
        return seen

    def key(self, keysym_name):
        code = self.disp.keysym_to_keycode(XK.string_to_keysym(keysym_name))
        if not code:
            raise DriverError(f"no key for {keysym_name}")
        start = time.perf_counter_ns()
        xtest.fake_input(self.disp, X.KeyPress, code)
        xtest.fake_input(self.disp, X.KeyRelease, code)
        self.disp.flush()
        return start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("title")
    parser.add_argument("samples", type=int)
    parser.add_argument("--choose", metavar="KEY", help="key pressed, untimed, before each timed Return")
    parser.add_argument("--quiet-ms", type=float, default=250.0)
    parser.add_argument("--wait-s", type=float, default=30.0)
    parser.add_argument("--details", type=int, default=0, metavar="N")
    parser.add_argument("--linger", type=float, default=0.0, metavar="S")
    args = parser.parse_args()

    disp = display.Display()
    win = find_window(disp, args.title, args.wait_s)
    watch = Watch(disp, win, args.quiet_ms, args.wait_s)

    # The pointer goes to the screen's far corner, off the window, so that no hover changes
    # with the controls that come and go under it.
    screen = disp.screen()
    corner = (screen.width_in_pixels - 1, screen.height_in_pixels - 1)
    geometry = win.get_geometry()
    origin = win.translate_coords(screen.root, 0, 0)
    left, top = -origin.x, -origin.y
    if left <= corner[0] < left + geometry.width and top <= corner[1] < top + geometry.height:
        raise DriverError("the window covers the screen's corner; nowhere to park the pointer")
    xtest.fake_input(disp, X.MotionNotify, x=corner[0], y=corner[1])
    win.set_input_focus(X.RevertToParent, X.CurrentTime)
    disp.sync()
    watch.settle(time.perf_counter_ns(), False, "taking the focus")
    windows = set(shown_top_levels(disp))

    def listed(seen, start):
        return " ".join(f"{ev.area.width}x{ev.area.height}+{ev.area.x}+{ev.area.y}@{(at - start) / 1e6:.1f}"
                        for at, ev in seen)

    for n in range(args.samples):
        if args.choose:
            chosen = watch.key(args.choose)
            seen = watch.settle(chosen, True, f"key {args.choose} (sample {n + 1})")
            if n < args.details:
                print(f"sample {n + 1}, key {args.choose}: {listed(seen, chosen)}", file=sys.stderr)
        start = watch.key("Return")
        seen = watch.settle(start, True, f"Return (sample {n + 1})")
        # Events read together arrived together: one burst per read of the connection.
        bursts = len({at for at, _ in seen})
        print(f"{(seen[-1][0] - start) / 1e6:.3f} {len(seen)} {bursts} {(seen[0][0] - start) / 1e6:.3f}",
              flush=True)
        if n < args.details:
            print(f"sample {n + 1}, Return: {listed(seen, start)}", file=sys.stderr)
        now_shown = shown_top_levels(disp)
        new = [now_shown[w] for w in set(now_shown) - windows]
        if new:
            raise DriverError(f"another window appeared after Return (sample {n + 1}): {new}")

    if args.linger > 0:
        since = time.perf_counter_ns()
        seen = watch.collect(since + int(args.linger * 1e9), "the last sample")
        if seen:
            print(f"repainted {len(seen)} times with no key within {args.linger:g} s: {listed(seen, since)}",
                  file=sys.stderr)


if __name__ == "__main__":
    try:
        main()
    except DriverError as failure:
        print(f"xdamage_driver: {failure}", file=sys.stderr)
        sys.exit(1)
