#!/bin/sh
# Installs the Debian packages the build needs, when they are missing.
set -e
pkgs="qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6sql6-sqlite libgl-dev libssl-dev cmake ninja-build g++"
# The history on a shared server: Qt's PostgreSQL driver; the tests run a
# throw-away server (tools/pg-test-server.sh).
pkgs="$pkgs libqt6sql6-psql postgresql"
# mold links the programs several times faster than GNU ld (the build takes
# the default linker where it is missing: cmake/BuildSpeed.cmake).
pkgs="$pkgs mold"
# The history tests read a PDF back with pdftotext.
pkgs="$pkgs poppler-utils"
# The verification certificate's label draws a QR code with libqrencode; its
# test renders the label (pdftoppm) and reads the code back with zbarimg.
pkgs="$pkgs libqrencode-dev zbar-tools"
# The Debian package and its test (tools/package-test.sh): dpkg-shlibdeps,
# lintian, file, and rsvg-convert for the PNG icons.
pkgs="$pkgs dpkg-dev lintian file librsvg2-bin"
missing=""
for p in $pkgs; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
