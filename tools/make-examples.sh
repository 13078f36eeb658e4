#!/usr/bin/env bash
# Regenerates examples/ through the core writers.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh --target make_examples >/dev/null
build/tools/make_examples examples
