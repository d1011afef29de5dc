#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT

# The Wine prefix that the Windows tests run in, made once per test run:
#   wineprefix.sh create DIR   makes a fresh prefix in DIR (10 to 25 seconds)
#   wineprefix.sh end DIR      ends every Wine process of that prefix and waits for them
set -eu
export WINEPREFIX="$2" WINEDEBUG=-all
# Nothing of Wine's shows on the desktop the tests are started from, and Wine writes no menu
# entries into the home folder.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
case $1 in
create)
    rm -rf "$WINEPREFIX"
    # No Mono and no Gecko: nothing here needs them, and their installers would ask to download.
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mscoree,mshtml=" wineboot --init
    wineserver -w
    # Debian keeps Wine's own fonts where Wine does not look for them; without them "MS Sans
    # Serif" would silently be drawn in another face.
    ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    # Colours as a user sets them in the Control Panel, apart from black and from each other:
    # by Wine's defaults the swatch's system colour 8 is black, as is the mix of 0, 0, 0 and the
    # window's background, so that a check could not tell them apart.
    wine reg add 'HKCU\Control Panel\Colors' /v WindowText /t REG_SZ /d '48 96 144' /f >/dev/null
    wine reg add 'HKCU\Control Panel\Colors' /v ButtonText /t REG_SZ /d '240 224 160' /f >/dev/null
    wineserver -w
    ;;
end)
    wineserver -k || true
    wineserver -w
    ;;
*)
    echo "usage: $0 create|end DIR" >&2
    exit 2
    ;;
esac
