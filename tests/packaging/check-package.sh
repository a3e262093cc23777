#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks it: its files,
# the desktop entry, the AppStream data, the dependencies dpkg-shlibdeps
# found, and that lintian finds no error.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"
cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/quillmere_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./#/#' > "$work/files"
for f in /usr/bin/quillmere \
         /usr/share/applications/org.quillmere.Quillmere.desktop \
         /usr/share/icons/hicolor/scalable/apps/quillmere.svg \
         /usr/share/icons/hicolor/48x48/apps/quillmere.png \
         /usr/share/metainfo/org.quillmere.Quillmere.metainfo.xml \
         /usr/share/man/man1/quillmere.1.gz \
         /usr/share/doc/quillmere/copyright \
         /usr/share/quillmere/reports/member.rpt; do
  grep -qx "$f" "$work/files" || { echo "missing from the package: $f"; exit 1; }
done
grep -Eq '^/usr/lib/([^/]+/)?quillmere/libquillmere_lib.so$' "$work/files" || { echo "the program's library is missing"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in 'libqt6widgets6' 'libsqlite3-' 'libsodium' 'libpq5' 'libzint' 'libmdb'; do
  echo "$depends" | grep -q "$lib" || { echo "dpkg-shlibdeps did not find $lib"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/org.quillmere.Quillmere.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.quillmere.Quillmere.metainfo.xml"
zcat "$work/root/usr/share/man/man1/quillmere.1.gz" > "$work/man"
grep -q -- 'import' "$work/man" || { echo "the manual page lacks --import"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
[ "$("$build/src/quillmere" --version)" = "Quillmere $version" ] || { echo "--version is not $version"; exit 1; }
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
echo "package checked: $deb"
