#!/usr/bin/python3
"""Reads one process's accessibility tree over AT-SPI, for the end-to-end cases: Debian's
pyatspi is there for the system's Python only, which the cases need not run under.

    accessibility_probe.py tree PID
        prints the application's tree as JSON, {"role", "name", "children"} per object,
        or null while no application of that process is on the accessibility bus
    accessibility_probe.py activate PID ROLE NAME
        does the first action of the first object with that role and name, as assistive
        technology would, and prints {"found": bool, "action": name, "done": bool}
"""

import json
import sys

import pyatspi

# The shell's window, menus and a test page are small; a bound keeps a broken tree from
# holding the case up.
MAX_DEPTH = 60
MAX_OBJECTS = 5000


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that left while it was asked
            continue
    return None


def walk(accessible, visit, depth=0, seen=None):
    """Calls visit(accessible, depth) on every object under accessible, depth first,
    and stops early when visit returns True."""
    seen = seen if seen is not None else [0]
    seen[0] += 1
    if depth > MAX_DEPTH or seen[0] > MAX_OBJECTS:
        return False
    if visit(accessible):
        return True
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None and walk(child, visit, depth + 1, seen):
            return True
    return False


def tree(accessible, depth=0):
    node = {"role": accessible.getRoleName(), "name": accessible.name, "children": []}
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                node["children"].append(tree(child, depth + 1))
    return node


def activate(app, role, name):
    found = []
    walk(app, lambda accessible: (accessible.getRoleName() == role and accessible.name == name
                                  and not found.append(accessible)))
    if not found:
        return {"found": False, "action": None, "done": False}
    action = found[0].queryAction()
    return {"found": True, "action": action.getName(0), "done": bool(action.doAction(0))}


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    app = application(pid)
    if command == "tree":
        print(json.dumps(tree(app) if app is not None else None))
    elif command == "activate":
        role, name = sys.argv[3], sys.argv[4]
        print(json.dumps(activate(app, role, name) if app is not None else None))
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
