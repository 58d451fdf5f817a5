#!/usr/bin/env bash
# Rebuilds every recorded case below samples/ from local pages rendered in
# headless Chromium. Run on demand: bash tools/record-pages/record.sh [name-filter...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

source ./setup.sh

exec node src/record.mjs "$@"
