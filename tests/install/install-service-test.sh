#!/usr/bin/env bash
# The service installation, checked on a scratch root: the files it lays down, the unit as
# systemd reads it, and the unit's restart policy applied the way systemd applies it (the test
# machines have no systemd as process 1): a kill -9 brings the program back after RestartSec,
# SIGTERM ends it cleanly for good, and the log says only what happened.
#
#   install-service-test.sh <source folder> <build folder>
set -euo pipefail
source=$1
build=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "precisa de root (instala arquivos de outros donos): ignorado"
    exit 77
fi

root=$(mktemp -d)
supervisor=
cleanup() {
    [ -n "$supervisor" ] && kill "$supervisor" 2>/dev/null || true
    [ -f "$root/pid" ] && kill -9 "$(cat "$root/pid")" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FALHOU: $*" >&2; [ -f "$root/log" ] && sed 's/^/  | /' "$root/log" >&2; exit 1; }

# A station whose settings were written before (with the demo's reference data): kept as is.
mkdir -p "$root/etc/quirel"
printf '[AppInfo]\nNetFileDir=%s/var/lib/quirel/\n\n[ADOConnection]\nConnectionString=Provider=SQLite;Data Source=%s/var/lib/quirel/quirel.db;Demo=1\n' \
    "$root" "$root" >"$root/etc/quirel/System.ini"
"$source/scripts/install-service.sh" --root "$root" --user root --build "$build" --no-start >/dev/null

# What it lays down.
unit=$root/etc/systemd/system/quirel.service
for f in "$unit" "$root/etc/quirel/System.ini" "$root/opt/quirel/quirel" \
    "$root/opt/quirel/libquirel_sqlite.so" "$root/var/lib/quirel/quirel.db"; do
    [ -f "$f" ] || fail "falta $f"
done
[ "$(stat -c %a "$root/etc/quirel/admin.senha")" = 600 ] || fail "a senha não é só do dono"
[ "$(stat -c %a "$root/var/lib/quirel")" = 700 ] || fail "a pasta de dados não é só do dono"
[ "$(stat -c %a "$root/var/lib/quirel/quirel.db")" = 600 ] || fail "o banco não é só do dono"
grep -q "^ExecStart=$root/opt/quirel/quirel --headless --ini $root/etc/quirel/System.ini " "$unit" ||
    fail "ExecStart inesperado"
# A second installation keeps the station's settings and password.
before=$(md5sum "$root/etc/quirel/admin.senha" "$root/etc/quirel/System.ini")
"$source/scripts/install-service.sh" --root "$root" --user root --build "$build" --no-start >/dev/null
[ "$before" = "$(md5sum "$root/etc/quirel/admin.senha" "$root/etc/quirel/System.ini")" ] ||
    fail "a reinstalação trocou a senha ou o System.ini"

# The unit as systemd reads it: no warning at all.
if command -v systemd-analyze >/dev/null; then
    verify=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $verify"
    [ -z "$verify" ] || fail "systemd-analyze verify: $verify"
fi

# The printers write into the scratch root.
db=$root/var/lib/quirel/quirel.db
sqlite3 "$db" "UPDATE vwImpressoras SET Configuracao = '$root/impressora' || ImpressoraID || '.prn;DRIVER=EPSON_POS;COLUNAS=42'"

# The unit's restart policy, applied as systemd does: on-failure restarts after a non-zero
# exit or a death by a signal other than the clean ones (HUP, INT, TERM, PIPE).
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
restart=$(sed -n 's/^Restart=//p' "$unit")
restart_sec=$(sed -n 's/^RestartSec=//p' "$unit")
[ "$restart" = on-failure ] || fail "Restart=$restart"
restarts() {
    local status=$1
    case "$status" in 0 | 129 | 130 | 141 | 143) return 1 ;; *) return 0 ;; esac
}
supervise() {
    while true; do
        # Under systemd the journal holds standard error.
        JOURNAL_STREAM=8:1 $exec_start 2>>"$root/log" &
        echo $! >"$root/pid"
        local status=0
        wait $! || status=$?
        echo "$status" >>"$root/status"
        restarts "$status" || break
        sleep "$restart_sec"
    done
}
supervise 2>/dev/null & # (bash's own "Killed" note)
supervisor=$!

wait_log() { # text count seconds
    for _ in $(seq 1 $(($3 * 10))); do
        [ "$(grep -c -F -- "$1" "$root/log" 2>/dev/null || true)" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "o registro não mostrou \"$1\" ${2}x em $3 s"
}
wait_log "Serviço iniciado." 1 30
first=$(cat "$root/pid")
kill -9 "$first"
wait_log "Serviço iniciado." 2 $((restart_sec + 30))
[ "$(cat "$root/pid")" != "$first" ] || fail "o programa não foi reiniciado"
[ "$(head -n1 "$root/status")" = 137 ] || fail "a morte por kill -9 não foi vista"

"$root/opt/quirel/quirel-terminal" --ini "$root/etc/quirel/System.ini" pedido --atendimento 3 \
    --vendedor 1 120:1 >/dev/null
wait_log "Pedido: Atendimento 3" 1 30
wait_log "120 BATATA" 1 30
for _ in $(seq 1 300); do [ -s "$root/impressora1.prn" ] && break; sleep 0.1; done
grep -q "BATATA" "$root/impressora1.prn" || fail "o ticket da cozinha não saiu"

kill -TERM "$(cat "$root/pid")"
wait "$supervisor" || true
supervisor=
[ "$(tail -n1 "$root/status")" = 0 ] || fail "SIGTERM não terminou o programa limpo"
[ "$(wc -l <"$root/status")" = 2 ] || fail "o programa foi reiniciado depois do SIGTERM"

# Only what happened: two starts, the day's backup, one order with its item, one clean end,
# nothing else.
unexpected=$(sed 's/^[0-9-]* [0-9:]* //' "$root/log" | grep -v -E \
    '^(Iniciando o sistema|Conectando-se a |Iniciando o ambiente de trabalho|Criando uma cópia de segurança \(Backup\)\.\.\.|Cópia de segurança gravada e verificada: |Quirel em execução|Serviço iniciado\.|Primeiro ciclo de importação executado\.|Pedido: Atendimento 3 |  Item: 120 BATATA|Serviço parado\.|Serviço encerrado\.|Quirel finalizado\.)' || true)
[ -z "$unexpected" ] || fail "linhas inesperadas no registro: $unexpected"
[ "$(grep -c 'Quirel finalizado.' "$root/log")" = 1 ] || fail "fim limpo não registrado uma vez"
echo "ok"
