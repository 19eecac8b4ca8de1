#!/usr/bin/python3
# Reads one application's accessible tree over AT-SPI, as a screen reader
# does, and prints it as JSON lines, one object per node:
#   {"depth", "role", "name", "description", "states", "value", "window"}
# Commands on the command line run in order against the running application:
#   tree                  print the tree of every top-level window
#   press ROLE NAME       run the first action of the first node with that role
#                         and name (a screen reader's "activate")
#   wait ROLE NAME        wait until a node with that role and name is shown
#   focused               print the shown node that holds the focus
# Each command prints "== <command>" before its output. Exit status 2 when the
# application never appears on the bus, 3 when a node is not found in time.
import json
import sys
import time

import pyatspi

TIMEOUT = 60.0
# How long one call may wait for the application's answer. libatspi's own
# limit is 800 ms once an application has been known for 15 s; a panel on a
# loaded machine (built with sanitizers, beside other tests) can be busy for
# longer than that, and its late answer is slow, not wrong.
CALL_TIMEOUT_MS = 10000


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


def search_focused(node):
    """The first shown node in the focused state."""
    if node is None:
        return None
    state = node.getState()
    if not state.contains(pyatspi.STATE_SHOWING):
        return None
    if state.contains(pyatspi.STATE_FOCUSED):
        return node
    for i in range(node.childCount):
        hit = search_focused(node.getChildAtIndex(i))
        if hit is not None:
            return hit
    return None


def find_focused(app):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            try:
                hit = search_focused(app.getChildAtIndex(i))
            except Exception:  # a node that went away while it was read
                hit = None
            if hit is not None:
                return hit
        time.sleep(0.2)
    return None


class Misses:
    """Why a search came back empty, for the message when it never succeeds."""

    def __init__(self):
        self.searches = 0
        self.errors = 0
        self.last_error = None

    def __str__(self):
        text = "%d searches, %d cut short by an error" % (self.searches, self.errors)
        if self.last_error is not None:
            text += " (the last: %s)" % self.last_error
        return text


def find(app, role, name, misses):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        for i in range(app.childCount):
            misses.searches += 1
            try:
                hit = search(app.getChildAtIndex(i), role, name)
            except Exception as error:  # a node that went away while it was read
                misses.errors += 1
                misses.last_error = error
                hit = None
            if hit is not None:
                return hit
        time.sleep(0.2)
    return None


def main(argv):
    pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)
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
        if command == "focused":
            print("== focused", flush=True)
            node = find_focused(app)
            if node is None:
                print("no shown node is focused", file=sys.stderr)
                return 3
            print(json.dumps({"role": node.getRoleName(), "name": node.name or ""}), flush=True)
            i += 1
            continue
        if command == "sleep":
            time.sleep(float(commands[i + 1]))
            i += 2
            continue
        role, name = commands[i + 1], commands[i + 2]
        print("== %s %s %s" % (command, role, name), flush=True)
        misses = Misses()
        node = find(app, role, name, misses)
        if node is None:
            print("no shown %s named %s: %s" % (role, name, misses), file=sys.stderr)
            return 3
        if command == "press":
            node.queryAction().doAction(0)
        i += 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
