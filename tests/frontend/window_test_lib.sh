# shellcheck shell=bash
# What the window tests share, sourced by each: a work folder removed at exit, the tools they
# need, the game on a virtual X screen, SDL's disk audio, and the Python checks' helpers
# (scripts/screen_checks.py: read_png, left_channel, tone) on PYTHONPATH.
#
#   . "$(dirname "$0")/window_test_lib.sh"

window_test_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
export PYTHONPATH="$window_test_scripts${PYTHONPATH:+:$PYTHONPATH}"

# make_work_folder: sets $work to a new folder that is removed when the test exits.
make_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

# require_tools LABEL TOOL...: stops the test when a tool is missing.
require_tools() {
  local label=$1 tool
  shift
  for tool; do
    command -v "$tool" >/dev/null || { echo "$label: $tool is missing" >&2; exit 1; }
  done
}

# on_screen WIDTH HEIGHT COMMAND...: runs COMMAND under a virtual X server of that size.
on_screen() {
  local width=$1 height=$2
  shift 2
  xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$@"
}

# recording_sound RAW COMMAND...: SDL's disk audio driver writes into RAW what would have gone
# to the speakers (48 kHz, 16-bit stereo).
recording_sound() {
  local raw=$1
  shift
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" "$@"
}

# showing_errors ERRORS COMMAND...: runs COMMAND with its standard error in ERRORS; if it fails,
# prints them and stops the test.
showing_errors() {
  local errors=$1
  shift
  "$@" 2>"$errors" || {
    cat "$errors" >&2
    exit 1
  }
}
