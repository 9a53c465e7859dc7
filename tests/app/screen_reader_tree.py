"""What a screen reader reads of the running agent through AT-SPI: the program's frames with
their names and descriptions, and each dialog's pictures with their names. One line each:
    frame NAME | DESCRIPTION
    dialog NAME
    picture NAME        (an icon or image inside the dialog above)
Waits, bounded, for the agent to appear on the accessibility bus; exit code 1 when it does not.
    screen_reader_tree.py APPLICATION_NAME SECONDS
"""
import sys
import time

import pyatspi

ROLE_DIALOG = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}
ROLE_PICTURE = {pyatspi.ROLE_ICON, pyatspi.ROLE_IMAGE}


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def pictures(node, depth=0):
    if depth > 8:
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            continue
        if child.getRole() in ROLE_PICTURE:
            yield child
        yield from pictures(child, depth + 1)


def main():
    name, seconds = sys.argv[1], float(sys.argv[2])
    app = find_application(name, seconds)
    if app is None:
        print(f"no application {name!r} on the accessibility bus", file=sys.stderr)
        return 1
    for index in range(app.childCount):
        top = app.getChildAtIndex(index)
        if top is None:
            continue
        role = top.getRole()
        if role in ROLE_DIALOG:
            print(f"dialog {top.name}")
            for picture in pictures(top):
                print(f"picture {picture.name}")
        else:
            print(f"frame {top.name} | {top.description}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
