#!/usr/bin/env bash
# The README's first order on the demo office, as far as it runs without a
# hand on the mouse: the demo tools make the office (40 customers, four
# drivers, routes with fares both ways), a second run of the office tool
# changes nothing, the program starts on it and a ring of the README's
# customer (02-4226-5943) is stored with that customer. The windows of the
# later steps have their own tests.
#
# Usage: demo_walk_test.sh BIN_DIR
set -u
bin=${1:?folder of quickdesk and its tools}
work=$(mktemp -d /tmp/qd-demowalk.XXXXXX)
prog_pid=""
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
export QT_QPA_PLATFORM=offscreen
cd "$work" || exit 1

"$bin/quickdesk" --init-data data >/dev/null || fail "--init-data"
"$bin/quickdesk-demo-data" data 40 >/dev/null || fail "quickdesk-demo-data"
"$bin/quickdesk-demo-office" data >/dev/null || fail "quickdesk-demo-office"
"$bin/quickdesk-demo-office" data >/dev/null || fail "quickdesk-demo-office, second run"

dump() { "$bin/quickdesk-dbf" dump "data/$1" | grep '"_deleted":false'; }
[ "$(dump TBM.DBF | wc -l)" -eq 40 ] || fail "40 customers expected"
dump TBM.DBF | grep -q '"SLM34":"02  -4226-5943"' || fail "the README's customer 02-4226-5943 is missing"
[ "$(dump TBD.DBF | wc -l)" -eq 4 ] || fail "four drivers expected (a second run must add none)"
dump TBD.DBF | grep -q '"TBD01":"김철수"' || fail "driver 김철수 is missing"
dump DRA.DBF | grep '"DRA12":"강남구 역삼동","DRA22":"중구 을지로"' | grep -q '"DRA05":"12000"' ||
  fail "route 강남구 역삼동 -> 중구 을지로 at 12000 is missing"
dump DRA.DBF | grep '"DRA12":"중구 을지로","DRA22":"강남구 역삼동"' | grep -q '"DRA05":"12000"' ||
  fail "the route's other direction is missing"

# The bulk mode (one table lock, a commit per thousand) on an office of its
# own: every customer there, the table and its index sound, and as the plain
# mode makes them.
"$bin/quickdesk" --init-data bulk >/dev/null || fail "--init-data (bulk)"
"$bin/quickdesk-demo-data" bulk 2500 --bulk >/dev/null || fail "quickdesk-demo-data --bulk"
[ "$(dump ../bulk/TBM.DBF | wc -l)" -eq 2500 ] || fail "2500 customers expected from --bulk"
"$bin/quickdesk-dbf" check bulk/TBM.DBF >check.log 2>&1 || { cat check.log; fail "check after --bulk"; }
"$bin/quickdesk" --init-data plain >/dev/null || fail "--init-data (plain)"
"$bin/quickdesk-demo-data" plain 40 >/dev/null || fail "quickdesk-demo-data (plain)"
cmp <(dump ../plain/TBM.DBF) <(dump ../bulk/TBM.DBF | head -40) >/dev/null ||
  fail "the first 40 customers of --bulk differ from the plain mode's"

mkdir -p pc1/LOG
printf '[SERVER]\r\nServerName=%s\r\nAutoSaveMode=1\r\n' "$work/data" > pc1/LOG/SLUSER.INI
printf '[SET]\r\nCIDP1=N\r\n' > pc1/LOG/SLCALLER.INI
"$bin/quickdesk" --home pc1 >program.log 2>&1 &
prog_pid=$!
called=""
for _ in $(seq 1 60); do
  if "$bin/quickdesk" --home pc1 --call 0242265943 >/dev/null 2>&1; then called=1; break; fi
  kill -0 "$prog_pid" 2>/dev/null || { cat program.log; fail "the program stopped"; }
  sleep 1
done
[ -n "$called" ] || { cat program.log; fail "the ring was not taken"; }
call=$(dump SLCIDT.DBF | grep '"CIDDATA":"0242265943"') || fail "the call is not in the call log"
echo "$call" | grep -q '"CIDSERI":" *1"' || fail "the call is not joined to customer 1: $call"
echo "$call" | grep -q '"CIDNAME":"강남부동산' || fail "the call does not carry the customer's name: $call"
echo "demo walk: ok"
