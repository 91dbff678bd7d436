#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HDW_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -DHDW_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
