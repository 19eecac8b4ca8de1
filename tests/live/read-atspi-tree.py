#!/usr/bin/python3
# Reads one application's accessible tree over AT-SPI, as a screen reader
# does, and prints it as JSON lines, one object per node:
#   {"depth", "role", "name", "description", "states", "value", "window"}
# Commands on the command line run in order against the running application:
#   tree                  print the tree of every top-level window
#   press ROLE NAME       run the first action of the first node with that role
#                         and name (a screen reader's "activate")
#   wait ROLE NAME        wait until a node with that role and name is shown
# Each command prints "== <command>" before its output. Exit status 2 when the
# application never appears on the bus, 3 when a node is not found in time.
import json
import sys
import time

import pyatspi

TIMEOUT = 60.0


def find_app(name):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def states_of(node):
    names = []
    for state in node.getState().getStates():
        names.append(pyatspi.stateToString(state).replace(" ", "-"))
    return sorted(names)


def value_of(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        return None
    return [value.currentValue, value.minimumValue, value.maximumValue]


def walk(node, depth, window, out):
    if node is None:
        return
    role = node.getRoleName()
    if depth == 0:
        window = node.name or role
    out.append({
        "depth": depth,
        "role": role,
        "name": node.name or "",
        "description": node.description or "",
        "states": states_of(node),
        "value": value_of(node),
        "window": window,
    })
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, window, out)


def tree(app):
    out = []
    for i in range(app.childCount):
        walk(app.getChildAtIndex(i), 0, None, out)
    return out


def search(node, role, name):
    """The first shown node with that role and name; hidden subtrees are skipped."""
    if node is None or not node.getState().contains(pyatspi.STATE_SHOWING):
        return None
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        hit = search(node.getChildAtIndex(i), role, name)
        if hit is not None:
            return hit
    return None


def find(app, role, name):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            try:
                hit = search(app.getChildAtIndex(i), role, name)
            except Exception:  # a node that went away while it was read
                hit = None
            if hit is not None:
                return hit
        time.sleep(0.2)
    return None


def main(argv):
    app = find_app(argv[1])
    if app is None:
        print("no application named %s on the accessibility bus" % argv[1], file=sys.stderr)
        return 2
    commands = argv[2:]
    i = 0
    while i < len(commands):
        command = commands[i]
        if command == "tree":
            print("== tree", flush=True)
            for node in tree(app):
                print(json.dumps(node), flush=True)
            i += 1
            continue
        if command == "sleep":
            time.sleep(float(commands[i + 1]))
            i += 2
            continue
        role, name = commands[i + 1], commands[i + 2]
        print("== %s %s %s" % (command, role, name), flush=True)
        node = find(app, role, name)
        if node is None:
            print("no shown %s named %s" % (role, name), file=sys.stderr)
            return 3
        if command == "press":
            node.queryAction().doAction(0)
        i += 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
