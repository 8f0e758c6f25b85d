#!/bin/sh
# Writes the Coq soundness files of the shipped rule texts (common, string
# literals and the four texts of the int element type) and of the edge-case
# rule file of soundness_cases/ (under a logical path) with tool_strategy,
# and those of the user rule files of the verifier corpus with tool_verify,
# compiles each trio with coqc through coq_check.sh --strategy, compiles the
# program sets of rule_file_cases/ with the trios they import (or sees the
# runs whose rule file names cannot name trios stop), and makes sure a broken
# trio is refused. Exit 77 (a skip) when coqc is missing.
#
#   coq_strategy_check.sh [--shard I/N] TOOL_DIR
#
# With --shard, one of N parts: every Nth trio (see coq_parts.sh).
set -u
shard=0/1
if [ "${1:-}" = --shard ]; then shard=$2; shift 2; fi
tools=$(cd "$1" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../SymExec/coq_check.sh"
. "$here/../SymExec/coq_parts.sh"
command -v coqc >/dev/null 2>&1 || { echo "coqc not found: Coq proof files not compiled"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/orvo-strategycheck-XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT INT TERM
# One compiled stub serves every set.
coq_stub "$out/stub" || exit 1
status=0
texts="common string_literal int_array undef_int_array mixed_int_array int_array_shape"
args=""
for t in $texts; do args="$args --text builtin/$t.strategies"; done
"$tools/tool_strategy" soundness --builtin-dir "$out/builtin" $args >/dev/null || {
  echo "FAIL tool_strategy on the shipped texts"; exit 1; }
(cd "$here/soundness_cases" && "$tools/tool_strategy" soundness --files "$out/user" \
  --coq-path Orvo.Rules edge.strategies >/dev/null) || { echo "FAIL tool_strategy on edge.strategies"; exit 1; }
for t in $texts; do
  coq_piece || continue
  if "$check" --strategy "$out/builtin" "$t" >"$out/log" 2>&1; then
    echo "ok $t"
  else
    echo "FAIL $t"; cat "$out/log"; status=1
  fi
done
if coq_piece; then
  if "$check" --strategy "$out/user" edge Orvo.Rules >"$out/log" 2>&1; then
    echo "ok edge (Orvo.Rules)"
  else
    echo "FAIL edge"; cat "$out/log"; status=1
  fi
fi
# The user rule files of the verifier corpus, written as a user writes them
# (tool_verify --strategy-soundness-dir): a case whose rule is refused must
# fail and write no trio, every other case's trio must compile.
cases="$here/../SymExec/verify_cases"
for c in "$cases"/user_rule_*.c; do
  coq_piece || continue
  n=$(basename "$c" .c)
  dir="$out/corpus/$n"
  (cd "$cases" && "$tools/tool_verify" --strategy-soundness-dir "$dir" "$n.c") >"$out/log" 2>&1
  rc=$?
  if head -n 1 "$c" | grep -q '^// expect: failed'; then
    if [ $rc = 1 ] && [ -z "$(ls -A "$dir" 2>/dev/null)" ]; then
      echo "ok $n refused"
    else
      echo "FAIL $n: a refused rule file ran (exit $rc) or left files"; status=1
    fi
    continue
  fi
  for trio in "$dir"/*_strategy_goal.v; do
    [ -f "$trio" ] || { echo "FAIL $n: no soundness files (exit $rc)"; cat "$out/log"; status=1; break; }
    stem=$(basename "$trio" _strategy_goal.v)
    if "$check" --strategy "$dir" "$stem" >"$out/log" 2>&1; then
      echo "ok $n ($stem)"
    else
      echo "FAIL $n ($stem)"; cat "$out/log"; status=1
    fi
  done
done
# Rule files and their names (rule_file_cases/), written with the program's
# Coq files: a case expected to fail (a stem that is not an identifier, two
# files of one stem) must stop with nothing written; every other case's set
# must compile with the trios it imports (a user common.strategies, a file
# renamed to an identifier, two stems).
names="$here/../SymExec/rule_file_cases"
for c in "$names"/*.c; do
  coq_piece || continue
  n=$(basename "$c" .c)
  dir="$out/names/$n"
  (cd "$names" && "$tools/tool_verify" --strategy-soundness-dir "$dir" --coq-output-dir "$dir" "$n.c") \
    >"$out/log" 2>&1
  rc=$?
  if head -n 1 "$c" | grep -q '^// expect: failed'; then
    if [ $rc = 1 ] && [ -z "$(ls -A "$dir" 2>/dev/null)" ]; then
      echo "ok $n refused"
    else
      echo "FAIL $n: the run went on (exit $rc) or left files"; cat "$out/log"; status=1
    fi
  elif [ $rc = 0 ] && "$check" "$dir" "$n" >"$out/log" 2>&1; then
    echo "ok $n with its trios"
  else
    echo "FAIL $n (exit $rc)"; cat "$out/log"; status=1
  fi
done
# The check must catch a broken trio: an axiom its proofs do not provide. One
# piece.
coq_piece || exit $status
sed 's/^End common_Strategy_Correct\./  Axiom extra : False.\nEnd common_Strategy_Correct./' \
  "$out/builtin/common_strategy_goal.v" >"$out/broken.v" && mv "$out/broken.v" "$out/builtin/common_strategy_goal.v"
if "$check" --strategy "$out/builtin" common >/dev/null 2>&1; then
  echo "FAIL a broken trio compiled"; status=1
else
  echo "ok broken trio refused"
fi
exit $status
