#!/usr/bin/env bash
# The layer check passes on the project's tree and names each include that breaks a floor
# in a scratch tree: one pointing up, one sideways, one not written from the include root.
set -euo pipefail
source=$1
check="$source/scripts/check-layers.sh"

bash "$check" "$source"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{platform,Lib/Db,Lib/Forms,service}
touch "$scratch/platform/Clock.h" "$scratch/Lib/dm.h" "$scratch/Lib/Forms/fm.h"
printf '#include "platform/Clock.h"\n#include "Lib/dm.h"\n' > "$scratch/Lib/Db/Query.cpp"
printf '#include "Lib/Forms/fm.h"\n' > "$scratch/service/ServicoLog.cpp"
printf '#include "Clock.h"\n' > "$scratch/service/Permanencias.cpp"

if out=$(bash "$check" "$scratch"); then
    echo "a tree with upward includes passed the check" >&2
    exit 1
fi
expect() {
    grep -qF -- "$1" <<<"$out" || { echo "missing from the report: $1" >&2; echo "$out" >&2; exit 1; }
}
expect 'Lib/Db/Query.cpp:2: #include "Lib/dm.h": Lib/Db não pode usar Lib'
expect 'service/ServicoLog.cpp:1: #include "Lib/Forms/fm.h": service não pode usar Lib/Forms'
expect 'service/Permanencias.cpp:1: #include "Clock.h" não é um caminho a partir da raiz'
expect 'Camadas violadas: 3 include(s).'
if grep -q 'platform/Clock.h' <<<"$out"; then
    echo "an include of a floor below was reported" >&2
    exit 1
fi
