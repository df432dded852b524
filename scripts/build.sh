#!/usr/bin/env bash
# Configures and builds into build/: the targets named, or everything (the program, its tools,
# tests and benchmarks) when none is named.
#   bash scripts/build.sh            everything
#   bash scripts/build.sh program    the program and its tools only
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
if [ "$#" -gt 0 ]; then
    cmake --build build -j"$(nproc)" --target "$@"
else
    cmake --build build -j"$(nproc)"
fi
