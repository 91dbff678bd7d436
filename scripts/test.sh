#!/usr/bin/env bash
# Sets up, builds and runs every test, then the sanitizer pass (scripts/sanitize.sh): the suite
# again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, and the fuzz programs.
# Arguments go to ctest; HDW_SKIP_SANITIZE=1 leaves the sanitizer pass out of a local run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
(cd "${HDW_BUILD_DIR:-$root/build}" && ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@")
[ "${HDW_SKIP_SANITIZE:-}" = 1 ] || "$root/scripts/sanitize.sh"
