#!/usr/bin/env bash
# Builds the game page and serves it on http://127.0.0.1:8080/ (PORT=N for another port; the
# server listens on the loopback address only). Open the address in a browser; on a phone, use
# the browser's device mode or forward the port. JOBS=N caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/web/setup.sh --no-browser
bash scripts/web/build.sh
exec node web/serve.mjs build/web/dist --port "${PORT:-8080}"
