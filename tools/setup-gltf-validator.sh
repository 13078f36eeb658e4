#!/usr/bin/env bash
# Installs the glTF validator (npm package gltf-validator) that the 3D export test runs, into a
# cache folder outside the tree; quick when it is already there.
set -euo pipefail
DIR="${KENTRA_NODE_DIR:-$HOME/.cache/kentra-node}"
VERSION=2.0.0-dev.3.10
if [ -f "$DIR/node_modules/gltf-validator/package.json" ]; then exit 0; fi
if ! command -v npm >/dev/null; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
mkdir -p "$DIR"
npm install --silent --no-audit --no-fund --prefix "$DIR" "gltf-validator@$VERSION" >/dev/null
