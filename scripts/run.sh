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

# The home the app runs in (--home DIR or --home=DIR among the arguments, else build/run/home).
home_dir="$run/home"
home=(--home "$home_dir")
expect_home=no
for a in "$@"; do
  if [ "$expect_home" = yes ]; then home_dir="$a"; expect_home=no; continue; fi
  case "$a" in
    --home) home=(); expect_home=yes ;;
    --home=*) home=(); home_dir="${a#--home=}" ;;
  esac
done

# The app's store keeps the picture links of earlier runs for a day, and they name the port of the
# stand-in the home was filled from (kept in the home): that port is tried first on every run. The
# run folder's home from before that was kept was filled from the port of the run before.
home_port_file="$home_dir/endpoint-port"
home_port=$(cat "$home_port_file" 2>/dev/null || true)
[[ "$home_port" =~ ^[0-9]+$ ]] || home_port=
if [ -z "$home_port" ] && [ "$home_dir" = "$run/home" ] && [ -d "$home_dir" ]; then
  home_port=$(cat "$work/last-port" 2>/dev/null || true)
  [[ "$home_port" =~ ^[0-9]+$ ]] || home_port=
fi
if [ -z "$home_port" ] || ! start_server "$home_port"; then
  [ -n "$server" ] || start_server 0 || true
fi
if [ -z "$server" ] || [ ! -s "$work/port" ]; then
  echo "the endpoint stand-in did not start; see $work/server.log" >&2
  exit 1
fi
port=$(cat "$work/port")
if [ -n "$home_port" ] && [ "$port" != "$home_port" ]; then
  echo "port $home_port, which the app's home was filled from, is taken: this run uses $port, and pictures" \
    "stored by earlier runs will not load (free port $home_port, or delete $home_dir to start afresh)" >&2
fi
mkdir -p "$home_dir"
[ -s "$home_port_file" ] || echo "${home_port:-$port}" >"$home_port_file"
echo "$port" >"$work/last-port"
echo "endpoint stand-in on https://127.0.0.1:$port (log: $work/requests.jsonl)"
[ ${#home[@]} -eq 0 ] || echo "app home: $home_dir (delete that folder to start afresh)"

status=0
"$build/hdwallpapers" --settings "$work/settings.plist" "${home[@]}" "$@" || status=$?
exit "$status"
