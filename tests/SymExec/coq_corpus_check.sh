#!/bin/sh
# Writes the Coq file set of every case of verify_cases/ and
# proof_file_cases/ with tool_verify --coq-output-dir, once without and once
# with the logical path Orvo.Checked (--coq-logic-path), and compiles the
# sets with coqc through coq_check.sh against one stub compiled for all.
# Each case runs with its options as tool_case_options reads them (NAME.args,
# a "// args:" line). A run that fails (exit 1) must leave no file behind and
# is a fault unless the case expects to fail ("// expect: failed"); every
# other run must write the four files. A case whose options already name a
# logical path runs with its own options only, and its set is compiled. A set
# with inline-asm blocks is compiled with --open-asm (its check module must
# fail on those blocks).
#
# A logical path changes only the lines that import the set's own modules:
# "Require Import M ..." becomes "From Orvo.Checked Require Import M ...".
# So the two sets of a case are compared line by line (the same files, every
# other line the same), and one of them is compiled: the one without a
# logical path for the even cases in corpus order, the one with it for the
# odd ones. Every set is so compiled in one of the two modes, and each mode
# over half the corpus, at half the coqc runs of compiling both.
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

# write_set DIR NAME ARGS LOGIC SET_DIR: runs tool_verify on case NAME of
# DIR into SET_DIR, with the logical path LOGIC when not empty. Returns 0
# when the set was written, 1 when the run failed as the case expects (no
# set), 2 on a fault (reported).
write_set() {
  extra=""
  [ -n "$4" ] && extra="--coq-logic-path $4"
  # shellcheck disable=SC2086
  (cd "$here/$1" && "$tools/tool_verify" $3 $extra --coq-output-dir "$5" "$2.c") \
    >"$out/run.log" 2>&1
  rc=$?
  if [ $rc = 1 ]; then
    fault=0
    if [ -n "$(ls -A "$5" 2>/dev/null)" ]; then
      echo "FAIL $1/$2: a failed run left files"; fault=1
    fi
    if [ "$("$tools/tool_case_options" --expect "$here/$1/$2.c")" != failed ]; then
      echo "FAIL $1/$2: the run failed where the case expects files"; cat "$out/run.log"; fault=1
    fi
    [ $fault = 0 ] && return 1
    return 2
  fi
  if [ ! -f "$5/$2_goal_check.v" ]; then
    echo "FAIL $1/$2: no file set (exit $rc)"; cat "$out/run.log"; return 2
  fi
  return 0
}

# same_but_path PLAIN_DIR PATH_DIR LOGIC: true when the set in PATH_DIR,
# written with the logical path LOGIC, is the set in PLAIN_DIR with each
# import of its own modules ("Require Import M ...", every M a file of the
# set) bound to LOGIC, and nothing else changed. Prints what differs.
same_but_path() {
  (cd "$1" && ls) >"$out/files_plain"
  (cd "$2" && ls) >"$out/files_path"
  if ! cmp -s "$out/files_plain" "$out/files_path"; then
    echo "  the files differ:"; diff "$out/files_plain" "$out/files_path" | sed 's/^/  /'
    return 1
  fi
  modules=$(sed -n 's/\.v$//p' "$out/files_plain" | tr '\n' ' ')
  same=0
  while read -r f; do
    awk -v plain="$1/$f" -v logic="$3" -v modules=" $modules" -v file="$f" '
      BEGIN {
        while ((getline line < plain) > 0) want[++n] = line
        bad = 0
      }
      function report(why) { print "  " file ":" FNR ": " why; bad = 1 }
      {
        if (FNR > n) { report("a line the set without a logical path does not have"); next }
        if ($0 == want[FNR]) next
        if (want[FNR] !~ /^Require Import / || $0 != "From " logic " " want[FNR]) {
          report("\"" $0 "\" where the set without a logical path has \"" want[FNR] "\"")
          next
        }
        k = split(substr(want[FNR], 16), names, /[ .]+/)
        for (i = 1; i <= k; i++)
          if (names[i] != "" && index(modules, " " names[i] " ") == 0)
            report("the logical path is put on " names[i] ", no module of the set")
      }
      END {
        if (NR < n) { print "  " file ": lines of the set without a logical path missing from line " NR + 1; bad = 1 }
        exit bad
      }' "$2/$f" || same=1
  done <"$out/files_plain"
  return $same
}

for dir in verify_cases proof_file_cases; do
  for c in "$here/$dir"/*.c; do
    [ -f "$c" ] || continue
    coq_piece || continue
    n=$(basename "$c" .c)
    args=$("$tools/tool_case_options" "$c") || { echo "FAIL $dir/$n: options unreadable"; status=1; continue; }
    case $args in
      *--coq-logic-path*)
        write_set "$dir" "$n" "$args" "" "$out/$dir/$n"
        rc=$?
        [ $rc = 2 ] && status=1
        [ $rc = 0 ] || continue
        set_dir=$out/$dir/$n
        path=$(echo "$args" | sed -n 's/.*--coq-logic-path \([^ ]*\).*/\1/p')
        ;;
      *)
        plain=$out/$dir/$n
        with_path=$out/$dir/${n}_lp
        write_set "$dir" "$n" "$args" "" "$plain"
        rc_plain=$?
        write_set "$dir" "$n" "$args" Orvo.Checked "$with_path"
        rc_path=$?
        if [ $rc_plain = 2 ] || [ $rc_path = 2 ]; then status=1; continue; fi
        if [ $rc_plain != $rc_path ]; then
          echo "FAIL $dir/$n: one of the runs with and without a logical path wrote no set"
          status=1; continue
        fi
        [ $rc_plain = 0 ] || continue
        if same_but_path "$plain" "$with_path" Orvo.Checked >"$out/same.log"; then
          echo "ok $n: the logical path changes only the imports of the set's own modules"
        else
          echo "FAIL $n: the sets with and without a logical path differ elsewhere"
          cat "$out/same.log"; status=1
        fi
        if [ $((coq_this_piece % 2)) = 0 ]; then
          set_dir=$plain; path=""
        else
          set_dir=$with_path; path=Orvo.Checked
        fi
        ;;
    esac
    open=-
    grep -q "_block : Prop" "$set_dir/${n}_goal.v" && open=--open-asm
    echo "$set_dir $n ${path:--} $open" >>"$out/sets"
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
