#!/usr/bin/env bash
# Pictures of the real program in a real X session (Xvfb, with trayer as the notification
# area), for people to look at: the service window running and stopped, the tray menu and the
# About box. Not a test; nothing it writes is committed.
#
#   scripts/screenshots.sh <folder> [--ini System.ini] [--password-file file]
#
# Defaults: the demo station of ./run.sh (build/System.ini, build/dados/admin.senha).
# Needs the Debian packages xvfb, trayer, xdotool and imagemagick (installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?"Uso: scripts/screenshots.sh <pasta> [--ini System.ini] [--password-file arquivo]"}
shift
ini=build/System.ini
secret=build/dados/admin.senha
while (($#)); do
    case "$1" in
    --ini) ini=$2; shift 2 ;;
    --password-file) secret=$2; shift 2 ;;
    *) echo "Argumento desconhecido: $1" >&2; exit 2 ;;
    esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

missing=()
for p in xvfb trayer xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

display=:$((90 + RANDOM % 9))
export DISPLAY=$display
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
# The notification area at the top right corner: the program's icon is its only one.
trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
icon=(1268 12)

build/quirel --ini "$ini" /U:ADMIN "/F:$secret" /C:. >"$out/quirel.log" 2>&1 &
program=$!
pids+=("$program")
for _ in $(seq 1 100); do grep -q 'Serviço iniciado.' "$out/quirel.log" && break; sleep 0.1; done
# An order, so the list has lines to show.
build/quirel-terminal --ini "$ini" pedido --atendimento 3 --vendedor 1 120:1 "200:2:sem gelo" >/dev/null
for _ in $(seq 1 100); do grep -q 'Pedido: Atendimento 3' "$out/quirel.log" && break; sleep 0.1; done

window() { xdotool search --sync --onlyvisible --name "$1" | head -n1; }
shot() { import -window "$1" "$out/$2"; echo "$out/$2"; }

xdotool mousemove "${icon[@]}" click --repeat 2 --delay 80 1 # double click: opens the window
main=$(window 'Quirel .* - serviço')
sleep 0.5
shot "$main" servico-em-execucao.png
xdotool mousemove 66 34 click 1 # "Parar" on the tool bar
sleep 0.5
shot "$main" servico-parado.png
xdotool mousemove 40 34 click 1 # "Iniciar"
sleep 0.5

xdotool mousemove "${icon[@]}" click 3 # the tray menu
sleep 0.5
shot root menu-da-bandeja.png
xdotool key Up Up Return # "Sobre..."
about=$(window '^Sobre$')
sleep 0.5
shot "$about" sobre.png
xdotool key Return

kill -TERM "$program"
wait "$program" || true
