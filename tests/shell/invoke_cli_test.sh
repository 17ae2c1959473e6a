#!/usr/bin/env bash
# korrin-cli invoke end to end: results on stdout with exit 0, command failures with exit 1,
# bridge refusals with exit 3, events appended to the event file.
set -uo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect EXIT_CODE STDOUT STDERR -- ARGS...
expect() {
  local want_code=$1 want_out=$2 want_err=$3
  shift 4
  local out err code
  out=$("$cli" invoke --data-dir "$work/data" "$@" 2>"$work/err")
  code=$?
  err=$(cat "$work/err")
  if [[ $code != "$want_code" || $out != "$want_out" || $err != "$want_err" ]]; then
    echo "FAIL: invoke $*"
    echo "  exit $code (want $want_code), stdout '$out' (want '$want_out'), stderr '$err' (want '$want_err')"
    failures=$((failures + 1))
  fi
}

expect 0 true "" -- is_running_as_admin
expect 0 null "" -- --window score-editor relaunch_as_admin '{}'
expect 3 "" 'command site_http not allowed for window "bubble-demo"' -- --window bubble-demo site_http '{}'
expect 3 "" 'command open_external_url not allowed for window "score-editor"' -- --window score-editor open_external_url '{"url":"https://a.b"}'
expect 3 "" "command no_such_command not found" -- no_such_command
expect 3 "" 'invalid arguments for command close_bubble_window: missing required key "id"' -- close_bubble_window '{}'
expect 1 "" "悬浮窗 ID 无效" -- --window bubble-demo close_bubble_window "{\"id\":\"$(printf 'a%.0s' {1..33})\"}"
expect 1 "" "本地曲谱 ID 无效" -- create_score_editor_window '{"localId":"../etc"}'
expect 1 "" "不支持的链接" -- open_external_url '{"url":"mailto:a@b.c"}'
expect 0 null "" -- open_external_url '{"url":"  HTTPS://example.org/x  "}'

# site_http reaches the main site that KORRIN_DEV_ORIGINS names (a server of this test's own),
# anonymously, and the desk token commands are the main window's only.
python3 - "$work/port" <<'PY' &
import http.server, sys
class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = ('{"path":"%s","auth":%s}' % (self.path, str("authorization" in self.headers).lower())).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Site)
open(sys.argv[1] + ".tmp", "w").write(str(server.server_port))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
server.serve_forever()
PY
site_server=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.05; done
export KORRIN_DEV_ORIGINS="{\"site\":\"http://127.0.0.1:$(cat "$work/port")\"}"
expect 0 '{"status":200,"body":"{\"path\":\"/api/home/weekly-fair\",\"auth\":false}"}' "" -- \
  site_http '{"method":"GET","path":"/api/home/weekly-fair","authorization":"","body":null}'
expect 1 "" "路径不被允许" -- site_http '{"method":"GET","path":"/api/../x","authorization":"","body":null}'
unset KORRIN_DEV_ORIGINS
kill "$site_server"
expect 3 "" 'command desk_token_get not allowed for window "score-editor"' -- --window score-editor desk_token_get

# A bubble that the main window opens gets a remembered place in the positions file.
expect 0 null "" -- --window bubble-demo remember_bubble_position '{"id":"demo"}'
if [[ $(cat "$work/data/bubble-positions.json") != "{}" ]]; then
  echo "FAIL: bubble-positions.json holds '$(cat "$work/data/bubble-positions.json")'"
  failures=$((failures + 1))
fi

# A local score saved through the bridge reads back byte for byte, from the editor window too.
score="$(dirname "$0")/../../examples/ode-to-joy.mid"
bytes=$(od -An -v -tu1 "$score" | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
"$cli" invoke --data-dir "$work/data" harmonica_save_local_midi "{\"localId\":\"ode\",\"bytes\":[$bytes]}" >/dev/null
expect 0 "[$bytes]" "" -- --window score-editor harmonica_read_local_midi '{"localId":"ode"}'
expect 1 "" "本地曲谱 ID 无效" -- harmonica_read_local_midi '{"localId":"a/b"}'

# A performance started through invoke sends its statuses to the event file and ends with the
# command-line call.
"$cli" invoke --data-dir "$work/data" --events "$work/events" --window score-editor \
  start_harmonica_ingame_local '{"localId":"ode"}' >/dev/null
last_phase=$(tail -n 1 "$work/events" | python3 -c 'import json, sys; e = json.load(sys.stdin); print(e["event"], e["payload"]["phase"])')
if [[ $last_phase != "harmonica-ingame stopped" ]]; then
  echo "FAIL: the last event was '$last_phase'"
  failures=$((failures + 1))
fi

exit $((failures > 0))
