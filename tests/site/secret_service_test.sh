#!/usr/bin/env bash
# The desk token through a real Secret Service: gnome-keyring in a D-Bus session of the test's
# own, reached by separate korrin-cli processes, so the token can only have come back from the
# keyring. Skipped (exit 77) where gnome-keyring is not installed.
set -euo pipefail
cli=$1
if [[ ${2:-} != --inside ]]; then
  for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/data" "$work/config" "$work/run"
  chmod 700 "$work/run"
  HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/run" DISPLAY= \
    dbus-run-session -- "$0" "$cli" --inside "$work"
  exit $?
fi
work=$3

printf %s "test-password" | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$work/keyring.log" 2>&1 &
keyring=$!
trap 'kill "$keyring" 2>/dev/null; wait "$keyring" 2>/dev/null || true' EXIT
owned=false
for _ in $(seq 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
    grep -q "boolean true"; then
    owned=true
    break
  fi
  sleep 0.05
done
if [[ $owned != true ]]; then
  echo "FAIL: gnome-keyring did not take org.freedesktop.secrets"
  cat "$work/keyring.log"
  exit 1
fi

failures=0
# expect STDOUT COMMAND [ARGS_JSON]
expect() {
  local want=$1 got
  shift
  got=$("$cli" invoke --data-dir "$work/app" "$@" 2>"$work/err") || true
  if [[ $got != "$want" ]]; then
    echo "FAIL: invoke $* printed '$got' (want '$want'); stderr: $(cat "$work/err")"
    failures=$((failures + 1))
  fi
}

token="eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl"
expect null desk_token_get
expect null desk_token_set "{\"token\":\"$token\"}"
expect "\"$token\"" desk_token_get
if [[ $(secret-tool lookup name desk_user_token) != "$token" ]]; then
  echo "FAIL: the Secret Service does not hold the token"
  failures=$((failures + 1))
fi
if grep -rqF "$token" "$work/app" "$work/home" 2>/dev/null; then
  echo "FAIL: the token was written in plain text"
  failures=$((failures + 1))
fi
expect null desk_token_clear
expect null desk_token_get
exit $((failures > 0))
