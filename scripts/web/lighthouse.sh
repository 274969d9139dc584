#!/usr/bin/env bash
# Measures the game page with Lighthouse 12 (mobile: a phone's screen, its CPU slowed four times
# and a slow network simulated) in headless Chromium, and prints the performance score, its
# metrics and the diagnostics that weigh on them, for each run and the median.
#
#   bash scripts/web/lighthouse.sh [DIST_FOLDER] [RUNS]
#
# DIST_FOLDER is the built page (default build/web/dist: bash scripts/web/build.sh), served
# compressed by web/serve.mjs; RUNS defaults to 3. Lighthouse is a measuring tool, not part of the
# game, its tests or CI: it is installed with npm on first use into a scratch folder
# (RAILFLOW_LIGHTHOUSE_DIR, default ${TMPDIR:-/tmp}/railflow-lighthouse). The reports are
# written there too (report-N.html, report-N.json). RAILFLOW_CHROMIUM names the browser.
set -euo pipefail
cd "$(dirname "$0")/../.."
dist=${1:-build/web/dist}
runs=${2:-3}
tool_dir=${RAILFLOW_LIGHTHOUSE_DIR:-${TMPDIR:-/tmp}/railflow-lighthouse}
chromium=${RAILFLOW_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}

if [ ! -f "$dist/railflow.html" ]; then
  echo "lighthouse: no page in $dist: build it first (bash scripts/web/build.sh)" >&2
  exit 1
fi
if [ -z "$chromium" ]; then
  echo "lighthouse: no chromium on PATH (set RAILFLOW_CHROMIUM)" >&2
  exit 1
fi
if [ ! -x "$tool_dir/node_modules/.bin/lighthouse" ]; then
  echo "lighthouse: installing Lighthouse 12 into $tool_dir"
  mkdir -p "$tool_dir"
  # A package of its own, so that npm installs here and not into a package folder above it.
  [ -f "$tool_dir/package.json" ] || echo '{"private": true}' >"$tool_dir/package.json"
  npm install --prefix "$tool_dir" --no-audit --no-fund --silent lighthouse@12 >/dev/null
fi

# The server on a free port of the loopback address; it prints the address it took.
server_log=$(mktemp)
node web/serve.mjs "$dist" --port 0 >"$server_log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$server_log"' EXIT
for _ in $(seq 50); do
  grep -q 'http://' "$server_log" && break
  sleep 0.1
done
url=$(grep -o 'http://[^ ]*' "$server_log" | head -1)
[ -n "$url" ] || { echo "lighthouse: the server did not start" >&2; cat "$server_log" >&2; exit 1; }

reports=()
for run in $(seq "$runs"); do
  CHROME_PATH=$chromium "$tool_dir/node_modules/.bin/lighthouse" "${url}railflow.html" \
    --only-categories=performance --form-factor=mobile --quiet \
    --chrome-flags="--headless=new --no-sandbox --enable-unsafe-swiftshader --no-first-run" \
    --output=json --output=html --output-path="$tool_dir/report-$run"
  reports+=("$tool_dir/report-$run.report.json")
done
node scripts/web/lighthouse-summary.mjs "${reports[@]}"
