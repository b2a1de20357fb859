#!/usr/bin/env bash
# convert_file converts what a statement cut short holds, prints the window's notice about it
# on standard error and exits 0; a complete statement prints nothing there.
# Usage: convert_file_reports_a_statement_cut_short.sh CONVERT_FILE TEST_DATA_FOLDER
set -u
tool=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cut="$data/ofx_cut_inside_second_transaction.ofx"
"$tool" "$cut" 0 "$work/cut.qif" > "$work/out" 2> "$work/err" || fail "cut short: non-zero exit"
expected="The file $cut ends before its statement is complete; 1 transactions were read."
[ "$(cat "$work/err")" = "$expected" ] || fail "cut short: standard error is: $(cat "$work/err")"
grep -qx "transactions: 1" "$work/out" || fail "cut short: $(cat "$work/out")"

"$tool" "$data/conversion_bank_sgml.ofx" 0 "$work/bank.qif" > /dev/null 2> "$work/err" || fail "complete: non-zero exit"
[ -s "$work/err" ] && fail "complete: standard error is: $(cat "$work/err")"
echo "ok"
