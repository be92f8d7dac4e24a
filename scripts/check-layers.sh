#!/usr/bin/env bash
# The layer check: every include of a library's sources names, from the one include root, a
# file of its own folder or of a floor below it. Prints each include that points up or
# sideways and ends with status 1; silent and 0 when the tree keeps its floors.
#
#   scripts/check-layers.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The floor of a file, by its folder (the most specific folder first).
floor_of() {
    case "$1" in
    service/main.cpp) echo quirel ;;
    platform/*) echo platform ;;
    Lib/Db/*) echo Lib/Db ;;
    Lib/Forms/*) echo Lib/Forms ;;
    Lib/Biometria/*) echo Lib/Biometria ;;
    Lib/*) echo Lib ;;
    reference/*) echo reference ;;
    ledger/*) echo ledger ;;
    printing/*) echo printing ;;
    service/Forms/*) echo service/Forms ;;
    service/*) echo service ;;
    *) echo "" ;;
    esac
}

# The floors a floor may use besides its own.
uses() {
    case "$1" in
    platform) echo "" ;;
    Lib/Db) echo "platform" ;;
    Lib) echo "Lib/Db platform" ;;
    Lib/Biometria) echo "Lib/Db platform" ;;
    Lib/Forms) echo "Lib/Biometria Lib Lib/Db platform" ;;
    reference) echo "Lib Lib/Db platform" ;;
    ledger) echo "reference Lib Lib/Db platform" ;;
    printing) echo "ledger reference Lib Lib/Db platform" ;;
    service) echo "printing ledger reference Lib Lib/Db platform" ;;
    service/Forms) echo "service printing ledger reference Lib/Forms Lib/Biometria Lib Lib/Db platform" ;;
    quirel) echo "service/Forms service printing ledger reference Lib/Forms Lib/Biometria Lib Lib/Db platform" ;;
    esac
}

faults=0
while IFS= read -r file; do
    floor=$(floor_of "$file")
    [ -n "$floor" ] || continue
    allowed=" $floor $(uses "$floor") "
    while IFS=: read -r line include; do
        case "$include" in *.moc) continue ;; esac
        if [ ! -f "$include" ]; then
            echo "$file:$line: #include \"$include\" não é um caminho a partir da raiz do projeto."
            faults=$((faults + 1))
            continue
        fi
        target=$(floor_of "$include")
        if [ -z "$target" ] || [[ "$allowed" != *" $target "* ]]; then
            echo "$file:$line: #include \"$include\": $floor não pode usar ${target:-$include} (permitido: $(uses "$floor"))."
            faults=$((faults + 1))
        fi
    done < <(sed -n '=;s/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
        awk '/^[0-9]+$/ { n = $0; next } { print n ":" $0 }')
done < <(find platform Lib reference ledger printing service -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$faults" -gt 0 ]; then
    echo "Camadas violadas: $faults include(s)."
    exit 1
fi
