#!/bin/sh
# Builds the Debian package in its own build directory the way the README
# says (cmake --build ... --target package) and checks it: the control fields
# and the files it holds (dpkg-deb), lintian without errors, and the programs
# started from a throw-away root the package was unpacked into (dpkg -x).
#
#   sh tools/package-test.sh          # TXSETUP_JOBS=4 to limit the build
set -e
cd "$(dirname "$0")/.."
sh tools/deps.sh

build=build-package
jobs=${TXSETUP_JOBS:+-j$TXSETUP_JOBS}
started=$(date +%s)

fail() {
    echo "package-test: FAIL: $*" >&2
    exit 1
}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
rm -f "$build"/txsetup_*.deb
# shellcheck disable=SC2086 # $jobs is empty or one word
cmake --build "$build" $jobs --target package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
deb=$(ls "$build"/txsetup_"$version"_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no txsetup_${version}_*.deb in $build"
echo "package-test: $deb"

# Control fields; the dependencies come from dpkg-shlibdeps.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = txsetup ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
case "$(field Depends)" in
*libqt6core6*libqt6serialport6*) ;;
*) fail "Depends lacks the Qt libraries: '$(field Depends)'" ;;
esac
[ -n "$(field Maintainer)" ] && [ -n "$(field Section)" ] || fail "Maintainer or Section missing"

# Contents: every program that was built, the desktop entry, the icons, the
# Debian documentation files.
contents=$(dpkg-deb --contents "$deb" | awk '{ print $NF }')
expect() {
    printf '%s\n' "$contents" | grep -qx "\./$1" || fail "the package lacks /$1"
}
built() { [ -n "$(find "$build" -name "$1" -type f -perm -u+x 2>/dev/null)" ]; }
expect usr/bin/txsetup
for program in relauncher txsim txsetup-cli; do
    if built "$program"; then expect "usr/bin/$program"; fi
done
expect usr/share/man/man1/txsetup.1.gz
if built txsim; then expect usr/share/man/man1/txsim.1.gz; fi
if built txsetup-cli; then expect usr/share/man/man1/txsetup-cli.1.gz; fi
expect usr/share/applications/txsetup.desktop
expect usr/share/icons/hicolor/scalable/apps/txsetup.svg
for size in 16 32 48 256; do expect "usr/share/icons/hicolor/${size}x${size}/apps/txsetup.png"; done
expect usr/share/doc/txsetup/copyright
expect usr/share/doc/txsetup/changelog.gz

# Well formed as Debian sees it: lintian's errors fail, warnings are shown.
lintian --fail-on error "$deb" || fail "lintian reports errors"

# Unpacked into a throw-away root, the programs start from there.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
desktop="$root/usr/share/applications/txsetup.desktop"
grep -qx 'Name=740 Series Setup Software' "$desktop" || fail "desktop entry: Name"
grep -qx 'Categories=Utility;Engineering;' "$desktop" || fail "desktop entry: Categories"
grep -qx 'Exec=txsetup' "$desktop" || fail "desktop entry: Exec"
if [ -x "$root/usr/bin/txsetup-cli" ]; then
    out=$("$root/usr/bin/txsetup-cli" --version) || fail "txsetup-cli --version failed"
    echo "package-test: installed txsetup-cli --version: $out"
    case "$out" in *"$version"*) ;; *) fail "txsetup-cli --version does not say $version" ;; esac
elif [ -x "$root/usr/bin/txsim" ]; then
    echo "package-test: no txsetup-cli in this package; starting the installed txsim --help instead"
    "$root/usr/bin/txsim" --help >/dev/null || fail "txsim --help failed"
else
    fail "neither txsetup-cli nor txsim in the package to start"
fi
echo "package-test: passed in $(($(date +%s) - started)) s"
