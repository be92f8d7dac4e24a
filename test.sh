#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
# The printing tests print through a real CUPS queue: start the scheduler when missing.
if [ "$(id -u)" -eq 0 ]; then ./scripts/cups-test-setup.sh; fi
./scripts/build.sh
jobs=$(nproc)
ctest --test-dir build --output-on-failure --timeout 300 -j"$jobs"
