# What the shell tests share: the checkout's root, a scratch folder removed at
# the end, and the report of each case.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
cleanups=()
trap 'for cleanup in "${cleanups[@]}"; do eval "$cleanup"; done; rm -rf "$scratch"' EXIT
failures=0

# report CASE WHY: the case passed when WHY is empty.
report() {
    if [[ -z $2 ]]; then
        echo "ok - $1"
    else
        echo "not ok - $1: $2"
        failures=$((failures + 1))
    fi
}

# expect CASE STATUS PATTERN COMMAND...: COMMAND ends with STATUS and prints
# (on either stream) a line that holds PATTERN (fixed text).
expect() {
    local case=$1 want=$2 pattern=$3 output status
    shift 3
    output=$("$@" 2>&1)
    status=$?
    if ((status != want)); then
        report "$case" "status $status, not $want: $output"
    elif ! grep -qF -- "$pattern" <<<"$output"; then
        report "$case" "no line holds \"$pattern\": $output"
    else
        report "$case" ""
    fi
}

# version: the project's.
version=$(sed -nE 's/^project\(quillbeat VERSION ([0-9.]+) .*/\1/p' "$root/CMakeLists.txt")
