# shellcheck shell=sh disable=SC2154
# Sourced by the Coq checks after they set $shard to the I/N of their
# "--shard I/N" argument (0/1 without one).
#
# coq_piece: true when the next piece of the check's work is this part's. A
# check run as N parts (CTest runs them side by side) does every Nth piece
# from piece I on; the pieces are counted in the order every part meets them.
#
# coq_stub DIR: exports ORVO_COQ_STUB, the stub compiled once for all sets:
# the one CTest's entry coq_stub compiled, or else one compiled into DIR.
coq_part=${shard%/*}
coq_parts=${shard#*/}
case $coq_part/$coq_parts in
  *[!0-9/]* | /* | */ | */*/*) echo "bad --shard $shard (I/N)" >&2; exit 2 ;;
esac
[ "$coq_part" -lt "$coq_parts" ] || { echo "bad --shard $shard (I/N)" >&2; exit 2; }
coq_next_piece=0
# The glob order of the pieces must not depend on the locale.
LC_ALL=C
export LC_ALL

coq_piece() {
  coq_this_piece=$coq_next_piece
  coq_next_piece=$((coq_next_piece + 1))
  [ $((coq_this_piece % coq_parts)) -eq "$coq_part" ]
}

coq_stub() {
  if [ -n "${ORVO_COQ_STUB:-}" ] && [ -f "$ORVO_COQ_STUB/Nimbra/Verification/StrategyPrelude.vo" ]; then
    return 0
  fi
  "$check" --build-stub "$1" >"$1.log" 2>&1 || { cat "$1.log"; return 1; }
  ORVO_COQ_STUB=$1
  export ORVO_COQ_STUB
}
