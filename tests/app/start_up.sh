#!/bin/sh
# How the real program starts: where no display can be opened it says so in
# one line on stderr and ends with status 1, while --help and --version answer
# without one and end with status 0; on a small screen, scaled by 2 as
# a desktop may scale it, its window is moved just far enough to lie on the
# screen, and unscaled it opens at 200, 108.
# Usage: start_up.sh PATH-TO-brelvik-demo
set -eu

program=$1
fail() { echo "start_up: $*" >&2; exit 1; }

if [ -z "${INSIDE_XVFB:-}" ]; then
  out=$(mktemp)
  err=$(mktemp)
  trap 'rm -f "$out" "$err"' EXIT
  # Each: the environment, then what the one line names.
  while IFS='|' read -r settings reason; do
    status=0
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $settings "$program" >"$out" 2>"$err" || status=$?
    [ "$status" -eq 1 ] || fail "[$settings] status $status, expected 1"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "[$settings] stderr holds $(wc -l <"$err") lines: $(cat "$err")"
    grep -q "^brelvik-demo: no display can be opened: .*$reason" "$err" ||
      fail "[$settings] stderr reads: $(cat "$err")"
    [ ! -s "$out" ] || fail "[$settings] wrote to stdout: $(cat "$out")"
  done <<'CASES'
QT_QPA_PLATFORM=xcb DISPLAY=:65535|display :65535
QT_QPA_PLATFORM=xcb|connect to display
DISPLAY=:65535|display :65535
QT_QPA_PLATFORM=no-such-platform|no-such-platform
CASES
  # --help and --version answer on stdout without a display and end with status 0.
  while IFS='|' read -r option first; do
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$option" >"$out" 2>"$err" || status=$?
    [ "$status" -eq 0 ] || fail "[$option] status $status, expected 0"
    [ ! -s "$err" ] || fail "[$option] wrote to stderr: $(cat "$err")"
    head -n 1 "$out" | grep -q "$first" || fail "[$option] stdout reads: $(cat "$out")"
  done <<'CASES'
--help|^Usage: .*brelvik-demo \[options\]$
-h|^Usage: .*brelvik-demo \[options\]$
--version|^brelvik-demo [0-9]*\.[0-9]*\.[0-9]*$
-v|^brelvik-demo [0-9]*\.[0-9]*\.[0-9]*$
CASES
  # A usage error, with or without a display: one line and "Try", status 2, nothing on stdout; Qt's own
  # options pass.
  while IFS='|' read -r arguments said; do
    status=0
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" $arguments >"$out" 2>"$err" || status=$?
    [ "$status" -eq 2 ] || fail "[$arguments] status $status, expected 2"
    [ "$(wc -l <"$err")" -eq 2 ] || fail "[$arguments] stderr holds $(wc -l <"$err") lines: $(cat "$err")"
    head -n 1 "$err" | grep -qF "brelvik-demo: $said" || fail "[$arguments] stderr reads: $(cat "$err")"
    tail -n 1 "$err" | grep -qF "Try 'brelvik-demo --help'." || fail "[$arguments] stderr reads: $(cat "$err")"
    [ ! -s "$out" ] || fail "[$arguments] wrote to stdout: $(cat "$out")"
  done <<'CASES'
--bogus|Unknown option 'bogus'.
--random-state 4294967296|--random-state takes a whole number from 0 to 4294967295, not '4294967296'
--hidden 65|--hidden takes a whole number from 1 to 64, not '65'
--rate 0|--rate takes a number from 0.001 to 10, not '0'
--speed 7|--speed takes full, 1000, 100, 10 or 1, not '7'
parcels.csv|takes no file or other argument, not 'parcels.csv'
--step -1|--step takes a whole number from 0 to 2147483647, not '-1'
--step 2147483648|--step takes a whole number from 0 to 2147483647, not '2147483648'
--hidden 20 --unit hidden-21|--unit takes input-1 .. input-10, hidden-1 .. hidden-20 or output-0 .. output-10, not 'hidden-21'
--unit input-0|--unit takes input-1 .. input-10, hidden-1 .. hidden-10 or output-0 .. output-10, not 'input-0'
--unit output|--unit takes input-1 .. input-10, hidden-1 .. hidden-10 or output-0 .. output-10, not 'output'
--step 5 --stage 5|--stage takes 0, 1, 2, 3 or 4, not '5'
--stage 2|--stage shows a stage of a step: it needs --step 1 or more
--double 1|takes no file or other argument, not '1'
CASES
  env -u DISPLAY -u WAYLAND_DISPLAY "$program" -platform offscreen -style fusion --version >"$out" 2>"$err" ||
    fail "Qt's own options refused: $(cat "$err")"
  rm -f "$out" "$err"
  trap - EXIT
  INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

unset QT_QPA_PLATFORM
# Starts the program at scale factor $1, checks where its window lies on the
# screen (in the screen's pixels: "x,y wxh") against $2, and closes it.
check_placement() {
  QT_SCALE_FACTOR=$1 "$program" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Demo for TBrelvik$' | head -n 1) ||
    { kill "$pid"; fail "no window at scale $1"; }
  sleep 0.5
  placed=$(xdotool getwindowgeometry "$window" |
    sed -n -e 's/ *Position: \([0-9,-]*\).*/\1/p' -e 's/ *Geometry: //p' | paste -sd ' ')
  xdotool windowclose "$window"
  wait "$pid" || fail "program ended with status $? at scale $1"
  [ "$placed" = "$2" ] || fail "window at scale $1 lies at $placed, expected $2"
}
# Unscaled it fits at 200, 108; scaled by 2 it would end at 1032, 888.
check_placement 1 "200,108 316x336"
check_placement 2 "392,96 632x672"

# Opened by --inside-view on the 1024 x 768 screen, the view lies wholly on it beside the window,
# covering none of it.
geometry() {
  xdotool getwindowgeometry "$1" |
    sed -n -e 's/ *Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' -e 's/ *Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p' |
    paste -sd ' '
}
"$program" --inside-view --hidden 20 &
pid=$!
window=$(timeout 20 xdotool search --sync --name '^Demo for TBrelvik$' | head -n 1) || { kill "$pid"; fail "no window"; }
view=$(timeout 20 xdotool search --sync --name '^Inside TBrelvik$' | head -n 1) || { kill "$pid"; fail "no view"; }
sleep 0.5
# shellcheck disable=SC2046
set -- $(geometry "$window") $(geometry "$view")
xdotool windowclose "$window"
wait "$pid" || fail "program ended with status $? after --inside-view"
[ "$(($5 + $7))" -le 1024 ] && [ "$(($6 + $8))" -le 768 ] || fail "view at $5,$6 $7x$8 runs off the screen"
[ "$(($1 + $3))" -le "$5" ] || [ "$(($5 + $7))" -le "$1" ] || fail "view at $5,$6 $7x$8 covers the window at $1,$2 $3x$4"
# With --double the view names the variant the window runs.
"$program" --double --inside-view &
pid=$!
view=$(timeout 20 xdotool search --sync --name '^Inside TBrelvikDouble$' | head -n 1) ||
  { kill "$pid"; fail "no view named Inside TBrelvikDouble after --double"; }
window=$(timeout 20 xdotool search --sync --name '^Demo for TBrelvik$' | head -n 1) || { kill "$pid"; fail "no window"; }
xdotool windowclose "$window"
wait "$pid" || fail "program ended with status $? after --double"
echo "start_up: one line and status 1 without a display, --help and --version with status 0, usage errors with status 2; the window on a 1024 x 768 screen at scales 1 and 2, the view beside it, --double named in its title"
