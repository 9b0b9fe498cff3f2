#!/bin/sh
# Both windows under a window manager with frames (openbox on Xvfb), as a
# desktop shows them: the real program opened with --inside-view at each
# screen size and scale factor, and the frames read from the window
# manager (_NET_FRAME_EXTENTS around xwininfo's absolute client geometry;
# xdotool's positions count a reparented frame twice). Each frame lies
# wholly on the screen and, where the screen holds both, the view's frame
# covers none of the window's.
# Usage: window_manager.sh PATH-TO-brelvik-demo
set -eu

program=$1
fail() { echo "window_manager: $*" >&2; exit 1; }

if [ -z "${INSIDE_XVFB:-}" ]; then
  # Each: the screen, the scale factor, whether it holds both windows side by side.
  while read -r screen scale both; do
    INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$program" "$screen" "$scale" "$both"
  done <<'CASES'
1024x768 1 yes
1280x1024 1 yes
1280x1024 1.5 yes
1024x768 1.5 yes
1280x1024 2 yes
1024x768 2 no
CASES
  echo "window_manager: both frames on the screen and side by side under openbox, at 1024 x 768 and 1280 x 1024, scales 1, 1.5 and 2 (1024 x 768 at 2: on the screen, overlapping)"
  exit 0
fi

unset QT_QPA_PLATFORM
screen=$2 scale=$3 both=$4
width=${screen%x*} height=${screen#*x}
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
sleep 1
QT_SCALE_FACTOR=$scale "$program" --inside-view --step 300 --unit hidden-3 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Demo for TBrelvik$' | head -n 1) || fail "no window at $screen, $scale"
view=$(timeout 20 xdotool search --sync --name '^Inside TBrelvik$' | head -n 1) || fail "no view at $screen, $scale"
# The view places itself again once the window manager has framed both.
sleep 2
# "left top right bottom" of a window's frame on the screen.
frame() {
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  client=$(xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}')
  # shellcheck disable=SC2086
  set -- $extents $client
  echo "$(($5 - $1)) $(($6 - $3)) $(($5 + $7 + $2)) $(($6 + $8 + $4))"
}
read -r wl wt wr wb <<EOF2
$(frame "$window")
EOF2
read -r vl vt vr vb <<EOF2
$(frame "$view")
EOF2
xdotool windowclose "$window"
wait "$pid" || fail "program ended with status $? at $screen, $scale"
for box in "$wl $wt $wr $wb window" "$vl $vt $vr $vb view"; do
  # shellcheck disable=SC2086
  set -- $box
  [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ "$3" -le "$width" ] && [ "$4" -le "$height" ] ||
    fail "the $5's frame at $1,$2 .. $3,$4 runs off the $screen screen at scale $scale"
done
if [ "$both" = yes ]; then
  [ "$wr" -le "$vl" ] || [ "$vr" -le "$wl" ] || [ "$wb" -le "$vt" ] || [ "$vb" -le "$wt" ] ||
    fail "the view's frame $vl,$vt .. $vr,$vb covers the window's $wl,$wt .. $wr,$wb at $screen, scale $scale"
fi
echo "window_manager: $screen at $scale: window $wl,$wt .. $wr,$wb, view $vl,$vt .. $vr,$vb"
