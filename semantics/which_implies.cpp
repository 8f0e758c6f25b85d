// The which-implies record.
#include "semantics/which_implies.h"

#include <cstdlib>

#include "common/list.h"
#include "common/memory.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_stmt.h"

// Allocates and destroys the record that owns the binder list and both assertions, and registers
// the destructor as the statement pieces' releaser during static initialisation, so that a piece
// can release its record.
WhichImpliesAnnot *WhichImpliesAnnotNew(IdList *binder_ids, ParsedAssertion *premise,
                                        ParsedAssertion *conclusion) {
  WhichImpliesAnnot *record = static_cast<WhichImpliesAnnot *>(xmalloc(sizeof(WhichImpliesAnnot)));
  record->binder_ids = binder_ids;
  record->premise = premise;
  record->conclusion = conclusion;
  return record;
}

// Frees the three owned parts before the record, since their pointers are read from it.
void WhichImpliesAnnotFree(WhichImpliesAnnot *record) {
  if (record == nullptr) return;
  IdListFree(record->binder_ids);
  ParsedAssertionFree(record->premise);
  ParsedAssertionFree(record->conclusion);
  free(record);
}

namespace {

// Statement pieces hold the record and release it through this releaser.
[[maybe_unused]] const bool kPieceReleaserInstalled =
    (PartialStmtSetWhichImpliesAnnotFree(WhichImpliesAnnotFree), true);

}  // namespace
