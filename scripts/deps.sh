#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; skips what is there.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libasio-dev nlohmann-json3-dev libfmt-dev libgtest-dev libgmock-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libssl-dev libargon2-dev
  libsqlite3-dev libssh-dev libcurl4-openssl-dev libldns-dev libmaxminddb-dev
  libsnmp-dev libpcap-dev libnl-3-dev libnl-route-3-dev libnl-genl-3-dev
  iputils-ping traceroute iproute2 nftables socat procps psmisc
  xvfb xauth dbus-x11 chromium nodejs npm
  openssh-server openssh-client snmpd snmp tftp-hpa tftpd-hpa curl bsdutils
  dnsmasq-base avahi-daemon lldpd coturn nsd openssl
  python3 python3-argon2 python3-cryptography libcap2-bin
  libmaxmind-db-writer-perl net-tools dbus-daemon
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs/npm may come from elsewhere on some machines
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
clean=(); for p in "${missing[@]}"; do [ -n "$p" ] && clean+=("$p"); done
if [ ${#clean[@]} -gt 0 ]; then
  echo "Installing: ${clean[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  # services must not start during install (test suites start their own peers)
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  $SUDO apt-get install -y -q --no-install-recommends "${clean[@]}"
  $SUDO rm -f /usr/sbin/policy-rc.d
fi
