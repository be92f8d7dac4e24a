#!/usr/bin/env bash
# Writes a System.ini beside the program for the demo database, once.
set -euo pipefail
dir=$(cd "$1" && pwd)
ini="$dir/System.ini"
if [ ! -f "$ini" ]; then
  mkdir -p "$dir/dados"
  cat > "$ini" <<INI
[AppInfo]
NetFileDir=$dir/dados/

[ADOConnection]
ConnectionString=Provider=SQLite;Data Source=dados/quirel-demo.db;Demo=1
INI
  echo "Criado $ini (banco de demonstração em $dir/dados/quirel-demo.db)."
fi
