#!/usr/bin/env bash
# Desks working one server library at once: the write times of each action
# (from the click that saves to the window done), median and 99th
# percentile, for one desk and for many in the same run, so the many are
# read against the one. Not part of the suite.
#   bash bench/desks-on-server.sh [desks] [actions-each]
set -euo pipefail
cd "$(dirname "$0")/.."
desks="${1:-20}"
each="${2:-40}"
for n in 1 "$desks"; do
    QUILLMERE_DESK_TIMES=1 QUILLMERE_DESKS="$n" QUILLMERE_DESK_ACTIONS="$each" QT_QPA_PLATFORM=offscreen \
        build/tests/tst_severaldesks 2>&1 | grep -E 'desk timing .*(book-issue|book-return|card-issue|purchase-save) ok|FAIL|Totals'
done
