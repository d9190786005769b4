#!/usr/bin/env bash
# Installs what is missing, builds the program and its database file, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target trivelnik program_database
exec build/bin/trivelnik
