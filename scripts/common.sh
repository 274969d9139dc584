#!/usr/bin/env bash
# Shared by the set-up, build and test scripts; sourced, from the repository root.
#
#   stage LABEL NAME COMMAND...   runs COMMAND with its output in build/logs/NAME.log and prints
#                                 one line, "LABEL ... 12.3 s" (the label as it starts, the time
#                                 when it is done); when it fails, it says so and shows the end
#                                 of the log
#   build_jobs                    the number of build jobs: $JOBS, else every core (nproc)

stage_log_dir=build/logs

stage() {
  local label=$1 name=$2
  shift 2
  local log=$stage_log_dir/$name.log start status
  mkdir -p "$stage_log_dir"
  start=$(date +%s%N)
  printf '%s ... ' "$label"
  if "$@" >"$log" 2>&1; then
    echo "$(seconds_since "$start") s"
  else
    status=$?
    echo "failed after $(seconds_since "$start") s (exit status $status); the end of $log:"
    tail -n 40 "$log" >&2
    return "$status"
  fi
}

seconds_since() {
  local elapsed_ms=$((($(date +%s%N) - $1) / 1000000))
  printf '%d.%d' $((elapsed_ms / 1000)) $((elapsed_ms % 1000 / 100))
}

build_jobs() {
  local jobs=${JOBS:-$(nproc)}
  if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS must be a whole number of build jobs, 1 or more (it is '$jobs')" >&2
    return 2
  fi
  echo "$jobs"
}
