#!/usr/bin/env bash
# The desktop keyring for real: a session bus of its own (dbus-run-session)
# with gnome-keyring's secret service, unlocked with a throw-away password,
# everything in a temporary home. Skipped (77) when the packages are missing.
set -u
tests="$1"
command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null || {
  echo "dbus-run-session or gnome-keyring-daemon missing: keyring not tested"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
export QUICKDESK_KEYRING_TEST=1 QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- sh -c '
  printf "throwaway" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
  exec "$0" --gtest_filter="SecretKeyring.*"' "$tests"
