#!/usr/bin/env bash
# Sets up and builds everything, starts the local endpoint stand-in with its sample catalogue, and
# runs the app against it (phone-4 unless --device says otherwise). The stand-in stops when the
# app exits. Extra arguments go to the app (see README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${HDW_BUILD_DIR:-$root/build}"

headless=no
for a in "$@"; do [ "$a" = "--headless" ] && headless=yes; done
if [ "$headless" = no ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<TEXT
No display to open the app's window on. Either run it headless (Ctrl-C ends it):
    ./scripts/run.sh --headless [--screenshot shot.png]
or in a virtual display:
    xvfb-run -a -s "-screen 0 1280x1024x24" ./scripts/run.sh
TEXT
  exit 1
fi

work="$build/run/endpoint"
mkdir -p "$work"
rm -f "$work/port"
# In a session of its own, so a Ctrl-C in the terminal reaches only the app: the app's exit
# still reports to the stand-in, which the trap stops once the app has ended.
setsid "$build/tools/endpoint-server/endpoint-server" --dir "$work" \
  --settings-out "$work/settings.plist" --ready-file "$work/port" >"$work/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 1 100); do
  [ -s "$work/port" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "the endpoint stand-in did not start; see $work/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
[ -s "$work/port" ] || { echo "the endpoint stand-in did not get ready; see $work/server.log" >&2; exit 1; }
echo "endpoint stand-in on https://127.0.0.1:$(cat "$work/port") (log: $work/requests.jsonl)"

status=0
"$build/hdwallpapers" --settings "$work/settings.plist" "$@" || status=$?
exit "$status"
