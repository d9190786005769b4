#!/usr/bin/env bash
# Installs what building, running and testing need on a Debian 12 machine. Does nothing when all
# of it is there already.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
    qt6-base-dev qt6-translations-l10n qt6-qpa-plugins libgl-dev
    libfbclient2 firebird3.0-server-core firebird3.0-server firebird-dev firebird3.0-utils
    libzint-dev
    googletest libgtest-dev libbenchmark-dev
    fonts-liberation2 adwaita-icon-theme
    zxing-cpp-tools zbar-tools poppler-utils hyperfine xvfb
    python3 clang-format locales
    cups libcups2-dev
    pandoc unrtf
    libwmf-dev qt6-svg-dev libsodium-dev
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Slovenian settings for the tests that run under LANG=sl_SI.UTF-8 (the program itself needs none:
# without a locale of the machine it takes Slovenian number and date formats on its own).
if ! locale -a 2>/dev/null | grep -qix 'sl_SI\.utf-\?8'; then
    echo "Generating the locale sl_SI.UTF-8"
    if grep -q '^# *sl_SI\.UTF-8 UTF-8' /etc/locale.gen; then
        $sudo sed -i 's/^# *\(sl_SI\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^sl_SI\.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'sl_SI.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen
fi
