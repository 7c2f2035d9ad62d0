#!/usr/bin/env bash
# Sets up the machine, builds the game client and runs it. Extra arguments go to the client
# (for example --frames 600 or --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build --parallel "$(nproc)" --target partygame
exec ./build/apps/partygame "$@"
