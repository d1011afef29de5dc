#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT

# Run by ctest in the environment it gives every test: a home folder of the test's own, empty,
# no display of the user's, and what the test sets itself (here TMPDIR and LC_ALL) as it set it.
# usage: environment.sh HOME TMPDIR LC_ALL
set -uo pipefail
failed=0
check() {
    if [[ $2 != "$3" ]]; then
        echo "FAIL: $1 is '$2', expected '$3'"
        failed=1
    fi
}
check HOME "$HOME" "$1"
check "files in HOME" "$(ls -A "$HOME" 2>&1)" ""
check TMPDIR "${TMPDIR-<unset>}" "$2"
check LC_ALL "${LC_ALL-<unset>}" "$3"
check DISPLAY "${DISPLAY-<unset>}" "<unset>"
check LANG "${LANG-<unset>}" C.UTF-8
exit "$failed"
