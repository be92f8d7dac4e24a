#!/usr/bin/env bash
# Prepares the demo station beside the program in the given folder, once: System.ini,
# the embedded database with the demo reference data, and the administrator ADMIN with
# a generated password kept in a file only its owner can read.
set -euo pipefail
dir=$(cd "$1" && pwd)
ini="$dir/System.ini"
secret="$dir/dados/admin.senha"
mkdir -p "$dir/dados"
if [ ! -f "$ini" ]; then
  cat > "$ini" <<INI
[AppInfo]
NetFileDir=$dir/dados/

[ADOConnection]
ConnectionString=Provider=SQLite;Data Source=dados/quirel-demo.db;Demo=1
INI
  echo "Criado $ini."
fi
if [ ! -f "$secret" ]; then
  (umask 077 && head -c 18 /dev/urandom | base64 > "$secret")
  echo "Senha do ADMIN gerada em $secret (legível só pelo dono)."
fi
"$dir/quirel-setup" --ini "$ini" --admin-password-file "$secret"
# The demo's printers write into this station's folder (not into a shared temporary folder),
# with accents (code page 850); a configuration changed by hand is left alone.
sqlite3 "$dir/dados/quirel-demo.db" "UPDATE vwImpressoras SET Configuracao = '$dir/dados/' ||
  lower(ImpressoraNome) || '.prn;DRIVER=EPSON_POS;COLUNAS=42;CODEPAGE=850'
  WHERE Configuracao LIKE 'MEM:%'"
