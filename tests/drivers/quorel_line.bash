# SPDX-License-Identifier: MIT
# Whole-program transfer tests: Quorel in tmux (tests/e2e/lib.sh) on a socat line pair with
# the shipped drivers linked into its directory and a real peer on the other end.
#
#   transfer_setup LETTERS UPLOAD DOWNLOAD   scratch dir, line, drivers, quorel.cfg
#   transfer_start                           Quorel with no argument: carrier up, 9600 bps
#   expect_row N TEXT                        row N, trailing blanks aside, is TEXT
#   expect_row_like N REGEX                  row N, trailing blanks aside, matches REGEX
#   expect_centered_row N TEXT               row N is TEXT centred on the 80 columns
#   file_result_regex NAME BYTES OUTCOME     a file's line under " Transfer Complete "
#   expect_offered_download BYTES            the peer's sz sends offered.bin; it arrives

tests_dir=$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")/..
source "$tests_dir/e2e/lib.sh"
source "$tests_dir/drivers/line_pair.bash"
: "${QUOREL_BUILD:?QUOREL_BUILD must name the build directory}"
: "${QUOREL_SOURCE:=$(readlink -f -- "$tests_dir/..")}"

transfer_setup() {
    local letters=$1 upload=$2 download=$3
    for tool in socat sz rz sb rb kermit; do
        command -v "$tool" >/dev/null || e2e_fail "$tool is needed for this test"
    done
    [ -x "$QUOREL_BUILD/DSZ" ] || e2e_fail "no $QUOREL_BUILD/DSZ"
    e2e_setup
    trap 'line_pair_cleanup || true; e2e_cleanup' EXIT
    mkdir -p "$E2E_DIR/line" "$E2E_DIR/c" "$E2E_DIR/peer"
    line_pair_start "$E2E_DIR/line" || e2e_fail "socat made no pseudo-terminal pair"
    stty 9600 <"$E2E_DIR/line/com1"
    "$QUOREL_SOURCE/scripts/quorel-drivers" "$E2E_DIR/c" >/dev/null || e2e_fail "the drivers could not be linked"
    e2e_write_config "$letters" "$upload" "$download"
}

transfer_start() {
    e2e_start -e "QUOREL_COM1=$E2E_DIR/line/com1" -e QUOREL_COM1_CARRIER=1 \
        -e "QUOREL_COM2=$E2E_DIR/line/none" --
    e2e_wait_for "Shell to system"
}

trimmed_row() {
    local row
    row=$(e2e_row "$1")
    printf '%s' "${row%"${row##*[! ]}"}"
}

expect_row() {
    local actual
    actual=$(trimmed_row "$1")
    [ "$actual" = "$2" ] || e2e_fail "row $1 is \"$actual\", expected \"$2\""
}

expect_row_like() {
    local actual
    actual=$(trimmed_row "$1")
    [[ "$actual" =~ ^$2$ ]] || e2e_fail "row $1 is \"$actual\", expected to match \"$2\""
}

expect_centered_row() {
    local text=$2
    expect_row "$1" "$(printf '%*s%s' $(((80 - ${#text}) / 2)) '' "$text")"
}

regex_quote() {
    sed -e 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$1"
}

# Column 10: the name (cut to 24), the bytes, the rate (any), the outcome.
file_result_regex() {
    local name=${1:0:24} bytes=$2 outcome=$3
    printf '%10s%s%*s %12s bytes +[0-9]+ cps  %s' '' "$(regex_quote "$name")" $((24 - ${#name})) '' "$bytes" "$outcome"
}

expect_transfer_complete() {
    e2e_wait_for "Transfer Complete" "${1:-120}"
    expect_row 10 "$(printf '%30s' '')Transfer Complete"
}

# Once a ZModem download into C:\DL is under way: the peer's sz sends peer/offered.bin (BYTES
# long), Transfer Complete lists it as received, a key ends Quorel with 0, and the download
# path holds the offered bytes.
expect_offered_download() {
    peer_start "$E2E_DIR/peer" sz offered.bin
    expect_transfer_complete 120
    expect_row_like 14 "$(file_result_regex offered.bin "$1" received)"
    e2e_keys x
    e2e_expect_status 0
    peer_wait
    cmp -s "$E2E_DIR/peer/offered.bin" "$E2E_DIR/c/DL/offered.bin" || e2e_fail "the download path does not hold the offered bytes"
}
