#!/usr/bin/env bash
# Takes the user guide's pictures anew from the program's own windows on a
# sample library (offscreen), into src/shell/resources/guide/pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target guidepictures
QT_QPA_PLATFORM=offscreen build/tests/guidepictures src/shell/resources/guide/pictures
