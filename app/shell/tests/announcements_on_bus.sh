#!/bin/bash
# Runs inside dbus-run-session on a virtual display: the accessibility bus, a listener on it and
# the probe that announces; the listener's verdict is the test's.
#     announcements_on_bus.sh <probe> <listener.py>
set -u
probe=$1 listener=$2
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately &
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
/usr/bin/python3 "$listener" "$work/ready" 45 &
listener_pid=$!
"$probe" "$work/ready" "$work/done" &
probe_pid=$!
wait $listener_pid
verdict=$?
touch "$work/done"
wait $probe_pid
exit $verdict
