#!/bin/sh
# Compiles a generated set of Coq proof files against the project's stub of
# the proof library (tests/SymExec/coq_stub/):
#
#   coq_check.sh [--heap-model-only] OUTDIR STEM [LOGIC_PATH]
#   coq_check.sh --strategy OUTDIR STEM [LOGIC_PATH]
#
# The stub and copies of the set are compiled in a temporary folder (OUTDIR
# is left as it is): STEM_def.v when present, then STEM_goal.v,
# STEM_proof_auto.v, STEM_proof_manual.v and STEM_goal_check.v, all required
# unless --heap-model-only is given (then STEM_def.v alone, required), or,
# with --strategy, a strategy soundness trio: STEM_strategy_goal.v,
# STEM_strategy_proof.v and STEM_strategy_goal_check.v against the stub's
# StrategyPrelude. A program set whose folder also holds strategy soundness
# trios (STEM2_strategy_goal.v ...; the program imports them under strategy
# soundness generation) compiles those trios first. With LOGIC_PATH the set
# is bound to that logical path, else to the empty one.
# Exit 0 when all compile, 77 when coqc is missing (a skip), 1 otherwise.
#
#   coq_check.sh --open-asm OUTDIR STEM [LOGIC_PATH]
#
# checks a set with inline-asm blocks: the goal and both proof files must
# compile, and STEM_goal_check.v must not, because the lemma of an asm block
# is left open ("Proof. Abort.") and its field of VC_Correct is missing.
#
#   coq_check.sh --build-stub DIR
#
# compiles the stub once into DIR; a caller checking many sets exports
# ORVO_COQ_STUB=DIR, and each check then uses that stub instead of compiling
# its own copy.
#
# A pass shows the files are well-formed Coq with every name defined once;
# it does not show the obligations hold (the stub's entailment is trivial and
# every generated lemma is admitted) nor that the real library's notation
# levels agree with the stub's.
set -u
if ! command -v coqc >/dev/null 2>&1; then
  echo "coqc not found: Coq proof files not compiled"
  exit 77
fi
# Copies the stub into $1 and compiles it there.
build_stub() {
  mkdir -p "$1" && cp -R "$here/coq_stub/." "$1/" || return 1
  for v in "$1/Stdlib/Reals.v" "$1/Nimbra/Verification/VCPrelude.v" \
           "$1/Nimbra/Verification/StrategyPrelude.v"; do
    coqc -Q "$1/Stdlib" Stdlib -Q "$1/Nimbra" Nimbra "$v" ||
      { echo "coq_check: the stub does not compile: $v" >&2; return 1; }
  done
}
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--build-stub" ] && [ $# -eq 2 ]; then
  build_stub "$2" || exit 1
  exit 0
fi
heap_only=0
strategy=0
open_asm=0
if [ "${1:-}" = "--heap-model-only" ]; then heap_only=1; shift; fi
if [ "${1:-}" = "--open-asm" ]; then open_asm=1; shift; fi
if [ "${1:-}" = "--strategy" ]; then strategy=1; shift; fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: coq_check.sh [--heap-model-only | --strategy | --open-asm] OUTDIR STEM [LOGIC_PATH]" >&2
  exit 2
fi
outdir=$1
stem=$2
logic=${3:-}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvo-coqcheck-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT INT TERM
mkdir -p "$tmp/set"
stub=${ORVO_COQ_STUB:-}
if [ -z "$stub" ]; then
  stub="$tmp/stub"
  build_stub "$stub" || exit 1
fi
stubflags="-Q $stub/Stdlib Stdlib -Q $stub/Nimbra Nimbra"
files=""
if [ $strategy = 0 ] && [ -f "$outdir/${stem}_def.v" ]; then files="${stem}_def.v"; fi
if [ $strategy = 1 ]; then
  for suffix in strategy_goal strategy_proof strategy_goal_check; do
    f="${stem}_${suffix}.v"
    [ -f "$outdir/$f" ] || { echo "coq_check: missing $outdir/$f" >&2; exit 1; }
    files="$files $f"
  done
elif [ $heap_only = 1 ]; then
  [ -n "$files" ] || { echo "coq_check: missing $outdir/${stem}_def.v" >&2; exit 1; }
else
  for g in "$outdir"/*_strategy_goal.v; do
    [ -f "$g" ] || continue
    s=$(basename "$g" _strategy_goal.v)
    files="$files ${s}_strategy_goal.v ${s}_strategy_proof.v ${s}_strategy_goal_check.v"
  done
  for suffix in goal proof_auto proof_manual goal_check; do
    f="${stem}_${suffix}.v"
    [ -f "$outdir/$f" ] || { echo "coq_check: missing $outdir/$f" >&2; exit 1; }
    files="$files $f"
  done
fi
for f in $files; do cp "$outdir/$f" "$tmp/set/$f" || exit 1; done
cd "$tmp/set" || exit 1
for f in $files; do
  if [ $open_asm = 1 ] && [ "$f" = "${stem}_goal_check.v" ]; then
    if coqc $stubflags -Q "$tmp/set" "$logic" "$f" >"$tmp/check.log" 2>&1; then
      echo "coq_check: $f compiles although an asm block is open" >&2
      exit 1
    fi
    grep -q "The field proof_of_[A-Za-z0-9_]*_block is missing" "$tmp/check.log" ||
      { cat "$tmp/check.log" >&2; echo "coq_check: $f fails for another reason" >&2; exit 1; }
    continue
  fi
  coqc $stubflags -Q "$tmp/set" "$logic" "$f" || { echo "coq_check: $f does not compile" >&2; exit 1; }
done
exit 0
