#!/usr/bin/env bash
# `cmake --install` into a scratch prefix gives a working game: it finds its content relative to its
# own location, still after the prefix is moved, and a lone copy of the binary finds it through the
# XDG data directories. The desktop entry and the AppStream data validate where the tools exist.
set -euo pipefail
build=$1
. "$(dirname "$0")/common.sh"

cmake --install "$build" --prefix "$tmp/p1" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "install"; }
for f in $(installed_files); do [ -e "$tmp/p1/$f" ] || fail "not installed: $f"; done
[ ! -e "$tmp/p1/bin/rubble-content.paths" ] || fail "the build tree's content file was installed"
probe "$tmp/p1/bin/rubble" "$tmp/p1/share/rubble"

# Relocated: nothing points back at the first prefix.
mv "$tmp/p1" "$tmp/p2"
probe "$tmp/p2/bin/rubble" "$tmp/p2/share/rubble"

# A copy of the binary alone, with the installation among the XDG data directories.
mkdir -p "$tmp/lone"
cp "$tmp/p2/bin/rubble" "$tmp/lone/rubble"
XDG_DATA_DIRS="$tmp/empty:$tmp/p2/share" probe "$tmp/lone/rubble" "$tmp/p2/share/rubble"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/p2/share/applications/com.quarryworks.rubble.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$tmp/p2/share/metainfo/com.quarryworks.rubble.metainfo.xml" >"$tmp/as.log" ||
    { cat "$tmp/as.log" >&2; fail "AppStream data"; }
fi
echo "install: ok"
