#!/bin/sh
# Compiles the heap-model file of every case of heap_model_cases/ with coqc
# through coq_check.sh, without and with a logical path, and makes sure a
# broken file is refused. Exit 77 (a skip) when coqc is missing.
#
#   coq_heap_model_check.sh [--shard I/N] TOOL_DIR
#
# With --shard, one of N parts: every Nth case (see coq_parts.sh).
set -u
shard=0/1
if [ "${1:-}" = --shard ]; then shard=$2; shift 2; fi
tools=$(cd "$1" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
check="$here/coq_check.sh"
. "$here/coq_parts.sh"
command -v coqc >/dev/null 2>&1 || { echo "coqc not found: Coq proof files not compiled"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/orvo-heapcheck-XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT INT TERM
# One compiled stub serves every file.
coq_stub "$out/stub" || exit 1
status=0
cd "$here/heap_model_cases" || exit 1
for c in *.c; do
  coq_piece || continue
  n=${c%.c}
  "$tools/tool_heap_model" $(cat "$n.args") --out "$out/${n}_def.v" "$c" >/dev/null || {
    echo "FAIL $n: tool_heap_model"; status=1; continue; }
  [ -f "$out/${n}_def.v" ] || continue  # no record used by value
  for logic in "" "Orvo.Checked"; do
    if "$check" --heap-model-only "$out" "$n" $logic >"$out/log" 2>&1; then
      echo "ok $n ${logic:-(no logical path)}"
    else
      echo "FAIL $n ${logic:-(no logical path)}"; cat "$out/log"; status=1
    fi
  done
done
# The check must catch a broken file: a name defined twice. One piece.
coq_piece || exit $status
printf 'From Nimbra.Verification Require Import VCPrelude.\nDefinition a := 1.\nDefinition a := 2.\n' \
  >"$out/broken_def.v"
if "$check" --heap-model-only "$out" broken >/dev/null 2>&1; then
  echo "FAIL a broken file compiled"; status=1
else
  echo "ok broken file refused"
fi
exit $status
