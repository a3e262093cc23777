#!/usr/bin/env bash
# The desk benchmark with the library on a throwaway PostgreSQL server:
#   bash bench/desk-on-server.sh [small|medium|large] [repeats] [cache-file]
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/with-test-server.sh bash -c '
    psql -h "$QUILLMERE_TEST_SERVER" -U postgres -d postgres -q -c "create database bench"
    exec build/bench/bench_desk "$@" --engine postgresql \
        --server "postgresql://postgres@/bench?host=$QUILLMERE_TEST_SERVER"' bench "$@"
