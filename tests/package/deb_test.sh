#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a scratch root and checks what a
# player gets: the files in their places, metadata that validates, a manual page that lists every
# option of --help, and a game that runs from there (its version, and one level won headless).
# Usage: deb_test.sh BUILD_DIR VERSION WINDOW(ON|OFF)
set -euo pipefail
build=$1 version=$2 window=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pack" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$scratch/pack/railflow_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package named $(basename "$deb"): $(ls "$scratch/pack")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = railflow ] || fail "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version: $(field Version)"
[ "$(field Section)" = games ] || fail "section: $(field Section)"
[[ "$(field Maintainer)" == *"<"*@*">" ]] || fail "maintainer: $(field Maintainer)"
depends=$(field Depends)
[[ "$depends" == *libc6* ]] || fail "no library dependencies found: $depends"
if [ "$window" = ON ]; then
  for needed in libsdl2 libopengl0 fonts-dejavu-core; do
    [[ "$depends" == *"$needed"* ]] || fail "depends lacks $needed: $depends"
  done
fi

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
app_id=$(basename "$(ls "$usr"/share/applications/*.desktop)" .desktop)
for file in bin/railflow share/man/man6/railflow.6 "share/metainfo/$app_id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$app_id.svg"; do
  [ -f "$usr/$file" ] || fail "missing /usr/$file"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file --brief "$icon" | grep -q "PNG image data, $size x $size," || fail "icon: $icon"
done
desktop-file-validate "$usr/share/applications/$app_id.desktop" || fail "desktop entry does not validate"
grep -qx "Icon=$app_id" "$usr/share/applications/$app_id.desktop" || fail "desktop entry's icon"
grep -qx "Exec=railflow" "$usr/share/applications/$app_id.desktop" || fail "desktop entry's command"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log" >&2; fail "AppStream metadata does not validate"; }

# The installed game runs from anywhere: from a folder of its own, with no build folder around.
game="$usr/bin/railflow"
mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
version_line=$("$game" --version)
[[ "$version_line" =~ ^railflow\ ${version//./\\.}\ \(commit\ ([0-9a-f]{7,40}(-dirty)?|unknown)\)$ ]] ||
  fail "--version: $version_line"
"$game" --headless --seed 7 --frames 900 --autoplay --data-dir "$scratch/data" --state - \
  >"$scratch/state.json" || fail "the headless game exited with $?"
won=$(grep -o '"levels_won": *[0-9]*' "$scratch/state.json" | grep -o '[0-9]*$') ||
  fail "no levels_won in the state"
[ "$won" -ge 1 ] || fail "levels_won is $won"

# Every option --help names is on the manual page (long options are written \-\- there).
checked=""
page="$usr/share/man/man6/railflow.6"
options=$("$game" --help | sed -nE 's/^  (-[^ ]*( [^ ]+)*)( {2,}.*)?$/\1/p' |
  grep -oE -- '(^| )--?[a-z][a-z-]*' | tr -d ' ')
[ -n "$options" ] || fail "no options found in --help"
for option in $options; do
  grep -qF -- "\\fB${option//-/\\-}" "$page" || fail "manual page lacks $option"
  checked+=" $option"
done
grep -qF "$version_line" "$page" || fail "manual page is not from this game: $version_line"
echo "package $(basename "$deb") installs and plays; won $won; manual page has$checked"
