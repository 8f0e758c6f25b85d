#!/bin/sh
# Compiles the heap-model file of every case of heap_model_cases/ with coqc
# through coq_check.sh, without and with a logical path, and makes sure a
# broken file is refused. Exit 77 (a skip) when coqc is missing.
#
#   coq_heap_model_check.sh TOOL_DIR
set -u
tools=$1
here=$(cd "$(dirname "$0")" && pwd)
check="$here/coq_check.sh"
command -v coqc >/dev/null 2>&1 || { echo "coqc not found: Coq proof files not compiled"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/orvo-heapcheck-XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT INT TERM
status=0
cd "$here/heap_model_cases" || exit 1
for c in *.c; do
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
# The check must catch a broken file: a name defined twice.
printf 'From Nimbra.Verification Require Import VCPrelude.\nDefinition a := 1.\nDefinition a := 2.\n' \
  >"$out/broken_def.v"
if "$check" --heap-model-only "$out" broken >/dev/null 2>&1; then
  echo "FAIL a broken file compiled"; status=1
else
  echo "ok broken file refused"
fi
exit $status
