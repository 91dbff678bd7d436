#!/usr/bin/env bash
# Sets up, builds and runs the app. Extra arguments go to the app (see README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${HDW_BUILD_DIR:-$root/build}"
exec "$build/hdwallpapers" "$@"
