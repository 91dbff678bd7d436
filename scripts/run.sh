#!/usr/bin/env bash
# Sets up and builds everything, starts the local endpoint stand-in with its sample catalogue, and
# runs the app against it (phone-4 unless --device says otherwise). The stand-in stops when the
# app exits. Extra arguments go to the app (see README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# HDW_RUN_PREBUILT=1 skips setup and build (tests run it on a build they made);
# HDW_RUN_DIR moves the stand-in's folder elsewhere (default build/run).
if [ "${HDW_RUN_PREBUILT:-}" != 1 ]; then
  "$root/scripts/setup.sh"
  "$root/scripts/build.sh"
fi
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

work="${HDW_RUN_DIR:-$build/run}/endpoint"
mkdir -p "$work"
server=
trap '[ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }' EXIT INT TERM

# Starts the stand-in on port $1 (0: any free one); true once it listens.
start_server() {
  rm -f "$work/port"
  # In a session of its own, so a Ctrl-C in the terminal reaches only the app: the app's exit
  # still reports to the stand-in, which the trap stops once the app has ended.
  setsid "$build/tools/endpoint-server/endpoint-server" --dir "$work" --port "$1" \
    --settings-out "$work/settings.plist" --ready-file "$work/port" >"$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 1 100); do
    [ -s "$work/port" ] && return 0
    kill -0 "$server" 2>/dev/null || { wait "$server" 2>/dev/null || true; server=; return 1; }
    sleep 0.1
  done
  return 1
}

# The app's store keeps the picture links of earlier runs, which name the stand-in's port: the
# same port again keeps them working.
last=$(cat "$work/last-port" 2>/dev/null || true)
[[ "$last" =~ ^[0-9]+$ ]] || last=
if [ -z "$last" ] || ! start_server "$last"; then
  [ -n "$server" ] || start_server 0 || true
fi
if [ -z "$server" ] || [ ! -s "$work/port" ]; then
  echo "the endpoint stand-in did not start; see $work/server.log" >&2
  exit 1
fi
port=$(cat "$work/port")
if [ -n "$last" ] && [ "$port" != "$last" ]; then
  echo "port $last is taken: pictures stored by earlier runs will not load (a fresh --home avoids that)" >&2
fi
echo "$port" >"$work/last-port"
echo "endpoint stand-in on https://127.0.0.1:$port (log: $work/requests.jsonl)"

status=0
"$build/hdwallpapers" --settings "$work/settings.plist" "$@" || status=$?
exit "$status"
