#!/usr/bin/env bash
# What `cmake --install` puts on a desktop, checked without building a package: the executable,
# the app library and its two modules in the app's library folder, the desktop entry, the icon
# and the AppStream description, which both validators accept; the installed executable finds
# its library, and neither it nor the app library links QtNetwork (the network module brings it
# on the first request).
#
#   install_layout.sh BUILD_DIR
set -euo pipefail
build=$1
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake --install "$build" --prefix "$staging/usr" >/dev/null

fail() { echo "install layout: $*" >&2; exit 1; }
exe=$staging/usr/bin/quelvan-desktop
[ -x "$exe" ] || fail "no executable at usr/bin/quelvan-desktop"
libdir=$(dirname "$(find "$staging/usr" -name libApp.so -path '*/quelvan-desktop/*' | head -n1)")
[ -d "$libdir" ] || fail "no app library in a quelvan-desktop folder"
for module in quelvan-devices.so quelvan-network.so; do
  [ -f "$libdir/$module" ] || fail "$module is not next to the app library"
done
share=$staging/usr/share
entry=$share/applications/mx.quelvan.desktop.desktop
metainfo=$share/metainfo/mx.quelvan.desktop.metainfo.xml
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$share/icons/hicolor/scalable/apps/mx.quelvan.desktop.svg" ] || fail "no icon"
[ -f "$metainfo" ] || fail "no AppStream description"
desktop-file-validate "$entry"
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null

if ldd "$exe" | grep -q "not found"; then
  ldd "$exe" >&2
  fail "the installed executable does not find its libraries"
fi
for binary in "$exe" "$libdir/libApp.so"; do
  if readelf -d "$binary" | grep -q "NEEDED.*libQt6Network"; then
    fail "$(basename "$binary") links QtNetwork"
  fi
done
readelf -d "$libdir/quelvan-network.so" | grep -q "NEEDED.*libQt6Network" ||
  fail "quelvan-network.so does not link QtNetwork"
echo "install layout: ok ($libdir)"
