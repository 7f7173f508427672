#!/usr/bin/env bash
# The Debian package of the built tree: cpack builds it; its dependencies name real, installed
# packages and cover the libraries the game links; its files sit under /usr and hold the game, its
# content and the desktop files; it installs into a scratch root, the installed game starts
# headless from there, and it removes without leaving files behind.
set -euo pipefail
build=$1
. "$(dirname "$0")/common.sh"

cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$tmp"/out/rubble_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = rubble ] || fail "package name"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libc6 libstdc++6 libsdl2-2.0-0 libgles2 libbullet libopenal1 libsqlite3-0 libfreetype6 libfontconfig1 \
         fonts-dejavu-core; do
  printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$d" || fail "Depends lacks $d"
done
# Every dependency is a package (or a name one provides) installed on this machine, which runs the game.
dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' | awk '$1 == "ii" {print $2; for (i = 3; i <= NF; i++) print $i}' |
  sed 's/,$//; s/:.*//' | sort -u >"$tmp/have"
for d in $(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/|.*//'); do
  grep -qx "$d" "$tmp/have" || fail "Depends names $d, which no installed package provides"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/files"
grep -v '^\./usr/' "$tmp/files" | grep -vx '\./' && fail "files outside /usr"
for f in $(installed_files); do grep -qx "\./usr/$f" "$tmp/files" || fail "not in the package: /usr/$f"; done
grep -q 'content.paths\|_tests$\|/include/' "$tmp/files" && fail "build or test files in the package"

# Install into a scratch root with its own package database, start the game, remove it.
root=$tmp/root admin=$tmp/admin
mkdir -p "$root" "$admin/updates" "$admin/info" "$admin/triggers"
touch "$admin/status" "$admin/available"
dpkg=(dpkg --root="$root" --admindir="$admin" --force-not-root --force-script-chrootless)
"${dpkg[@]}" --force-depends -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -i"; }
"$root/usr/bin/rubble" --version | grep -q "^rubble $(dpkg-deb -f "$deb" Version) (commit " || fail "--version"
probe "$root/usr/bin/rubble" "$root/usr/share/rubble"
"${dpkg[@]}" -r rubble >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log" >&2; fail "dpkg -r"; }
left=$(find "$root" -type f)
[ -z "$left" ] || fail "left after removal: $left"
echo "package: $(stat -c %s "$deb") bytes, ok"
