#!/usr/bin/env bash
# Installs the built program on this station as a system service (run as root, after
# ./scripts/build.sh):
#
#   scripts/install-service.sh [--root DIR] [--user NAME] [--build DIR] [--desktop] [--no-start]
#
# Lays down, below DIR (default /; the paths written into the files include it):
#   opt/quirel/                    the program, its tools, the SQLite extension and the
#                                  structure of this version (estruturas.sinc)
#   etc/quirel/System.ini          the station's settings (kept when present)
#   etc/quirel/admin.senha         ADMIN's generated password (owner-only; kept when present)
#   var/lib/quirel/                the work folder: database and log (owner-only)
#   etc/systemd/system/quirel.service
#   etc/xdg/autostart/quirel.desktop   with --desktop (below)
# and creates the service's user NAME (default quirel) when it does not exist. On the real
# root it then enables and starts the service, unless --no-start.
#
# --desktop is for a station where someone works in a desktop session and wants the tray
# icon instead of a service: the program starts with that session, as its user (give it
# with --user: it owns the database and the password file), and the service is not enabled.
set -euo pipefail

root=/
user=quirel
build=$(cd "$(dirname "$0")/.." && pwd)/build
desktop=0
start=1
while (($#)); do
    case "$1" in
    --root) root=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --desktop) desktop=1; shift ;;
    --no-start) start=0; shift ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Argumento desconhecido: $1" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    echo "Execute como root." >&2
    exit 1
fi
for f in quirel quirel-setup quirel-terminal quirel-estruturas estruturas.sinc libquirel_sqlite.so; do
    if [ ! -f "$build/$f" ]; then
        echo "Não encontrei $build/$f: compile antes com ./scripts/build.sh." >&2
        exit 1
    fi
done

root=$(mkdir -p "$root" && cd "$root" && pwd)
prefix=${root%/}
bin=$prefix/opt/quirel
etc=$prefix/etc/quirel
data=$prefix/var/lib/quirel
ini=$etc/System.ini
secret=$etc/admin.senha

if ! id -u "$user" >/dev/null 2>&1; then
    if [ "$root" != / ]; then
        echo "O usuário $user não existe (com --root, use um usuário existente: --user)." >&2
        exit 1
    fi
    useradd --system --home-dir /var/lib/quirel --no-create-home --shell /usr/sbin/nologin \
        --user-group "$user"
    # Printers on a device file (/dev/usb/lp0) belong to the group lp.
    getent group lp >/dev/null && usermod -a -G lp "$user"
    echo "Usuário do serviço criado: $user."
fi
group=$(id -gn "$user")

install -d -m 0755 "$bin" "$etc"
install -d -m 0700 -o "$user" -g "$group" "$data"
install -m 0755 "$build/quirel" "$build/quirel-setup" "$build/quirel-terminal" \
    "$build/quirel-estruturas" "$bin/"
install -m 0644 "$build/libquirel_sqlite.so" "$build/estruturas.sinc" "$bin/"

if [ ! -f "$ini" ]; then
    cat >"$ini" <<INI
[AppInfo]
NetFileDir=$data/

[ADOConnection]
ConnectionString=Provider=SQLite;Data Source=$data/quirel.db
INI
    chmod 0644 "$ini"
    echo "Criado $ini."
fi
if [ ! -f "$secret" ]; then
    (umask 077 && head -c 18 /dev/urandom | base64 >"$secret")
    echo "Senha do ADMIN gerada em $secret (legível só pelo dono)."
fi
chown "$user:$group" "$secret"
chmod 0600 "$secret"

# The database and its first administrator, created by the service's own user.
(umask 077 && runuser -u "$user" -- "$bin/quirel-setup" --ini "$ini" --admin-password-file "$secret")
# A database of an older version is brought up to this version's structure (a verified
# backup is taken first); on a new or current one this changes nothing.
(umask 077 && runuser -u "$user" -- "$bin/quirel-estruturas" --sincronizar "$bin/estruturas.sinc" \
    --ini "$ini" /U:ADMIN "/F:$secret" >/dev/null)

unit=$prefix/etc/systemd/system/quirel.service
install -d -m 0755 "$(dirname "$unit")"
cat >"$unit" <<UNIT
[Unit]
Description=Quirel: importação dos pedidos dos terminais de mão
Documentation=file://$bin/README.md
After=network-online.target cups.service
Wants=network-online.target
StartLimitIntervalSec=300
StartLimitBurst=20

[Service]
Type=simple
User=$user
Group=$group
ExecStart=$bin/quirel --headless --ini $ini /U:ADMIN /F:$secret /C:.
# SIGTERM ends the service cleanly (its session row is closed); a crash or a kill -9
# starts it again after a few seconds.
KillSignal=SIGTERM
TimeoutStopSec=20
Restart=on-failure
RestartSec=5
UMask=0077
NoNewPrivileges=yes
ProtectSystem=full
ProtectHome=read-only
ReadWritePaths=$data

[Install]
WantedBy=multi-user.target
UNIT
chmod 0644 "$unit"
install -m 0644 "$(dirname "$0")/../README.md" "$bin/README.md"
echo "Criado $unit."

if ((desktop)); then
    autostart=$prefix/etc/xdg/autostart/quirel.desktop
    install -d -m 0755 "$(dirname "$autostart")"
    cat >"$autostart" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Quirel
Comment=Importação dos pedidos dos terminais de mão, na área de notificação
Exec=$bin/quirel --ini $ini /U:ADMIN /F:$secret /C:.
Terminal=false
X-GNOME-Autostart-enabled=true
DESKTOP
    chmod 0644 "$autostart"
    echo "Criado $autostart: o Quirel abre na área de notificação quando $user entra na sessão gráfica."
fi

if [ "$root" = / ] && ((start)) && ((!desktop)) && [ -d /run/systemd/system ]; then
    systemctl daemon-reload
    systemctl enable --now quirel.service
    echo "Serviço quirel habilitado e iniciado: journalctl -u quirel -f mostra o registro."
fi
