#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/add-spdx.sh [--check] [DIR]: puts "SPDX-License-Identifier: MIT" into the first
# comment of every source file of the tree at DIR (default: this project), as the first line
# of a C++ file ("// ..."), of a CMake file or a Makefile ("# ..."), and right after the "#!"
# line (and a Python coding line) of a script. A file that already names its licence in its
# first lines is left as it is, so running it again changes nothing.
# --check changes nothing: it lists the files without the line and fails when there is one.
# The files are those git tracks (every file outside .git when DIR is not a git tree);
# debian/ (debian/copyright covers it), documents and test data are not source files.
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then
    check=1
    shift
fi
root=${1:-$(dirname -- "$0")/..}

tag="SPDX-License-Identifier: MIT"

list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z
    else
        find . -path ./.git -prune -o -type f -printf '%P\0'
    fi
}

# The comment style of FILE: cpp, hash (a comment of its own on line 1), script (after the
# "#!" line), or nothing for a file that is not a source file.
style_of() {
    local file=$1 first
    case $file in
        debian/* | fuzz/corpus/* | */fuzz/corpus/*) return 0 ;;
        *.cpp | *.cc | *.h | *.hpp) echo cpp; return 0 ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | Makefile | */Makefile | *.mk) echo hash; return 0 ;;
    esac
    IFS= read -r first <"$file" 2>/dev/null || first=""
    case $first in
        '#!'*) echo script ;;
        *)
            case $file in
                *.sh | *.bash | *.py) echo hash ;;
            esac
            ;;
    esac
}

has_tag() {
    head -n 5 -- "$1" | grep -Eq '^(//|#|/\*) *SPDX-License-Identifier:'
}

# Writes FILE anew with the line in place; the file keeps its inode and mode.
add_tag() {
    local file=$1 style=$2 scratch
    scratch=$(mktemp)
    case $style in
        cpp) { printf '// %s\n' "$tag"; cat -- "$file"; } >"$scratch" ;;
        hash) { printf '# %s\n' "$tag"; cat -- "$file"; } >"$scratch" ;;
        script)
            awk -v line="# $tag" '
                NR == 1 { print; next }
                NR == 2 && !done && $0 ~ /^#.*coding[:=]/ { print; print line; done = 1; next }
                !done { print line; done = 1 }
                { print }
                END { if (!done) print line }
            ' "$file" >"$scratch"
            ;;
    esac
    cat -- "$scratch" >"$file"
    rm -f -- "$scratch"
}

# The whole run is one function, read before it starts: the script may rewrite itself.
main() {
    cd -- "$root"
    local missing=0 file style
    while IFS= read -r -d '' file; do
        [ -f "$file" ] && [ ! -L "$file" ] || continue
        style=$(style_of "$file")
        [ -n "$style" ] || continue
        has_tag "$file" && continue
        if [ "$check" -eq 1 ]; then
            echo "$file"
            missing=1
        else
            add_tag "$file" "$style"
            echo "added: $file"
        fi
    done < <(list_files)
    return "$missing"
}

main "$@"; exit $?
