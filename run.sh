#!/usr/bin/env bash
# Installs what is missing, builds, and runs the service on the embedded SQLite database.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
./scripts/demo-setup.sh build
exec build/quirel --ini build/System.ini /U:ADMIN /F:build/dados/admin.senha /C:. "$@"
