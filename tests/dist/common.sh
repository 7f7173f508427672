# Shared by the installation and package tests: a scratch folder, failure reports and a probe that
# starts an installed game headless and checks where it took its content from.

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rubble-dist-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# Only the layout under test may provide content: no overrides, empty XDG data directories.
unset RUBBLE_ASSETS_DIR RUBBLE_GENERATED_DIR RUBBLE_DATA_DIR
mkdir -p "$tmp/empty"
export XDG_DATA_HOME="$tmp/empty" XDG_DATA_DIRS="$tmp/empty"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# probe EXE ROOT: the game at EXE starts headless, takes its content from ROOT/{assets,generated} and
# loads the game scene with its ground.
probe() {
  local exe=$1 root=$2 out
  out=$(printf '%s\n' '{"cmd":"load","index":2}' '{"cmd":"count","tag":"Finish"}' |
        "$exe" --headless --automation --data-dir "$tmp/data" 2>"$tmp/log") ||
    { cat "$tmp/log" >&2; fail "$exe did not start"; }
  grep -qF "content from $root: $root/assets and $root/generated" "$tmp/log" ||
    { cat "$tmp/log" >&2; fail "$exe did not take its content from $root"; }
  printf '%s\n' "$out" | head -n 1 | grep -qF '"ok":true' || fail "$exe: the game scene did not load: $out"
  printf '%s\n' "$out" | sed -n 2p | grep -q '"count":[1-9]' || fail "$exe: the game scene has no ground: $out"
}

# The files of an installation below PREFIX that the game and the desktop need.
installed_files() {
  echo bin/rubble
  echo share/rubble/assets/materials.json share/rubble/assets/buildlist.json
  echo share/rubble/generated/debris/index.json share/rubble/generated/sounds/index.json
  echo share/applications/com.quarryworks.rubble.desktop share/metainfo/com.quarryworks.rubble.metainfo.xml
  for n in 16 24 32 48 64 128 256 512; do echo "share/icons/hicolor/${n}x$n/apps/rubble.png"; done
}
