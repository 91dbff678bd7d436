#!/usr/bin/env bash
# Sets up and builds the app and the local endpoint stand-in, starts the stand-in with its sample
# catalogue, and runs the app against it (phone-4 unless --device says otherwise) in a home of its
# own beside the stand-in (build/run/home unless --home says otherwise). The stand-in stops when the
# app exits. Extra arguments go to the app (see README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HDW_BUILD_DIR:-$root/build}"
# HDW_RUN_PREBUILT=1 skips setup and build (tests run it on a build they made);
# HDW_RUN_DIR moves the stand-in's folder and the home elsewhere (default build/run).
run="${HDW_RUN_DIR:-$build/run}"
if [ "${HDW_RUN_PREBUILT:-}" != 1 ]; then
  "$root/scripts/setup.sh"
  # Only what this command runs, and quietly: the build's output is shown when it fails.
  mkdir -p "$run"
  echo "building the app and the endpoint stand-in (log: $run/build.log)"
  if ! "$root/scripts/build.sh" --target hdwallpapers endpoint-server >"$run/build.log" 2>&1; then
    tail -n 40 "$run/build.log" >&2
    echo "the build failed; the whole log is $run/build.log" >&2
    exit 1
  fi
fi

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

work="$run/endpoint"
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
  echo "port $last is taken: pictures stored by earlier runs will not load (delete $run/home to start afresh)" >&2
fi
echo "$port" >"$work/last-port"
echo "endpoint stand-in on https://127.0.0.1:$port (log: $work/requests.jsonl)"

# The home goes with the stand-in it was filled from: its store keeps picture links that name the
# stand-in's port, which a home shared with other checkouts would not find.
home=(--home "$run/home")
for a in "$@"; do case "$a" in --home | --home=*) home=() ;; esac; done
[ ${#home[@]} -eq 0 ] || echo "app home: $run/home (delete that folder to start afresh)"

status=0
"$build/hdwallpapers" --settings "$work/settings.plist" "${home[@]}" "$@" || status=$?
exit "$status"
