#!/usr/bin/env bash
# Under a real X server with a window manager (Xvfb + openbox): the program is
# started five times on one program folder; each time the caller-ID window,
# the daily order window and the driver board are opened and the program is
# stopped. Every window must come back exactly where it was left: the saved
# places (LOG/SLPOSITION.INI) of all five runs are the same as after the
# first, at 1366x768 and at 1920x1080. Then the window manager comes late:
# the program is started on a screen without one, opens the same windows, and
# only then is openbox started; it frames the windows already shown, and the
# places saved at the stop are still those of the first run. Every step waits
# for what it needs (the window manager, the windows, their frames), so a busy
# PC only makes the test slower. Skipped (exit 77) without Xvfb, openbox,
# xwininfo or xprop (./scripts/deps installs them).
#
# Usage: places_test.sh QUICKDESK_BINARY
set -u
bin=${1:?quickdesk binary}
for tool in Xvfb openbox xwininfo xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (./scripts/deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/qd-xplaces.XXXXXX)
xvfb_pid=""; wm_pid=""; prog_pid=""; saved=""
cleanup() {
  [ -n "$prog_pid" ] && kill -KILL "$prog_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Polls a condition every 0.1 s for up to $1 seconds (a bound for a very busy
# PC, not a wait for anything to happen).
wait_for() {
  local seconds=$1; shift
  local tries=$((seconds * 10))
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The X window of the program whose title holds $1, once it is mapped.
window_id() {
  DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -F -- "$1" | grep -v "1x1+" |
    awk 'NR == 1 { print $1 }'
}
shown() { [ -n "$(window_id "$1")" ]; }
# The window manager has put its frame around the window.
framed() {
  local id
  id=$(window_id "$1")
  [ -n "$id" ] && DISPLAY=$display xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "= "
}
# The window manager runs and manages the screen.
wm_ready() { DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

titles=(" CID 수신내역" "일별 접수처리" "당일운행내역")

start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 6 -screen 0 "$1x24" -nolisten tcp 6>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 60 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  display=":$(head -n1 "$work/display")"
}
start_wm() {
  DISPLAY=$display openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wait_for 60 wm_ready || fail "openbox did not start: $(cat "$work/openbox.log")"
}
stop_screen() {
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null; wait "$wm_pid" "$xvfb_pid" 2>/dev/null
  wm_pid=""; xvfb_pid=""
}

# Starts the program on $1 and opens the caller-ID window, the daily window
# and the driver board ($2 names the run in messages).
open_windows() {
  local prog=$1 name=$2
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin" --home "$prog" >"$work/$name.log" 2>&1 &
  prog_pid=$!
  wait_for 120 shown "${titles[0]}" || fail "$name: the caller-ID window did not open"
  DISPLAY=$display "$bin" --home "$prog" daily >/dev/null 2>&1 || fail "$name: daily request"
  DISPLAY=$display "$bin" --home "$prog" board >/dev/null 2>&1 || fail "$name: board request"
  wait_for 120 shown "${titles[1]}" || fail "$name: the daily window did not open"
  wait_for 120 shown "${titles[2]}" || fail "$name: the driver board did not open"
}

# Waits until the window manager has framed the three windows, stops the
# program and puts the places it saved into $saved.
stop_and_read() {
  local prog=$1 name=$2
  for title in "${titles[@]}"; do
    wait_for 120 framed "$title" || fail "$name: the window manager did not frame \"$title\""
  done
  kill -TERM "$prog_pid"
  wait "$prog_pid" || fail "$name: the program ended with $? ($(tail -3 "$work/$name.log"))"
  prog_pid=""
  local text
  text=$(tr -d '\r' <"$prog/LOG/SLPOSITION.INI" 2>/dev/null) || fail "$name: no saved places"
  for section in RODurizi7 TSDAY5 TSDriverMenu; do
    grep -q "^\[$section\]" <<<"$text" || fail "$name: no place saved for $section"
  done
  # In one order whatever the order of the windows' closing.
  saved=$(awk '/^\[/ { s = $0; next } NF { print s " " $0 }' <<<"$text" | sort)
}

first_1366=""
run_screen() {
  local size=$1
  local prog=$work/$size
  "$bin" --init-data "$prog" >/dev/null || fail "--init-data"
  start_xvfb "$size"
  start_wm

  local first=""
  for run in 1 2 3 4 5; do
    open_windows "$prog" "$size-run$run"
    stop_and_read "$prog" "$size-run$run"
    if [ $run -eq 1 ]; then
      first=$saved
      echo "$size: places after the first run:"; echo "$saved" | sed 's/^/  /'
    elif [ "$saved" != "$first" ]; then
      echo "$size run $run: places moved:"; diff <(echo "$first") <(echo "$saved")
      fail "$size run $run: a window did not come back where it was left"
    fi
  done
  stop_screen
  [ "$size" = 1366x768 ] && first_1366=$first
  echo "$size: five starts, every place unchanged"
}

# The window manager starts after the program has shown its windows and
# looked for their frames for a while.
late_window_manager() {
  local prog=$work/late
  "$bin" --init-data "$prog" >/dev/null || fail "--init-data"
  start_xvfb 1366x768
  open_windows "$prog" "late"
  sleep 3  # the program has shown its windows on a screen without frames
  start_wm
  stop_and_read "$prog" "late"
  stop_screen
  if [ "$saved" != "$first_1366" ]; then
    echo "late window manager: places moved:"; diff <(echo "$first_1366") <(echo "$saved")
    fail "a window framed late did not stay where it was put"
  fi
  echo "late window manager: every place as put"
}

run_screen 1366x768
run_screen 1920x1080
late_window_manager
echo "PASS"
