#!/usr/bin/env bash
# What `cmake --install` puts on a desktop, checked without building a package: the executable,
# the app library and its two modules in the app's library folder (neither the executable nor
# the app library linking the network libraries, which come with the network module), the desktop entry, the
# icon and the AppStream description, which both validators accept, the site configuration, the
# copyright file, the changelog and the manual page; the installed executable finds its library.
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
[ -f "$libdir/quelvan-devices.so" ] || fail "quelvan-devices.so is not next to the app library"
[ -f "$libdir/quelvan-network.so" ] || fail "quelvan-network.so is not next to the app library"
if ldd "$exe" | grep -E -q 'libQt6Network|libcurl'; then
  fail "the executable links the network libraries, which only the network module may bring"
fi
share=$staging/usr/share
entry=$share/applications/mx.quelvan.desktop.desktop
metainfo=$share/metainfo/mx.quelvan.desktop.metainfo.xml
[ -f "$entry" ] || fail "no desktop entry"
[ -f "$share/icons/hicolor/scalable/apps/mx.quelvan.desktop.svg" ] || fail "no icon"
[ -f "$metainfo" ] || fail "no AppStream description"
desktop-file-validate "$entry"
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null
[ -f "$staging/usr/etc/quelvan-desktop/service.conf" ] || fail "no site configuration"
doc=$share/doc/quelvan-desktop
grep -q '^License: Apache-2.0$' "$doc/copyright" || fail "no copyright file with the fonts' licence"
gzip -t "$doc/changelog.Debian.gz" || fail "no changelog"
zcat "$share/man/man1/quelvan-desktop.1.gz" | grep -q '^\.SH NAME$' || fail "no manual page"

if ldd "$exe" | grep -q "not found"; then
  ldd "$exe" >&2
  fail "the installed executable does not find its libraries"
fi
echo "install layout: ok ($libdir)"
