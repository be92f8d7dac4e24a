#!/usr/bin/env bash
# Makes a running CUPS scheduler available to the tests: installs the packages when they are
# missing and starts cupsd when it is not running (no init system is assumed). Run as root.
set -euo pipefail

packages=(cups cups-client cups-bsd)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Faltam os pacotes ${missing[*]}; execute este script como root." >&2
    exit 1
  fi
  echo "Instalando pacotes: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if LC_ALL=C lpstat -r 2>/dev/null | grep -q 'is running'; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "O cupsd não está em execução; execute este script como root." >&2
  exit 1
fi

mkdir -p /run/cups
# cupsd tells the process that started it that it is ready with SIGUSR1, which would end
# this script: it runs in a session of its own, and the signal is caught meanwhile.
trap ':' USR1
setsid -f /usr/sbin/cupsd -f -C /etc/cups/cupsd.conf </dev/null >/dev/null 2>&1

for _ in $(seq 1 50); do
  if LC_ALL=C lpstat -r 2>/dev/null | grep -q 'is running'; then
    exit 0
  fi
  sleep 0.2
done
echo "O cupsd não respondeu depois de iniciado." >&2
exit 1
