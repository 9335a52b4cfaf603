#!/usr/bin/env bash
# Under a real X server with a window manager (Xvfb + openbox): the program is
# started five times on one program folder; each time the caller-ID window,
# the daily order window and the driver board are opened and the program is
# stopped. Every window must come back exactly where it was left: the saved
# places (LOG/SLPOSITION.INI) of all five runs are the same as after the
# first, at 1366x768 and at 1920x1080. Skipped (exit 77) without Xvfb or
# openbox (./scripts/deps installs both).
#
# Usage: places_test.sh QUICKDESK_BINARY
set -u
bin=${1:?quickdesk binary}
for tool in Xvfb openbox xwininfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (./scripts/deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/qd-xplaces.XXXXXX)
xvfb_pid=""; wm_pid=""; prog_pid=""
cleanup() {
  [ -n "$prog_pid" ] && kill -KILL "$prog_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Waits until a window whose title holds $1 is mapped (up to 20 s).
wait_window() {
  for _ in $(seq 1 200); do
    DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -F -- "$1" | grep -vq "1x1+" && return 0
    sleep 0.1
  done
  return 1
}

run_screen() {
  local size=$1
  local prog=$work/$size
  "$bin" --init-data "$prog" >/dev/null || fail "--init-data"
  Xvfb -displayfd 6 -screen 0 "${size}x24" -nolisten tcp 6>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  display=":$(head -n1 "$work/display")"
  DISPLAY=$display openbox >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  sleep 1

  local first=""
  for run in 1 2 3 4 5; do
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$bin" --home "$prog" >"$work/run$run.log" 2>&1 &
    prog_pid=$!
    wait_window " CID 수신내역" || fail "$size run $run: the caller-ID window did not open"
    DISPLAY=$display "$bin" --home "$prog" daily >/dev/null 2>&1 || fail "$size run $run: daily request"
    DISPLAY=$display "$bin" --home "$prog" board >/dev/null 2>&1 || fail "$size run $run: board request"
    wait_window "일별 접수처리" || fail "$size run $run: the daily window did not open"
    wait_window "당일운행내역" || fail "$size run $run: the driver board did not open"
    sleep 2  # the window manager frames them; the program checks their places
    kill -TERM "$prog_pid"
    wait "$prog_pid" || fail "$size run $run: the program ended with $? ($(tail -3 "$work/run$run.log"))"
    prog_pid=""
    local saved
    saved=$(tr -d '\r' <"$prog/LOG/SLPOSITION.INI" 2>/dev/null) || fail "$size run $run: no saved places"
    for section in RODurizi7 TSDAY5 TSDriverMenu; do
      grep -q "^\[$section\]" <<<"$saved" || fail "$size run $run: no place saved for $section"
    done
    if [ $run -eq 1 ]; then
      first=$saved
      echo "$size: places after the first run:"; echo "$saved" | sed 's/^/  /'
    elif [ "$saved" != "$first" ]; then
      echo "$size run $run: places moved:"; diff <(echo "$first") <(echo "$saved")
      fail "$size run $run: a window did not come back where it was left"
    fi
  done
  kill "$wm_pid" "$xvfb_pid" 2>/dev/null; wait "$wm_pid" "$xvfb_pid" 2>/dev/null
  wm_pid=""; xvfb_pid=""
  echo "$size: five starts, every place unchanged"
}

run_screen 1366x768
run_screen 1920x1080
echo "PASS"
