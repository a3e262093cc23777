#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
# The same suite again with each test's library on a throwaway PostgreSQL
# server; tests about the library file itself say so and run above alone.
bash ../scripts/with-test-server.sh env QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
