#!/usr/bin/env bash
# The update chain of the Windows program under Wine: our NSIS installer installs version 1.0.0,
# upgrader.exe refuses a tampered installer (and says so in its message box), then runs the
# signed 1.1.0 installer silently into a folder with a blank in its name, records the version
# and starts the new program.
#   update_chain_test.sh WINE_RUN UPGRADER REPORTER MESSAGE_READER TRUST_ROOT MAKE_INSTALLER
set -euo pipefail
wine_run=$1 upgrader=$2 reporter=$3 reader=$4 trust_root=$5 make_installer=$6
prefix=$(sed -n 's/^export WINEPREFIX="\(.*\)"$/\1/p' "$wine_run")
tmp=$(mktemp -d)
upgrader_pid=
# A failure while upgrader runs ends it too: its message box would keep Wine, and the test, alive.
trap '[ -z "$upgrader_pid" ] || kill "$upgrader_pid" 2>/dev/null; rm -rf "$tmp" "$prefix/drive_c/korrin-chain"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export REPORT="Z:${tmp//\//\\}\\report"
win() { printf 'Z:%s' "${1//\//\\}"; }

# A code-signing certificate of the test's own, trusted by this prefix only.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Korrin Test Signing" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null
openssl x509 -in "$tmp/cert.pem" -outform DER -out "$tmp/cert.der"
"$wine_run" "$trust_root" "$(win "$tmp/cert.der")" || fail "the test certificate was not trusted"

for v in 1.0.0 1.1.0; do
  mkdir -p "$tmp/payload-$v"
  cp "$reporter" "$tmp/payload-$v/korrin-tool-app.exe"
  printf '%s\n' "$v" >"$tmp/payload-$v/version"
  "$make_installer" "$v" "$tmp/payload-$v" "$tmp/unsigned-$v.exe"
  osslsigncode sign -certs "$tmp/cert.pem" -key "$tmp/key.pem" -h sha256 \
    -in "$tmp/unsigned-$v.exe" -out "$tmp/setup-$v.exe" >/dev/null
done

inst_win='C:\korrin-chain\Korrin tool'
inst="$prefix/drive_c/korrin-chain/Korrin tool"
# /D= must come unquoted at the end, as upgrader passes it: from a batch file, which cmd passes
# on raw.
printf '%s /S /D=%s\r\n' "$(win "$tmp/setup-1.0.0.exe")" "$inst_win" >"$tmp/install.bat"
"$wine_run" cmd /c "$(win "$tmp/install.bat")" || fail "first installation"
[ "$(tr -d '\r' <"$inst/version")" = 1.0.0 ] || fail "version 1.0.0 not installed"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korrin工具'
"$wine_run" reg query "$uninstall_key" /v DisplayVersion | grep -q 1.0.0 || fail "no record"

mkdir -p "$tmp/updates"
cp "$tmp/setup-1.1.0.exe" "$tmp/updates/1.1.0-setup.exe"
digest=$(sha256sum "$tmp/updates/1.1.0-setup.exe" | cut -d' ' -f1)
# upgrader waits for a process that has long ended, then installs; its messages are read from
# its message box, which is then closed.
run_upgrader() {
  "$wine_run" "$upgrader" --pid 4000000 --installer "$(win "$tmp/updates/1.1.0-setup.exe")" \
    --launch "$inst_win\\korrin-tool-app.exe" --version 1.1.0 --sha256 "$digest" &
  upgrader_pid=$!
  if [ "${1:-}" = expect-message ]; then
    "$wine_run" "$reader" "Korrin工具更新" >"$tmp/message" || fail "no message box"
  fi
  local status=0
  wait "$upgrader_pid" || status=$?
  upgrader_pid=
  return $status
}

cp "$tmp/updates/1.1.0-setup.exe" "$tmp/good.exe"
printf 'x' >>"$tmp/updates/1.1.0-setup.exe"
if run_upgrader expect-message; then fail "a tampered installer was accepted"; fi
grep -q "安装包校验失败" "$tmp/message" || fail "message: $(cat "$tmp/message")"
[ "$(tr -d '\r' <"$inst/version")" = 1.0.0 ] || fail "a tampered installer changed the installation"

cp "$tmp/good.exe" "$tmp/updates/1.1.0-setup.exe"
run_upgrader || fail "upgrader exited with $?"
report=$tmp/report
for _ in $(seq 300); do [ -s "$report" ] && break; sleep 0.1; done
[ "$(tr -d '\r' <"$report")" = "1.1.0 0 $inst_win" ] || fail "the new program reported: $(cat "$report" 2>/dev/null)"
[ ! -e "$tmp/updates/1.1.0-setup.exe" ] || fail "the installer was not removed"
[ "$(tr -d '\r' <"$inst/version")" = 1.1.0 ] || fail "version 1.1.0 not installed"
query=$("$wine_run" reg query "$uninstall_key")
grep -q 'DisplayVersion.*1\.1\.0' <<<"$query" || fail "record: $query"
grep -q 'VersionMajor.*0x1' <<<"$query" || fail "record: $query"
grep -q 'VersionMinor.*0x1' <<<"$query" || fail "record: $query"
# The prefix's user is the Unix user's name, which the environment need not tell.
ls "$prefix"/drive_c/users/*/Desktop/Korrin工具.lnk >/dev/null 2>&1 || fail "no desktop shortcut"
echo "updated 1.0.0 -> 1.1.0"
