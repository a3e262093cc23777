#!/usr/bin/env bash
# Long crash run, not part of the suite: the desk driver killed 1,000 times
# (or $1 times), the library checked after every kill.
# Usage (from a worktree root, after /work/bin/qbuild tst_crashconsistency): bench/crashrun.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
QUILLMERE_CRASH_KILLS="${1:-1000}" QT_QPA_PLATFORM=offscreen \
  build/tests/tst_crashconsistency 2> >(grep -v propagateSizeHints >&2)
