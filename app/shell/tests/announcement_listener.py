"""Listens on the accessibility bus for the studio's announcements: each expected text must come
with an event whose source is named with it and has the expected role. Writes the ready file once
its event loop runs; exits 0 when every text was seen, 1 after the time limit."""
import sys

import pyatspi
from gi.repository import GLib

ready_file, limit_seconds = sys.argv[1], int(sys.argv[2])
expected = {
    "Copied SVG to the clipboard": "notification",
    "Finished tracing drawn, 99 percent match": "notification",
    "Trace failed: the image could not be read": "alert",
}
seen = {}


def on_event(event):
    try:
        name = event.source.name
        role = event.source.getRoleName()
    except Exception:
        return
    if name in expected:
        print(f"{event.type} {role!r} {name!r}", flush=True)
        if event.type.startswith("object:state-changed:showing") and event.detail1 == 1:
            seen[name] = role
    if all(seen.get(text) == role for text, role in expected.items()):
        pyatspi.Registry.stop()


def give_up():
    pyatspi.Registry.stop()
    return False


def say_ready():
    open(ready_file, "w").close()
    return False


pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
GLib.idle_add(say_ready)
GLib.timeout_add_seconds(limit_seconds, give_up)
pyatspi.Registry.start()
missing = {text: role for text, role in expected.items() if seen.get(text) != role}
if missing:
    print(f"not seen (text: role): {missing}; seen: {seen}", file=sys.stderr)
    sys.exit(1)
