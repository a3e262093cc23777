#!/usr/bin/env bash
# Builds the Debian package: build/package/quillmere_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cd build
rm -rf package
cpack -G DEB -B package
ls package/*.deb
