#!/bin/sh
# Runs the real program under Xvfb and uses it as a user would: finds its
# window by title, checks its size, starts and stops a training run, opens the
# inside view with Ctrl+I and finds it by title, and closes the window with
# mouse clicks while a run is going on, and expects the program to end with
# status 0.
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

# Moves the pointer to (x, y) in the window's client area and clicks there.
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

"$program" &
pid=$!

window=$(timeout 20 xdotool search --sync --name '^Demo for TBrelvik$' | head -n 1) ||
  fail "no window titled 'Demo for TBrelvik'"
size=$(xdotool getwindowgeometry "$window" | sed -n 's/ *Geometry: //p')
[ "$size" = "316x336" ] || fail "window size is $size, not 316x336"
sleep 1

# The buttons' centres: ButtonTraining at 86,32 and ButtonClose at 86,69, 144 x 25 each.
idle_start=$(cpu_ticks)
sleep 1
idle=$(( $(cpu_ticks) - idle_start ))

# A run keeps the program busy; a loaded machine may give it only part of a core.
click_at 158 44
sleep 1
busy_start=$(cpu_ticks)
sleep 2
busy=$(( $(cpu_ticks) - busy_start ))
[ "$busy" -gt $(( idle + 20 )) ] || fail "no training run after the first click ($busy ticks in 2 s)"

click_at 158 44
sleep 1
stopped_start=$(cpu_ticks)
sleep 1
stopped=$(( $(cpu_ticks) - stopped_start ))
[ "$stopped" -le $(( idle + 10 )) ] || fail "training still running after the second click ($stopped ticks in 1 s)"

# Ctrl+I opens the inside view; the program must not linger with it alone.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" ctrl+i
view=$(timeout 10 xdotool search --sync --name '^Inside TBrelvik$' | head -n 1) ||
  fail "no window titled 'Inside TBrelvik' after Ctrl+I"
# Beside the window (which spans x 200 to 515), not over it.
view_x=$(xdotool getwindowgeometry "$view" | sed -n 's/ *Position: \([0-9]*\),.*/\1/p')
[ "$view_x" -gt 515 ] || fail "inside view at x $view_x, over the window"

# A second run, closed while it is going on.
click_at 158 44
sleep 1
click_at 158 81

elapsed=0
while kill -0 "$pid" 2>/dev/null; do
  [ "$elapsed" -lt 100 ] || fail "program still running 10 s after Close"
  sleep 0.1
  elapsed=$((elapsed + 1))
done
wait "$pid" || fail "program ended with status $?"
echo "end_to_end: window found, trained, stopped, inside view opened, closed; status 0"
