#!/usr/bin/env bash
# Installs the package into a fresh minimal Debian root and runs it there:
# what apt pulls in is what the package needs. Needs root, debootstrap and
# the network; not part of CI (it downloads a Debian system).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build/package/quillmere_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "Build the package first: bash scripts/package.sh" >&2; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap
root=$(mktemp -d /tmp/quillmere-root.XXXXXX)
trap 'umount "$root/proc" 2>/dev/null || true; rm -rf --one-file-system "$root"' EXIT
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/"
mount -t proc proc "$root/proc"
chroot "$root" apt-get update -q
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")"
chroot "$root" quillmere --version
chroot "$root" dpkg -s quillmere | grep '^Depends:'
