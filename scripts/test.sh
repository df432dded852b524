#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows on the offscreen platform);
# then builds and runs the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each fuzz target for a minute.
# CLINIC_QUICK_TEST=1 stops after the first run of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
if [ -n "${CLINIC_QUICK_TEST:-}" ]; then
    exit 0
fi
bash scripts/sanitize.sh
bash scripts/fuzz.sh 60
