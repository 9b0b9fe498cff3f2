#!/bin/sh
# Runs the real program under Xvfb and uses it as a user would: finds its
# window by title, checks its size, starts and stops a training run, opens the
# inside view with Ctrl+I and finds it by title, opens it again after another
# client has destroyed its native window, and closes the window with
# mouse clicks while a run is going on, and expects the program to end with
# status 0. Then starts a run in a new program and takes its window away from outside,
# once by destroying the window (the program ends with status 0, as when
# closed) and once by cutting its connection to the display (Qt ends it).
# Usage: end_to_end.sh PATH-TO-brelvik-demo
set -eu

if [ -z "${INSIDE_XVFB:-}" ]; then
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

program=$1
unset QT_QPA_PLATFORM
fail() { echo "end_to_end: $*" >&2; kill "$pid" 2>/dev/null || true; exit 1; }

# Processor time the program has used, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# Processor time the program uses in the next $1 seconds, in clock ticks.
ticks_in() {
  before=$(cpu_ticks)
  sleep "$1"
  echo $(( $(cpu_ticks) - before ))
}

# Moves the pointer to (x, y) in the window's client area and clicks there.
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

# The buttons' centres: ButtonTraining at 86,32 and ButtonClose at 86,69, 144 x 25 each.
# Starts a run by a click on ButtonTraining; a run keeps the program busy
# (more than when idle), though a loaded machine may give it only part of a core.
start_run() {
  click_at 158 44
  sleep 1
  busy=$(ticks_in 1)
  [ "$busy" -gt $(( idle + 10 )) ] || fail "no training run after a click ($busy ticks in 1 s)"
}

# Starts the program and finds its window.
start() {
  "$program" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Demo for TBrelvik$' | head -n 1) ||
    fail "no window titled 'Demo for TBrelvik'"
}

# Waits up to 10 s for the program to end after "$1", and sets `status`.
await_end() {
  elapsed=0
  while kill -0 "$pid" 2>/dev/null; do
    [ "$elapsed" -lt 100 ] || fail "program still running 10 s after $1"
    sleep 0.1
    elapsed=$((elapsed + 1))
  done
  status=0
  wait "$pid" || status=$?
}

start
size=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$size" = "316x336" ] || fail "window size is $size, not 316x336"
sleep 1

idle=$(ticks_in 1)

start_run
click_at 158 44
sleep 1
stopped=$(ticks_in 1)
[ "$stopped" -le $(( idle + 10 )) ] || fail "training still running after the second click ($stopped ticks in 1 s)"

# Ctrl+I opens the inside view; the program must not linger with it alone.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" ctrl+i
view=$(timeout 10 xdotool search --sync --name '^Inside TBrelvik$' | head -n 1) ||
  fail "no window titled 'Inside TBrelvik' after Ctrl+I"
# Beside the window (which spans x 200 to 515), not over it.
view_x=$(xdotool getwindowgeometry "$view" | sed -n 's/ *Position: \([0-9]*\),.*/\1/p')
[ "$view_x" -gt 515 ] || fail "inside view at x $view_x, over the window"

# The view's native window destroyed from outside (XDestroyWindow): Ctrl+I opens it again.
xdotool windowclose "$view"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" ctrl+i
reopened=$(timeout 10 xdotool search --sync --onlyvisible --name '^Inside TBrelvik$' | head -n 1) ||
  fail "no inside view after Ctrl+I once its window was destroyed"
[ "$reopened" != "$view" ] || fail "the destroyed inside view's window is still listed"

# A second run, closed while it is going on.
start_run
click_at 158 81
await_end "Close"
[ "$status" -eq 0 ] || fail "program ended with status $status after Close"

# A run whose window another client destroys (XDestroyWindow).
start
sleep 1
start_run
xdotool windowclose "$window"
await_end "its window was destroyed"
[ "$status" -eq 0 ] || fail "program ended with status $status after its window was destroyed"

# A run whose connection to the display another client cuts (XKillClient).
start
sleep 1
start_run
xdotool windowkill "$window"
await_end "its display connection was cut"
[ "$status" -lt 128 ] || fail "program killed by signal $((status - 128)) after its display connection was cut"

echo "end_to_end: window found, trained, stopped, inside view opened, reopened after its destruction, closed; status 0;" \
  "ended when its window was destroyed and when its display connection was cut"
