#!/bin/sh
# Writes the Coq file set of every case of verify_cases/ and
# proof_file_cases/ with tool_verify --coq-output-dir, once without and once
# with the logical path Orvo.Checked (--coq-logic-path), and compiles every
# set with coqc through coq_check.sh against one stub compiled for all. Each
# case runs with its options as tool_case_options reads them (NAME.args, a
# "// args:" line). A run that fails (exit 1) must leave no file behind and
# is a fault unless the case expects to fail ("// expect: failed"); every
# other run must write the four files. A case whose options already name a
# logical path runs with its own options only. A set with inline-asm blocks
# is compiled with --open-asm (its check module must fail on those blocks).
# Exit 77 (a skip) when coqc is missing.
#
#   coq_corpus_check.sh [--shard I/N] TOOL_DIR
#
# With --shard, one of N parts: every Nth case (see coq_parts.sh).
# ORVO_COQ_JOBS (default 2) sets how many sets compile at once.
set -u
shard=0/1
if [ "${1:-}" = --shard ]; then shard=$2; shift 2; fi
tools=$(cd "$1" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd)
check="$here/coq_check.sh"
. "$here/coq_parts.sh"
command -v coqc >/dev/null 2>&1 || { echo "coqc not found: Coq proof files not compiled"; exit 77; }
out=$(mktemp -d "${TMPDIR:-/tmp}/orvo-corpuscheck-XXXXXX") || exit 1
trap 'rm -rf "$out"' EXIT INT TERM
coq_stub "$out/stub" || exit 1
status=0
# One line per set to compile: folder, stem, logical path ("-" for none),
# "--open-asm" or "-".
: >"$out/sets"
for dir in verify_cases proof_file_cases; do
  for c in "$here/$dir"/*.c; do
    [ -f "$c" ] || continue
    coq_piece || continue
    n=$(basename "$c" .c)
    args=$("$tools/tool_case_options" "$c") || { echo "FAIL $dir/$n: options unreadable"; status=1; continue; }
    for logic in "" "Orvo.Checked"; do
      case $args in *--coq-logic-path*) [ -n "$logic" ] && continue ;; esac
      set_dir="$out/$dir/$n${logic:+_lp}"
      extra=""
      [ -n "$logic" ] && extra="--coq-logic-path $logic"
      # shellcheck disable=SC2086
      (cd "$here/$dir" && "$tools/tool_verify" $args $extra --coq-output-dir "$set_dir" "$n.c") \
        >"$out/run.log" 2>&1
      rc=$?
      if [ $rc = 1 ]; then
        if [ -n "$(ls -A "$set_dir" 2>/dev/null)" ]; then
          echo "FAIL $dir/$n: a failed run left files"; status=1
        fi
        if [ "$("$tools/tool_case_options" --expect "$c")" != failed ]; then
          echo "FAIL $dir/$n: the run failed where the case expects files"; cat "$out/run.log"; status=1
        fi
        continue
      fi
      if [ ! -f "$set_dir/${n}_goal_check.v" ]; then
        echo "FAIL $dir/$n: no file set (exit $rc)"; cat "$out/run.log"; status=1; continue
      fi
      path=$logic
      case $args in *--coq-logic-path*)
        path=$(echo "$args" | sed -n 's/.*--coq-logic-path \([^ ]*\).*/\1/p') ;;
      esac
      open=-
      grep -q "_block : Prop" "$set_dir/${n}_goal.v" && open=--open-asm
      echo "$set_dir $n ${path:--} $open" >>"$out/sets"
    done
  done
done
# A user strategy file under strategy soundness generation: its trio beside
# the program's set (which imports and includes it), and the trios of the
# built-in texts loaded: one piece per logical path, like a case.
for logic in "" "Orvo.Checked"; do
  coq_piece || continue
  set_dir="$out/strategy/do${logic:+_lp}"
  builtin="$out/strategy/builtin${logic:+_lp}"
  extra=""
  # Under a logical path the strategy file's folder is mapped to it (-slp),
  # so that the program's files import the trio from there.
  [ -n "$logic" ] && extra="--coq-logic-path $logic -slp $here/branch_cases $logic"
  # shellcheck disable=SC2086
  if (cd "$here/branch_cases" && "$tools/tool_verify" $extra --strategy-soundness-dir "$set_dir" \
        --builtin-soundness-dir "$builtin" --coq-output-dir "$set_dir" do.c) \
        >"$out/run.log" 2>&1; then
    echo "$set_dir do ${logic:--} -" >>"$out/sets"
  else
    echo "FAIL branch_cases/do under strategy soundness generation"; cat "$out/run.log"; status=1
  fi
  for t in common string_literal; do
    # shellcheck disable=SC2086
    if "$check" --strategy "$builtin" "$t" $logic >"$out/log" 2>&1; then
      echo "ok built-in trio $t ${logic:-(no logical path)}"
    else
      echo "FAIL built-in trio $t ${logic:-(no logical path)}"; cat "$out/log"; status=1
    fi
  done
done
# shellcheck disable=SC2016
xargs -P "${ORVO_COQ_JOBS:-2}" -L 1 sh -c '
  logic=$3; [ "$logic" = "-" ] && logic=""
  open=$4; [ "$open" = "-" ] && open=""
  if "$0" $open "$1" "$2" $logic >"$1.log" 2>&1; then echo "ok $2 ${logic:-(no logical path)}";
  else echo "FAIL $2 ${logic:-(no logical path)}"; cat "$1.log"; fi' "$check" <"$out/sets" >"$out/results"
cat "$out/results"
grep -q '^FAIL' "$out/results" && status=1
[ -s "$out/sets" ] || { echo "FAIL no set was written"; status=1; }
exit $status
