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

# The stand-in and the app each run in a session of their own, so signals reach them only through
# this script: a Ctrl-C in the terminal reaches the app once (as TERM, which it ends on as on
# INT; a second one ends it at once), and the stand-in stays up for the app's exit report. Every
# way out stops the app and then the stand-in and waits for both, so none outlives the script or
# keeps a port the next run wants. A signal only takes note; the code that runs then acts on it,
# so no pid is lost between a start and its record. Ends are seen by polling rather than by a
# wait the signal cuts short: after such a wait, bash can block for ever in the next wait for a
# child that has already ended.
server=
app=
signalled=
pending=0
# TERM to pid $1, then waits until it is gone.
stop_and_wait() {
  kill "$1" 2>/dev/null || true
  while kill -0 "$1" 2>/dev/null; do sleep 0.05 || true; done
}
pass_on() {
  [ -n "$app" ] || return 0
  while [ "$pending" -gt 0 ]; do
    kill -TERM "$app" 2>/dev/null || true
    pending=$((pending - 1))
  done
}
on_signal() {
  signalled=${signalled:-$1}
  pending=$((pending + 1))
  pass_on
}
trap '[ -z "$app" ] || stop_and_wait "$app"; [ -z "$server" ] || stop_and_wait "$server"; rm -f "$work/ready.$$".*' EXIT
trap 'on_signal 129' HUP
trap 'on_signal 130' INT
trap 'on_signal 131' QUIT
trap 'on_signal 143' TERM

# Starts the stand-in on port $1 (0: any free one) and waits, however long that takes, until it
# listens (true) or has ended (false); a signal ends the script. Each attempt has a ready file of
# its own, so no earlier stand-in can answer for this one.
attempts=0
start_server() {
  [ -z "$signalled" ] || exit "$signalled"
  attempts=$((attempts + 1))
  local ready="$work/ready.$$.$attempts" polls=0
  setsid "$build/tools/endpoint-server/endpoint-server" --dir "$work" --port "$1" \
    --settings-out "$work/settings.plist" --ready-file "$ready" >"$work/server.log" 2>&1 &
  server=$!
  while :; do
    [ -z "$signalled" ] || exit "$signalled"
    if [ -s "$ready" ]; then
      port=$(cat "$ready")
      return 0
    fi
    if ! kill -0 "$server" 2>/dev/null; then
      server=
      return 1
    fi
    polls=$((polls + 1))
    [ "$polls" -ne 100 ] || echo "the endpoint stand-in is still starting (log: $work/server.log)"
    sleep 0.1 || true
  done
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
# A leading ~ as the app reads it (a shell leaves it alone in --home=~/x or in quotes): $HOME, else
# the user's home in the password database; ~user stays as it is.
case "$home_dir" in
  "~" | "~/"*)
    user_home="${HOME:-}"
    [ -n "$user_home" ] || user_home="$(getent passwd "$(id -u)" | cut -d: -f6)"
    home_dir="${user_home:-/tmp}${home_dir#"~"}"
    ;;
esac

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
port=
if [ -z "$home_port" ] || ! start_server "$home_port"; then
  start_server 0 || true
fi
if [ -z "$server" ]; then
  echo "the endpoint stand-in did not start; see $work/server.log" >&2
  exit 1
fi
if [ -n "$home_port" ] && [ "$port" != "$home_port" ]; then
  echo "port $home_port, which the app's home was filled from, is taken: this run uses $port, and pictures" \
    "stored by earlier runs will not load (free port $home_port, or delete $home_dir to start afresh)" >&2
fi
mkdir -p "$home_dir"
[ -s "$home_port_file" ] || echo "${home_port:-$port}" >"$home_port_file"
echo "$port" >"$work/last-port"
echo "endpoint stand-in on https://127.0.0.1:$port (log: $work/requests.jsonl)"
[ ${#home[@]} -eq 0 ] || echo "app home: $home_dir (delete that folder to start afresh)"

[ -z "$signalled" ] || exit "$signalled"
setsid "$build/hdwallpapers" --settings "$work/settings.plist" "${home[@]}" "$@" &
app=$!
pass_on
while kill -0 "$app" 2>/dev/null; do sleep 0.1 || true; done
status=0
wait "$app" || status=$?
app=
exit "$status"
