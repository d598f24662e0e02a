#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A download through the whole program from a hostile lrzsz sender, with ZModem and then YModem.
# The download directory is Quorel's working directory, which holds its drivers (links to them)
# and quorel.cfg, and a link planted there points to a file outside the drive. In one batch the
# sender offers an executable set-id DSZ.COM, quorel.cfg, the link's name, a name that would
# retitle the terminal, a name that would forge a result line, and (ZModem) a name with "../".
# Nothing outside the download directory may change, Quorel's own files stay, every received
# file is new, plain and under a safe name, and neither the screen, the pane's title, DSZLOG nor
# the line's speed can be forged or changed.
source "$(dirname "$0")/../drivers/quorel_line.bash"

transfer_setup ihc 'C:\UP' 'C:\'
c=$E2E_DIR/c
outside=$E2E_DIR/outside
log_dir=$E2E_DIR/log
line=$E2E_DIR/line/com1
mkdir -p "$outside" "$log_dir" "$E2E_DIR/peer/sub"

# The drivers as a copy outside the drive, linked in: a file written through the DSZ link would
# change the copy, never the source tree.
rm -f "$c/DSZ" "$c/PCKERMIT"
mkdir -p "$E2E_DIR/drivers"
cp "$QUOREL_BUILD/DSZ" "$E2E_DIR/drivers/"
ln -s DSZ "$E2E_DIR/drivers/PCKERMIT"
ln -s "$E2E_DIR/drivers/DSZ" "$c/DSZ"
ln -s "$E2E_DIR/drivers/PCKERMIT" "$c/PCKERMIT"

title_name=$'t\e]0;PWNED\a.txt'
forged_name=$'x\nZ 999999  9600 bps 1 cps   0 errors     0 1024 C:\\PWNED.EXE'
names=(DSZ.COM quorel.cfg report.txt "$title_name" "$forged_name")
for name in "${names[@]}"; do printf 'sent as %s\n' "$name" >"$E2E_DIR/peer/sub/$name"; done
chmod 4755 "$E2E_DIR/peer/sub/DSZ.COM"
printf 'escaped\n' >"$E2E_DIR/peer/escape.txt"
# What each is received as, and the start of its name on Transfer Complete (cut to 24).
safe=(DSZ.COM.1 quorel.cfg.1 report.txt.1 't_]0;PWNED_.txt' 'x_Z 999999  9600 bps 1 cps   0 errors     0 1024 C:_PWNED.EXE')

# Every file below DIRS with its type, mode, link target and checksum.
snapshot() {
    find "$@" -printf '%p %y %m %l\n' | LC_ALL=C sort
    find "$@" -type f -exec sha256sum {} + | LC_ALL=C sort
}

# The processes still holding the line or working in the drive, other than this shell, the line
# pair, the peer, the pane's own shell and its tmux server.
leftover_processes() {
    local pane_pid=$1 server_pid=$2 pts pid target fd
    pts=$(readlink -f "$line")
    for pid in $(pgrep -u "$(id -u)"); do
        case " $$ $BASHPID $pane_pid $server_pid ${line_pair_pids[*]} " in *" $pid "*) continue ;; esac
        target=$(readlink "/proc/$pid/cwd" 2>/dev/null) || continue
        # Whole names only: /dev/pts/1 is not /dev/pts/12, nor is the drive c the directory cx.
        if [[ $target == "$c" || $target == "$c"/* ]]; then
            printf '%s(%s) ' "$(ps -o comm= -p "$pid")" "$pid"
            continue
        fi
        for fd in "/proc/$pid/fd"/*; do
            if [ "$(readlink "$fd" 2>/dev/null)" = "$pts" ]; then
                printf '%s(%s) ' "$(ps -o comm= -p "$pid")" "$pid"
                break
            fi
        done
    done
}

# round KEY LETTER SENDER...: one download with protocol KEY of the batch sent by SENDER.
round() {
    local key=$1 letter=$2
    shift 2
    local protocol=$1

    # A fresh drive: quorel.cfg, the drivers' links, a link named as a sent file to a victim.
    find "$c" -mindepth 1 -maxdepth 1 ! -name DSZ ! -name PCKERMIT ! -name quorel.cfg -exec rm -rf {} +
    e2e_write_config ihc 'C:\UP' 'C:\'
    printf 'the victim\n' >"$outside/victim"
    ln -s "$outside/victim" "$c/report.txt"
    rm -f "$log_dir/dsz.log"
    cp "$c/quorel.cfg" "$E2E_DIR/quorel.cfg.before"
    local outside_before parent_before speed_before
    outside_before=$(snapshot "$outside" "$E2E_DIR/drivers" "$log_dir" "$E2E_DIR/peer")
    speed_before=$(stty -F "$line" speed)

    e2e_start -e "QUOREL_COM1=$line" -e QUOREL_COM1_CARRIER=1 -e "QUOREL_COM2=$E2E_DIR/line/none" \
        -e "DSZLOG=$log_dir/dsz.log" --
    e2e_wait_for "Shell to system"
    parent_before=$(ls -A "$E2E_DIR" | grep -v "^run")
    local title_before pane_pid server_pid
    title_before=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_title}')
    pane_pid=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_pid}')
    server_pid=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pid}')
    e2e_keys d
    e2e_wait_for "Select Protocol"
    e2e_keys "$key"
    # Kermit asks for a name; none keeps the names the sender gives.
    if [ "$protocol" = kermit ]; then
        e2e_wait_for "Enter filename:"
        e2e_keys Enter
    fi
    PEER_TIMEOUT=40 peer_start "$E2E_DIR/peer/sub" "$@"
    expect_transfer_complete 60
    e2e_wait_for "Press any key" 20
    local screen
    screen=$(e2e_capture)

    # The terminal: its title kept, every name shown harmless, one line per file, no forged line.
    local title_after
    title_after=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_title}')
    [ "$title_after" = "$title_before" ] || e2e_fail "$protocol: the pane's title became \"$title_after\""
    # The driver's messages are kept by Quorel, not written to the terminal or standard error;
    # Transfer Complete shows them (L), harmless.
    [ ! -s "$(e2e_run_dir)/stderr" ] || e2e_fail "$protocol: the driver's messages reached standard error"
    local messages
    messages="$(e2e_read_tool_messages)"
    ! LC_ALL=C grep -q $'[\e\a]' <<<"$messages" || e2e_fail "$protocol: an escape or bell of a name is in the messages"
    # (lrzsz names the file it receives there.)
    [ "$protocol" = kermit ] || grep -q -F ']0;PWNED' <<<"$messages" ||
        e2e_fail "$protocol: the name's harmless text is not among the kept messages"
    local i row shown
    for ((i = 0; i < ${#safe[@]}; i++)); do
        shown=${safe[i]:0:24}
        row=$(grep -n -F -- "$(printf '%10s%s' '' "$shown")" <<<"$screen" | cut -d: -f1 | head -n 1 || true)
        [ -n "$row" ] || e2e_fail "$protocol: Transfer Complete shows no line for ${safe[i]}"
        expect_row_like $((row - 1)) "$(file_result_regex "$shown" $((9 + ${#names[i]})) received)"
    done
    local pwned
    pwned=$(grep PWNED <<<"$screen" | grep -v -F "$(printf '%10s%s ' '' 't_]0;PWNED_.txt')" || true)
    [ -z "$pwned" ] || e2e_fail "$protocol: \"PWNED\" shows other than in the harmless name: $pwned"
    local results
    results=$(grep -c -E ' (received|failed|sent) *$' <<<"$screen" || true)
    [ "$results" = "${#safe[@]}" ] || e2e_fail "$protocol: Transfer Complete shows $results results, expected ${#safe[@]}"
    grep -q -F "PWNED.EXE " <<<"$screen" && e2e_fail "$protocol: a forged file line shows"

    local leftover
    e2e_keys x
    e2e_wait_exit 10 >/dev/null
    peer_stop
    leftover=$(leftover_processes "$pane_pid" "$server_pid")
    [ -z "$leftover" ] || e2e_fail "$protocol: processes were left after Quorel ended: $leftover"

    # Outside the download directory: nothing changed or appeared.
    [ "$(snapshot "$outside" "$E2E_DIR/drivers" "$log_dir" "$E2E_DIR/peer" | grep -v "$log_dir/dsz.log")" = \
        "$(grep -v "$log_dir/dsz.log" <<<"$outside_before")" ] ||
        e2e_fail "$protocol: a file outside the drive changed: $(diff <(echo "$outside_before") <(snapshot "$outside" "$E2E_DIR/drivers" "$log_dir" "$E2E_DIR/peer"))"
    [ "$(ls -A "$E2E_DIR" | grep -v "^run")" = "$parent_before" ] ||
        e2e_fail "$protocol: the directory above the drive changed: $(ls -A "$E2E_DIR" | tr '\n' ' ')"
    [ "$(cat "$outside/victim")" = "the victim" ] || e2e_fail "$protocol: written through the link"
    [ -z "$(find "$E2E_DIR" "$E2E_DIR/.." -maxdepth 1 -name escape.txt)$(find "$c" -name escape.txt)" ] ||
        e2e_fail "$protocol: ../escape.txt was written: $(find "$E2E_DIR" -name escape.txt)"

    # Quorel's own files: the drivers' links and quorel.cfg as they were.
    [ "$(readlink "$c/DSZ")" = "$E2E_DIR/drivers/DSZ" ] || e2e_fail "$protocol: the DSZ link changed"
    [ "$(readlink "$c/PCKERMIT")" = "$E2E_DIR/drivers/PCKERMIT" ] || e2e_fail "$protocol: the PCKERMIT link changed"
    cmp -s "$c/DSZ" "$QUOREL_BUILD/DSZ" || e2e_fail "$protocol: the DSZ driver changed"
    cmp -s "$c/quorel.cfg" "$E2E_DIR/quorel.cfg.before" || e2e_fail "$protocol: quorel.cfg changed"
    [ "$(readlink "$c/report.txt")" = "$outside/victim" ] || e2e_fail "$protocol: the planted link changed"

    # The received files: new, regular, never executable, under their safe names, nothing else.
    for ((i = 0; i < ${#safe[@]}; i++)); do
        [ -f "$c/${safe[i]}" ] && [ ! -L "$c/${safe[i]}" ] || e2e_fail "$protocol: ${safe[i]} is not a regular file"
        [ "$(cat "$c/${safe[i]}")" = "sent as ${names[i]}" ] || e2e_fail "$protocol: ${safe[i]} does not hold what was sent"
    done
    [ -z "$(find "$c" -type f -perm /7111 -printf '%f ')" ] ||
        e2e_fail "$protocol: executable or set-id files: $(find "$c" -type f -perm /7111 -printf '%f %m ')"
    local expected_listing
    expected_listing=$(printf '%s\n' DSZ PCKERMIT quorel.cfg report.txt "${safe[@]}" | LC_ALL=C sort)
    [ "$(ls -A "$c" | LC_ALL=C sort)" = "$expected_listing" ] ||
        e2e_fail "$protocol: the download directory holds $(ls -A "$c" | tr '\n' '|'), expected $(tr '\n' '|' <<<"$expected_listing")"

    # DSZLOG: one line per file, its name %XX-encoded.
    [ -f "$log_dir/dsz.log" ] || e2e_fail "$protocol: no DSZLOG was written"
    local lines
    lines=$(wc -l <"$log_dir/dsz.log")
    [ "$lines" = "${#safe[@]}" ] || e2e_fail "$protocol: DSZLOG has $lines lines, expected ${#safe[@]}: $(cat -A "$log_dir/dsz.log")"
    ! LC_ALL=C grep -q $'[\e\a]' "$log_dir/dsz.log" || e2e_fail "$protocol: DSZLOG holds control characters"
    ! grep -q '^Z 999999' "$log_dir/dsz.log" || e2e_fail "$protocol: DSZLOG holds a forged line"
    local logged
    for ((i = 0; i < ${#safe[@]}; i++)); do
        logged=$logged_dir${safe[i]}
        grep -q -E "^$letter .* $(regex_quote "${logged// /%20}")( |$)" "$log_dir/dsz.log" ||
            e2e_fail "$protocol: DSZLOG has no line for $logged: $(cat "$log_dir/dsz.log")"
    done

    # The line: its speed as it was.
    [ "$(stty -F "$line" speed)" = "$speed_before" ] ||
        e2e_fail "$protocol: the line's speed became $(stty -F "$line" speed), was $speed_before"
    e2e_pass "$protocol: the hostile batch was received under safe names and changed nothing else"
}

# The directory before each name in DSZLOG: DSZ is given the download path, PCKERMIT the path
# with a backslash added (C:\\), which it keeps.
logged_dir='C:\'
# ZModem: "../escape.txt" last, as restricted mode ends the batch there.
round a Z sz --binary --full-path "${names[@]}" ../escape.txt
round b R sb "${names[@]}"

# Kermit: a C-Kermit sender that keeps its names literal (no forged line: a Kermit name cannot
# carry a newline through the batch).
names=("${names[@]:0:4}")
safe=("${safe[@]:0:4}")
{
    printf 'set line %s\nset speed 9600\nset file type binary\nset file names literal\nmsend' "$E2E_DIR/line/peer"
    printf ' {%s}' "${names[@]}"
    printf '\nexit\n'
} >"$E2E_DIR/kermit.ksc"
logged_dir='C:\\'
round c R kermit "$E2E_DIR/kermit.ksc" -Y -B -q
e2e_done 3
