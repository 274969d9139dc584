#!/usr/bin/env bash
# Installs what the web build and its browser test need, and is quick when all is there:
#  - Debian packages: emscripten (compiler), cmake and make (its build), chromium, nodejs and npm
#    (browser test), dpkg-dev (unpacks sources), libglm-dev (headers shared with the native build),
#    fonts-dejavu-core and python3-fonttools (the page's font, cut to the characters it shows);
#  - the sources of Dear ImGui and SDL2 from Debian's source packages, fetched with a private
#    apt configuration (the machine's own apt lists stay as they are) into the deps folder;
#  - the test's node packages (web/package.json, web/package-lock.json) with npm ci.
# The deps folder is build/web-deps, or $RAILFLOW_WEB_DEPS. With --no-browser, only what building
# the page and serving it needs (no chromium, no npm, no node packages). Each stage prints one line
# with its time; the output of apt-get and npm goes to build/logs, shown only when a stage fails.
set -euo pipefail
browser=1
case "${1:-}" in
  --no-browser) browser=0 ;;
  "") ;;
  *) echo "usage: $0 [--no-browser]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/../.."
source scripts/common.sh
root=$PWD
deps=${RAILFLOW_WEB_DEPS:-$root/build/web-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

say() { echo "web setup: $*"; }

# --- Debian packages -----------------------------------------------------------------------------
packages=(emscripten cmake make dpkg-dev libglm-dev fonts-dejavu-core python3 python3-fonttools xz-utils
          ca-certificates)
# node runs the server and the browser test; Debian's nodejs and npm unless the machine has its own.
command -v node >/dev/null || packages+=(nodejs)
if [ "$browser" -eq 1 ]; then
  packages+=(chromium)
  command -v npm >/dev/null || packages+=(npm)
fi
bash scripts/install-packages.sh web "${packages[@]}"

# --- Dear ImGui and SDL2 sources -----------------------------------------------------------------
# Unpacked as $deps/src/<package>-<version>, reached through the links $deps/imgui and $deps/sdl2.
have_sources() {
  [ -f "$deps/imgui/imgui.cpp" ] && [ -f "$deps/imgui/backends/imgui_impl_sdl.cpp" ] &&
    [ -f "$deps/sdl2/src/SDL.c" ] && [ -f "$deps/sdl2/include/SDL.h" ]
}

if ! have_sources; then
  apt_dir=$deps/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  # deb-src lines for the machine's own Debian release, from its own apt sources (either format).
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ -z "$codename" ]; then
    say "cannot tell the Debian release (no VERSION_CODENAME in /etc/os-release)"
    exit 1
  fi
  python3 - "$codename" > "$apt_dir/sources.list" <<'PY'
import glob, re, sys

codename = sys.argv[1]
lines = set()

def add(options, uri, components):
    opts = " [" + " ".join(options) + "]" if options else ""
    lines.add(f"deb-src{opts} {uri} {codename} {' '.join(components)}")

# One-line format: deb [options] uri suite components...
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        continue
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.+)$", line)
        if not m or m.group(3) != codename:
            continue
        options = m.group(1).strip()[1:-1].split() if m.group(1) else []
        add(options, m.group(2), m.group(4).split())

# deb822 format: stanzas of "Field: value" lines.
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    try:
        text = open(path, encoding="utf-8").read()
    except OSError:
        continue
    for stanza in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for raw in stanza.splitlines():
            if raw.startswith("#"):
                continue
            if raw[:1] in (" ", "\t") and key:
                fields[key] += " " + raw.strip()
                continue
            if ":" in raw:
                key, value = raw.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if "deb" not in fields.get("types", "").split():
            continue
        if fields.get("enabled", "yes").lower() == "no":
            continue
        if codename not in fields.get("suites", "").split():
            continue
        options = []
        if "signed-by" in fields and not fields["signed-by"].startswith("-----"):
            options.append("signed-by=" + fields["signed-by"].split()[0])
        for uri in fields.get("uris", "").split():
            add(options, uri, fields.get("components", "main").split())

if not lines:
    sys.exit(f"no apt source for Debian {codename} found in /etc/apt")
print("\n".join(sorted(lines)))
PY
  apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache::Archives=$apt_dir/archives"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=$(id -un)"
    -o "Acquire::Languages=none"
  )
  fetch_sources() {
    apt-get "${apt_opts[@]}" update &&
      rm -rf "$deps/src.new" && mkdir -p "$deps/src.new" &&
      (cd "$deps/src.new" && apt-get "${apt_opts[@]}" source imgui libsdl2)
  }
  stage "web: Dear ImGui and SDL2 sources" web-sources fetch_sources
  rm -rf "$deps/src"
  mv "$deps/src.new" "$deps/src"
  imgui_dir=$(find "$deps/src" -mindepth 2 -maxdepth 2 -name imgui.cpp -printf '%h\n' | head -1)
  sdl_dir=$(find "$deps/src" -mindepth 3 -maxdepth 3 -path '*/src/SDL.c' -printf '%h\n' | head -1)
  if [ -z "$imgui_dir" ] || [ -z "$sdl_dir" ]; then
    say "the unpacked sources lack imgui.cpp or src/SDL.c (see $deps/src)"
    exit 1
  fi
  ln -sfn "$imgui_dir" "$deps/imgui"
  ln -sfn "$(dirname "$sdl_dir")" "$deps/sdl2"
  have_sources || { say "the unpacked sources are incomplete (see $deps/src)"; exit 1; }
fi

# --- node packages for the browser test ----------------------------------------------------------
if [ "$browser" -eq 1 ] && { [ ! -f web/node_modules/playwright-core/package.json ] ||
   [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; }; then
  npm_ci() { (cd web && npm ci --no-audit --no-fund); }
  stage "web: the browser test's node packages (npm ci in web/)" web-npm npm_ci
fi

exit 0
