#!/usr/bin/env bash
# upgrader with our Linux installer: an installation of version 1.0.0 is updated to 1.1.0 and the
# new program starts; a tampered installer is refused and changes nothing.
set -euo pipefail
upgrader=$1 make_installer=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_DATA_HOME=$tmp/data REPORT=$tmp/report
fail() { echo "FAIL: $*" >&2; exit 1; }

# A "program" that tells which version started it, from where and with how many arguments.
for v in 1.0.0 1.1.0; do
  mkdir -p "$tmp/payload-$v"
  printf '#!/bin/sh\necho "$(cat version) $# $(pwd)" >"$REPORT"\n' >"$tmp/payload-$v/korrin-tool-app"
  chmod +x "$tmp/payload-$v/korrin-tool-app"
  "$make_installer" "$v" "$tmp/payload-$v" "$tmp/setup-$v.run"
done

inst="$tmp/apps/Korrin tool"
"$tmp/setup-1.0.0.run" /S /UPDATE "/D=$inst/" || fail "first installation"
[ "$(cat "$inst/version")" = 1.0.0 ] || fail "version 1.0.0 not installed"
grep -qx "DisplayVersion=1.0.0" "$XDG_DATA_HOME/korrin-tool/install-record" || fail "no record"

mkdir -m 700 "$tmp/updates"
cp "$tmp/setup-1.1.0.run" "$tmp/updates/1.1.0-setup.run"
digest=$(sha256sum "$tmp/updates/1.1.0-setup.run" | cut -d' ' -f1)
run_upgrader() {
  sleep 0.2 & local pid=$!
  (cd "$tmp/updates" && "$upgrader" --pid "$pid" --installer "$tmp/updates/1.1.0-setup.run" \
     --launch "$inst/korrin-tool-app" --version 1.1.0 --sha256 "$digest")
}

# A tampered installer never runs.
cp "$tmp/updates/1.1.0-setup.run" "$tmp/good.run"
printf 'x' >>"$tmp/updates/1.1.0-setup.run"
if run_upgrader 2>"$tmp/stderr"; then fail "a tampered installer was accepted"; fi
grep -q "安装包校验失败" "$tmp/stderr" || fail "no digest message: $(cat "$tmp/stderr")"
[ "$(cat "$inst/version")" = 1.0.0 ] || fail "a tampered installer changed the installation"

cp "$tmp/good.run" "$tmp/updates/1.1.0-setup.run"
run_upgrader || fail "upgrader exited with $?"
for _ in $(seq 100); do [ -s "$REPORT" ] && break; sleep 0.1; done
[ "$(cat "$REPORT")" = "1.1.0 0 $inst" ] || fail "the new program reported: $(cat "$REPORT" 2>/dev/null)"
[ ! -e "$tmp/updates/1.1.0-setup.run" ] || fail "the installer was not removed"
record=$(cat "$XDG_DATA_HOME/korrin-tool/install-record")
[ "$record" = "InstallLocation=$inst
DisplayVersion=1.1.0
VersionMajor=1
VersionMinor=1" ] || fail "record: $record"
[ "$(ls "$tmp/apps")" = "Korrin tool" ] || fail "left behind: $(ls "$tmp/apps")"
echo "updated 1.0.0 -> 1.1.0"
