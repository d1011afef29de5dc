#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Color Configure developers
# SPDX-License-Identifier: MIT
# Checks the files git tracks in the source tree: "shell" runs shellcheck over every shell
# script, known by its first line; "format" has clang-format check every C++ file against
# .clang-format and fails on the first that it would change.
# usage: lint.sh shell|format SOURCE-DIR
set -euo pipefail
check=$1
cd "$2"

# The tree may belong to another user than the one who tests it (a CI checkout).
tracked() { git -c safe.directory="$PWD" ls-files -z -- "$@"; }

case $check in
shell)
    scripts=()
    while IFS= read -r -d '' file; do
        if head -n 1 "$file" | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh\b'; then
            scripts+=("$file")
        fi
    done < <(tracked)
    [ ${#scripts[@]} -gt 0 ] || { echo "no shell scripts tracked" >&2; exit 1; }
    shellcheck "${scripts[@]}"
    echo "shellcheck finds nothing in ${#scripts[@]} scripts"
    ;;
format)
    sources=()
    while IFS= read -r -d '' file; do
        sources+=("$file")
    done < <(tracked '*.cpp' '*.h')
    [ ${#sources[@]} -gt 0 ] || { echo "no C++ files tracked" >&2; exit 1; }
    clang-format --dry-run -Werror "${sources[@]}"
    echo "clang-format leaves all ${#sources[@]} C++ files as they are"
    ;;
*)
    echo "usage: lint.sh shell|format SOURCE-DIR" >&2
    exit 2
    ;;
esac
