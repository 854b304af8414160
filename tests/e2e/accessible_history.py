#!/usr/bin/python3
# Reads the history screen's tables through the accessibility tree (AT-SPI), as a screen reader
# does, and prints one line per table cell: "ROLE<TAB>TABLE<TAB>NAME".
# Usage: accessible_history.py APP_PID   (waits up to 20 s for the tables to appear)
#        accessible_history.py --start-bus
import sys
import time

from atspi_app import Atspi, application, start_bus

ROLES = {
    Atspi.Role.TABLE_CELL: "cell",
    Atspi.Role.TABLE_COLUMN_HEADER: "column-header",
    Atspi.Role.TABLE_ROW_HEADER: "row-header",
}


def walk(node, table, out, depth=0):
    if node is None or depth > 40:
        return
    role = node.get_role()
    if role == Atspi.Role.TABLE:
        table = node.get_name()
    if role in ROLES:
        out.append((ROLES[role], table, node.get_name()))
        return
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i), table, out, depth + 1)


def main():
    if sys.argv[1] == "--start-bus":
        start_bus()
        return 0
    pid = int(sys.argv[1])
    cells = []
    deadline = time.time() + 20
    while time.time() < deadline:
        app = application(pid)
        cells = []
        if app is not None:
            walk(app, "", cells)
        if any(kind == "cell" for kind, _, _ in cells):
            break
        time.sleep(0.5)
    for kind, table, name in cells:
        print(f"{kind}\t{table}\t{name}")
    return 0 if cells else 1


sys.exit(main())
