#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${HDW_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# Checkouts side by side share compiler-cache hits: paths are taken relative to their parent.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
export CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -DHDW_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
