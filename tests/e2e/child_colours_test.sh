#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A child program that has the terminal writes in the screen's colours: the command
# interpreter's output after "Shell to system" shows in the normal attribute (bright white on
# blue; bright on a monochrome display), as on the PC where console output takes the attribute
# of the cells it writes over, not in the terminal's own grey on black. (A protocol driver does
# not get the terminal at all: Quorel draws its transfer window.)
source "$(dirname "$0")/lib.sh"

e2e_setup
mkdir -p "$E2E_DIR/c/UP" "$E2E_DIR/c/DOWN"
e2e_write_config i 'C:\UP' 'C:\DOWN'

# The look of the pane's first cell of TEXT, as "fg BG bold" from the SGR sequences of the
# capture before it (39 and 49 are the terminal's own colours).
look_of() {
    local screen before sequence params p fg=39 bg=49 bold=0
    screen="$(tmux -L "$E2E_SOCKET" capture-pane -e -p -t e2e)"
    [[ "$screen" == *"$1"* ]] || e2e_fail "the pane does not show \"$1\""
    before="${screen%%"$1"*}"
    while read -r sequence; do
        params="${sequence#$'\e['}"
        params="${params%m}"
        IFS=';' read -ra p <<< "${params:-0}"
        for p in "${p[@]}"; do
            case "$p" in
            0) fg=39 bg=49 bold=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            3[0-79] | 9[0-7]) fg="$p" ;;
            4[0-79]) bg="$p" ;;
            esac
        done
    done < <(grep -o $'\e\\[[0-9;]*m' <<< "$before")
    echo "$fg $bg $bold"
}

# Shell to system: the command interpreter prints "SHELL running", in LOOK, until it is let go.
child_writes_in() {
    local look="$1" seen
    shift
    rm -f "$E2E_DIR/shell.go"
    cat > "$E2E_DIR/shell" <<SHELL
#!/usr/bin/env bash
echo "SHELL running"
for _ in \$(seq 200); do [ -e $(printf %q "$E2E_DIR/shell.go") ] && break; sleep 0.1; done
SHELL
    chmod +x "$E2E_DIR/shell"
    e2e_start -e "COMSPEC=$E2E_DIR/shell" "$@" -- x
    e2e_wait_for "Shell to system"
    e2e_keys S
    e2e_wait_for "SHELL running"
    seen="$(look_of "SHELL running")"
    [ "$seen" = "$look" ] || e2e_fail "the child's text is drawn as \"$seen\", expected \"$look\" ($*)"
    touch "$E2E_DIR/shell.go"
    e2e_wait_for "Shell to system"
    e2e_keys E
    e2e_expect_status 0
    e2e_expect_terminal_restored
}

child_writes_in "97 44 0"                 # bright white on blue
child_writes_in "39 49 1" -e NO_COLOR=1   # bright, in the terminal's colours

echo "PASS: $E2E_TEST_NAME"
