#!/usr/bin/env bash
# convert_file refuses a statement no reader takes (exit 1, a message naming it, the output
# untouched), and still writes an empty QIF file for a statement without transactions.
# Usage: convert_file_refuses_unknown_extensions.sh CONVERT_FILE TEST_DATA_FOLDER
set -u
tool=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for name in notes.txt statement.qif.bak; do
  cp "$data/conversion_two_accounts_alternating.qif" "$work/$name"
  printf 'kept' > "$work/out.qif"
  # Exactly 1: a crash (a sanitizer's abort among them) is no refusal.
  status=0
  "$tool" "$work/$name" 2 "$work/out.qif" > /dev/null 2> "$work/err" || status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status, not 1: $(cat "$work/err")"
  grep -qF "$work/$name" "$work/err" || fail "$name: the message does not name the file: $(cat "$work/err")"
  [ "$(cat "$work/out.qif")" = kept ] || fail "$name: the output was changed"
done

rm -f "$work/out.qif"
"$tool" "$data/qif_empty.qif" 2 "$work/out.qif" > /dev/null || fail "statement without transactions: non-zero exit"
[ -f "$work/out.qif" ] || fail "statement without transactions: no output file"
echo "ok"
