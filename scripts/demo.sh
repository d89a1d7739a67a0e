#!/usr/bin/env bash
# Runs the client's start-up against the local server: starts
# preflight-devserver on a free port with a copy of the sample server folder
# the build wrote (its version file rewritten to name that port as the
# resource server), points the player's settings at it and runs
# preflight-player in this terminal on the sample client package (shipped
# resources 1.0.0; the server offers 1.0.2). Interactive on a terminal,
# otherwise --headless --answer ok. The server is stopped when the script
# ends. Arguments go to the player.
#
#   scripts/demo.sh [player options...]
#
# Environment: DEMO_BUILD (the build folder; default build/test), DEMO_UNTIL
# (default handover: the game logic's state 2 on screen; hotstart stops
# where state 1 begins loading the game logic),
# DEMO_MAX_SECONDS (default 120), DEMO_HOME (the player's --home; default a
# fresh folder removed afterwards).
#
# The script ends with 0 when the player did: it reached the --until point,
# the application quit (a dialog's answer, the q key) or a dialog answered
# automatically kept coming back. Otherwise it ends with the player's code.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${DEMO_BUILD:-$root/build/test}"

player="$build/bin/preflight-player"
devserver="$build/apps/devserver/preflight-devserver"
release="$build/apps/release/preflight-release"
samples="$build/samples"
for program in "$player" "$devserver" "$release"; do
  if [ ! -x "$program" ]; then
    echo "demo: $program is missing; build first (make demo does)" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/preflight-demo.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ ! -f "$samples/server/VersionList.txt" ] || [ ! -f "$samples/client/StreamingAssets/ab_ad.zip" ]; then
  echo "demo: the sample release is missing under $samples; build first (make demo does)" >&2
  exit 1
fi
cp -R "$samples/server" "$work/server"

"$devserver" --root "$work/server" --port 0 >"$work/devserver.out" 2>"$work/devserver.err" &
server_pid=$!

# The server's first line names the address it listens on.
address=""
for _ in $(seq 100); do
  address="$(head -n 1 "$work/devserver.out" | grep -o 'http://127\.0\.0\.1:[0-9]*' || true)"
  [ -n "$address" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "demo: the devserver did not start:" >&2
    cat "$work/devserver.err" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$address" ]; then
  echo "demo: the devserver did not report its address" >&2
  exit 1
fi
echo "demo: devserver at $address serving the sample server folder" >&2

# The version file's resource server is this devserver.
sed "s|@RESOURCE_URL@|$address|g" "$root/samples/content/server-src/Update.ini" >"$work/Update.ini.txt"
"$release" verfile "$work/Update.ini.txt" "$work/server/ab_ad/Update.ini"

# The core's addresses are host and path prefix; it adds the scheme itself.
# The application version is the sample package's, so no package update is
# offered.
host="${address#http://}"
cat >"$work/settings.json" <<JSON
{"_UPDATEINIURL_": "$host", "_NOTICEURL_": "$host", "_VERCONFIGURL_": "$host", "_URLFROMWEB_": false,
 "_APPVERTION_": "1.0.0", "_PUBLISH_": true}
JSON

home="${DEMO_HOME:-$work/home}"
args=(--home "$home" --settings "$work/settings.json" --data "$root/samples/content/client/Data"
      --streaming "$samples/client/StreamingAssets"
      --until "${DEMO_UNTIL:-handover}" --max-seconds "${DEMO_MAX_SECONDS:-120}")
if [ -t 0 ] && [ -t 1 ]; then
  args+=(--answer ask)
else
  args+=(--headless --answer ok)
fi

set +e
if [ -n "${DEMO_HOME:-}" ]; then
  "$player" "${args[@]}" "$@"
  status=$?
else
  # The console log the player names lies in the temporary home, which goes
  # when the script ends: its line is left out of the player's stderr.
  { "$player" "${args[@]}" "$@" 2>&1 1>&3 3>&- | grep -v '^console messages: ' >&2; } 3>&1
  status=${PIPESTATUS[0]}
fi
set -e

case "$status" in
  0) outcome="reached the --until point" ;;
  1) outcome="the start-up failed" ;;
  2) outcome="usage error" ;;
  3) outcome="the application quit" ;;
  4) outcome="ended otherwise (install requested or time limit)" ;;
  5) outcome="a dialog kept coming back with the same answer" ;;
  6) outcome="another player uses the DEMO_HOME folder" ;;
  *) outcome="unexpected exit" ;;
esac
echo "demo: preflight-player exited with $status: $outcome" >&2
if [ -z "${DEMO_HOME:-}" ]; then
  echo "demo: the player's folders were temporary and are removed; set DEMO_HOME=DIR to keep them" >&2
fi
case "$status" in
  0 | 3 | 5) exit 0 ;;
  *) exit "$status" ;;
esac
