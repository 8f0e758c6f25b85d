#!/bin/sh
# Compiles every Coq file set golden of coq_witness_sets/ and
# coq_files_cases/ (the goldens whose files follow each other under
# "==> FILE <==" lines; the unit tests keep them equal to what the printers
# write) with coqc through coq_check.sh: a NAME_logic_path golden, or a case
# whose NAME.args gives --coq-logic-path, under the logical path
# Orvo.Checked, the others without one. A set with an axiom whose lemma is
# missing must be refused.
# Exit 77 (a skip) when coqc is missing.
#
#   coq_witness_sets_check.sh [--shard I/N]
#
# With --shard, one of N parts: every Nth golden (see coq_parts.sh).
set -u
shard=0/1
if [ "${1:-}" = --shard ]; then shard=$2; shift 2; fi
here=$(cd "$(dirname "$0")" && pwd)
check="$here/coq_check.sh"
. "$here/coq_parts.sh"
command -v coqc >/dev/null 2>&1 || { echo "coqc not found: Coq proof files not compiled"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/orvo-setcheck-XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT INT TERM
# One compiled stub serves every set.
coq_stub "$out/stub" || exit 1
# Splits golden $1 into folder $2; prints the set's stem.
split_set() {
  mkdir -p "$2"
  awk -v dir="$2" '/^==> .* <==$/ { file = dir "/" $2; next } { print > file }' "$1"
  ls "$2" | sed -n 's/_goal_check\.v$//p'
}
status=0
for golden in "$here"/coq_witness_sets/*.golden "$here"/coq_files_cases/*.golden; do
  head -n 1 "$golden" | grep -q '^==> ' || continue
  coq_piece || continue
  name=$(basename "$golden" .golden)
  stem=$(split_set "$golden" "$out/$(basename "$(dirname "$golden")")_$name")
  logic=""
  case $name in *_logic_path) logic="Orvo.Checked" ;; esac
  args="${golden%.golden}.args"
  if [ -f "$args" ] && grep -q -- '--coq-logic-path Orvo.Checked' "$args"; then
    logic="Orvo.Checked"
  fi
  if "$check" "$out/$(basename "$(dirname "$golden")")_$name" "$stem" $logic >"$out/log" 2>&1; then
    echo "ok $name"
  else
    echo "FAIL $name"; cat "$out/log"; status=1
  fi
done
# The check must catch an axiom without its lemma. One piece.
coq_piece || exit $status
stem=$(split_set "$here/coq_witness_sets/mixed.golden" "$out/broken")
sed -i '/^Lemma proof_of_f_return_wit_1 :/,/^Proof/d' "$out/broken/${stem}_proof_manual.v"
if "$check" "$out/broken" "$stem" >/dev/null 2>&1; then
  echo "FAIL a set with a missing lemma compiled"; status=1
else
  echo "ok missing lemma refused"
fi
exit $status
