#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it: its contents, the desktop
# entry, the AppStream metainfo, lintian (errors fail), and kestrel-cli --version run from
# the package unpacked into a scratch root.
#   scripts/package.sh [BUILD_DIR]     (default: $KESTREL_BUILD_DIR or build/)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${KESTREL_BUILD_DIR:-$here/build}}"
id=org.kestrel.Kestrel

cmake --build "$build" --target kestrel kestrel-cli kestrel_install_files >/dev/null
rm -rf "$build/package"
(cd "$build" && cpack --config CPackConfig.cmake -G DEB >/dev/null)
deb="$(ls "$build"/package/kestrel_*.deb)"
echo "package: $deb"

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
missing=0
for f in usr/bin/kestrel usr/bin/kestrel-cli \
         usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg \
         usr/share/icons/hicolor/16x16/apps/$id.png usr/share/icons/hicolor/48x48/apps/$id.png \
         usr/share/icons/hicolor/256x256/apps/$id.png \
         usr/share/man/man1/kestrel.1.gz usr/share/man/man1/kestrel-cli.1.gz \
         usr/share/kestrel/Help.pdf usr/share/kestrel/DNRReport/ClosedTraverse.dnr; do
  grep -qx "\./$f" <<<"$contents" || { echo "missing from the package: /$f" >&2; missing=1; }
done
[ "$missing" -eq 0 ]

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
lintian --fail-on error "$deb" 2>/dev/null || {
  echo "lintian reports errors" >&2; lintian "$deb" >&2 || true; exit 1; }

want="kestrel-cli $(sed -n 's/^project(Kestrel VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
got="$("$root/usr/bin/kestrel-cli" --version)"
[ "$got" = "$want" ] || { echo "unpacked kestrel-cli --version says '$got', expected '$want'" >&2; exit 1; }
echo "$got runs from the unpacked package; package checks passed"
