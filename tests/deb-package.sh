#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT

# Makes the Debian package and checks it as a system that installs it would see it: lintian's
# verdict, its version and dependencies, its files unpacked into a throw-away root, and that
# the unpacked program opens its window, which the desktop entry then finds by its class,
# without an icon of its own.
# usage: deb-package.sh CPACK BUILD-DIR APP-ID VERSION
set -euo pipefail
cpack=$1 build=$2 id=$3 version=$4

work=$(mktemp -d)
started=()
lock=
finish() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
    [ -z "$lock" ] || rm -f "$lock"
}
trap finish EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Polls a condition ten times a second for at most thirty seconds: long enough for a loaded machine.
await() {
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
packages=("$work"/*.deb)
[ ${#packages[@]} -eq 1 ] || fail "cpack made ${#packages[@]} packages"
deb=${packages[0]}

# Judged as Debian judges a package: any error or warning fails. Info and pedantic tags are
# printed as advice.
if ! lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1; then
    fail "lintian: $(cat "$work/lintian.log")"
fi

[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb --field "$deb" Version)"
# The package names in a relationship field, one a line: every alternative's, without its
# version, architecture or restriction.
names() {
    sed -E 's/\([^)]*\)|\[[^]]*\]|<[^>]*>//g; s/[,|]/\n/g' <<<"$1" |
        sed -E 's/[[:space:]]//g; s/:[[:alnum:]-]+$//' | grep -v '^$' || true
}
# A name given twice is one that two parts of the build each thought theirs to give.
for field in Pre-Depends Depends Recommends Suggests Enhances Breaks Conflicts Replaces Provides; do
    value=$(dpkg-deb --field "$deb" "$field")
    twice=$(names "$value" | sort | uniq -d)
    [ -z "$twice" ] || fail "$field names $(paste -sd ' ' <<<"$twice") more than once: $value"
done
depends=$(dpkg-deb --field "$deb" Depends)
# Debian 13 renamed the libraries whose interface took a 64-bit time_t: libqt6core6t64.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libxcb1 libxcb-randr0 libwayland-client0 \
    fonts-liberation; do
    names "$depends" | grep -qxF -e "$package" -e "${package}t64" || fail "Depends lacks $package: $depends"
done
# The swatch's text box calls Qt's private API, which holds only for the Qt it was built with:
# the package must ask for exactly the private interface that this machine's Qt provides.
abi=$(dpkg-query --show --showformat '${Provides}\n' 'libqt6core6*' | grep -oE 'qt6-base[a-z-]*-abi \(= [^)]*\)')
[ -n "$abi" ] || fail "libqt6core6 provides no private interface of its version here"
tr ',' '\n' <<<"$depends" | sed -E 's/^ +//' | grep -qxF "$abi" || fail "Depends lacks $abi: $depends"
# Met here, where the program runs: a name that no package of this release provides would make
# the package impossible to install.
dpkg-checkbuilddeps -d "$depends" /dev/null >"$work/depends.log" 2>&1 ||
    fail "Depends are not met here: $(cat "$work/depends.log")"

root=$work/root
dpkg-deb --extract "$deb" "$root"
entry=$root/usr/share/applications/$id.desktop
[ -s "$entry" ] || fail "no desktop entry /usr/share/applications/$id.desktop"
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
[ -s "$metainfo" ] || fail "no metainfo /usr/share/metainfo/$id.metainfo.xml"
grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no MIT licence"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
key() { sed -n "s/^$1=//p" "$entry"; }
program=$root/usr/bin/$(key Exec)
[ -x "$program" ] || fail "the entry's Exec is not in /usr/bin: $(key Exec)"
[ "$(key Icon)" = "$id" ] || fail "the entry's icon is $(key Icon)"
doc=$root/usr/share/doc/$(dpkg-deb --field "$deb" Package)
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no Expat (MIT) licence"
zgrep -q "($version)" "$doc/changelog.gz" || fail "the changelog has no entry for $version"
zgrep -q '^\.SH NAME' "$root/usr/share/man/man1/$(key Exec).1.gz" || fail "no manual page $(key Exec)(1)"
for size in 16x16 32x32 48x48; do
    [ -s "$root/usr/share/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon"
done

# A private X server on a display number taken with its lock file, made at once (noclobber), as
# an X server takes one: Xvfb -displayfd makes none, and another server that finds none (KWin's
# Xwayland, in the end-to-end tests) removes the number's socket. Xvfb refuses a number whose
# abstract socket another run holds (a chroot's, whose lock files are in a /tmp of its own); then
# the next is tried. -displayfd says the number once it takes clients.
for number in $(seq 0 999); do
    [ -e "/tmp/.X11-unix/X$number" ] && continue
    (set -C && printf '%10d\n' $$ >"/tmp/.X$number-lock") 2>/dev/null || continue
    lock=/tmp/.X$number-lock
    Xvfb ":$number" -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    started+=("$xvfb")
    serving() { grep -q . "$work/display" || ! kill -0 "$xvfb" 2>/dev/null; }
    await serving
    grep -q . "$work/display" && break
    rm -f "$lock"
    lock=
done
[ -n "$lock" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR=$work/runtime
# As installed: its icons are in the theme that the desktop looks in.
export XDG_DATA_DIRS=$root/usr/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$program" 2>"$work/program.log" &
pid=$!
started+=("$pid")
window() {
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended at start: $(cat "$work/program.log")"
    xwininfo -name "Color Configure" >/dev/null 2>&1
}
await window || fail "the installed program opened no window"
wm_class=$(xprop -name "Color Configure" WM_CLASS)
[[ $wm_class == *", \"$(key StartupWMClass)\"" ]] || fail "the entry's StartupWMClass does not match $wm_class"
# The desktop shows the entry's icon; the window itself has none.
xprop -name "Color Configure" _NET_WM_ICON | grep -q 'not found' || fail "the window has an icon of its own"
echo "$(basename "$deb") passes lintian and holds the program, its entry, icons, metainfo, copyright,"
echo "changelog and manual page; the program opens its window. lintian said:"
cat "$work/lintian.log"
