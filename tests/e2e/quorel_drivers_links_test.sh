#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quorel-drivers renews only links that lead to Quorel's own drivers (this tree's, another
# install's or source tree's, or one that has since gone); a user's own link or file of a
# driver's name is left as it is and named on standard error, and the run ends with 1.
set -euo pipefail

: "${QUOREL_SOURCE:?QUOREL_SOURCE must name the source directory}"
name="$(basename "${0%.sh}")"
fail() { echo "FAIL ($name): $*" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorel-drivers.XXXXXX")"
trap 'rm -rf -- "$scratch"' EXIT
: "${QUOREL_BUILD:?QUOREL_BUILD must name the build directory (where the drivers are built)}"
export QUOREL_BUILD
ours=$(readlink -f -- "$QUOREL_BUILD")
mkdir -p "$scratch/mine" "$scratch/other-tree/drivers" "$scratch/lonely/drivers"
printf '#!/bin/sh\nexit 0\n' >"$scratch/mine/DSZ"
for f in DSZ PCKERMIT; do cp -- "$ours/$f" "$scratch/other-tree/drivers/$f"; done
cp -- "$ours/DSZ" "$scratch/lonely/drivers/DSZ" # a drivers/ directory that is not Quorel's
chmod +x "$scratch"/mine/DSZ "$scratch"/other-tree/drivers/* "$scratch"/lonely/drivers/*

# what | how the name is there before | what it must be after (renewed or left)
cases=(
    "nothing there|none|renewed"
    "a link to this tree's driver|link:$ours/DSZ|renewed"
    "a link to another source tree's driver|link:$scratch/other-tree/drivers/DSZ|renewed"
    "a link to an install that has gone|link:/nonexistent/libexec/quorel/DSZ|renewed"
    "a link to the user's own program|link:$scratch/mine/DSZ|left"
    "a link to the user's program in a drivers directory|link:$scratch/lonely/drivers/DSZ|left"
    "a link of the user's that leads nowhere|link:/nonexistent/mydsz|left"
    "the user's own file|file|left"
)
passed=0
for entry in "${cases[@]}"; do
    IFS='|' read -r what before after <<<"$entry"
    work="$scratch/work"
    rm -rf -- "$work"
    mkdir -p "$work"
    case $before in
        none) ;;
        file) printf 'mine\n' >"$work/DSZ" ;;
        link:*) ln -s -- "${before#link:}" "$work/DSZ" ;;
    esac
    held_before=$(readlink -- "$work/DSZ" || true)
    set +e
    "$QUOREL_SOURCE/scripts/quorel-drivers" "$work" >"$scratch/out" 2>"$scratch/err"
    status=$?
    set -e
    [ "$(readlink -- "$work/PCKERMIT")" = "$ours/PCKERMIT" ] || fail "$what: PCKERMIT was not linked"
    if [ "$after" = renewed ]; then
        [ "$status" = 0 ] || fail "$what: status $status: $(cat "$scratch/err")"
        [ "$(readlink -- "$work/DSZ")" = "$ours/DSZ" ] || fail "$what: DSZ leads to \"$(readlink -- "$work/DSZ")\""
        grep -qxF -- "$work/DSZ -> $ours/DSZ" "$scratch/out" || fail "$what: the renewed link is not reported"
    else
        [ "$status" = 1 ] || fail "$what: status $status, expected 1"
        if [ "$before" = file ]; then
            [ ! -L "$work/DSZ" ] && [ "$(cat "$work/DSZ")" = mine ] || fail "$what: the file was changed"
        else
            [ "$(readlink -- "$work/DSZ")" = "$held_before" ] || fail "$what: the link now leads to \"$(readlink -- "$work/DSZ")\""
        fi
        grep -qF -- "$work/DSZ" "$scratch/err" || fail "$what: the name left alone is not reported: $(cat "$scratch/err")"
        grep -qF -- "left as it is" "$scratch/err" || fail "$what: the report does not say it was left: $(cat "$scratch/err")"
    fi
    passed=$((passed + 1))
done
# Run again where it linked both: both links are its own (PCKERMIT leads to DSZ, the one
# program) and are renewed without a word on standard error.
again="$scratch/again"
mkdir -p "$again"
"$QUOREL_SOURCE/scripts/quorel-drivers" "$again" >/dev/null 2>"$scratch/err" || fail "the first run failed: $(cat "$scratch/err")"
"$QUOREL_SOURCE/scripts/quorel-drivers" "$again" >/dev/null 2>"$scratch/err" || fail "a second run refused its own links: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "a second run complained: $(cat "$scratch/err")"
passed=$((passed + 1))
echo "$name: $passed passed, 0 failed"
