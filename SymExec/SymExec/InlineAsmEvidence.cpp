// Evidence records of inline-asm invocations and their identity check.
#include "SymExec/SymExec/InlineAsmEvidence.h"

#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "semantics/nimbratype.h"

namespace {

// Every record stores a copy of this text, and AsmEvidenceMatches compares that copy with the
// constant again, so a record made under a different schema text does not match.
const char kSchema[] = "asm-data-v3-cutpoints";

// No constructor runs here: T must be a type for which all-zero bytes are a valid start. Callers
// rely on this for null list heads and next links, and release the memory with free.
template <typename T>
T *NewZeroed() {
  T *p = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(p), 0, sizeof(T));
  return p;
}

template <typename T>
T *NewZeroedArray(size_t count) {
  T *p = static_cast<T *>(xmalloc(count * sizeof(T)));
  memset(static_cast<void *>(p), 0, count * sizeof(T));
  return p;
}

ExprValList *CopyOrNull(const ExprValList *list) {
  return list == nullptr ? nullptr : ExprValListDeepCopy(list);
}

// Reduces a C type to the kind of its store type. Different C types can share a kind, so the
// canonical text alone does not pin the type down; the full types from UnitTypes are compared as
// well.
int32_t StoreTag(CType *ctype) {
  Nimbratype *type = TransType(ctype);
  StoreCType *store = StoreCTypeFromNimbratype(type);
  int32_t tag = store->kind;
  StoreCTypeFree(store);
  NimbratypeFree(type);
  return tag;
}

// The operand types in order, then the group types in order.
Nimbratype **UnitTypes(const AsmUnit *unit, uint32_t *count) {
  *count = unit->operand_count + unit->group_count;
  // The extra element keeps the allocation nonempty for a unit with no operands and no groups. It
  // stays null and is not counted: 3 operands and 2 groups give a count of 5, with operands at 0
  // to 2, groups at 3 and 4, and room for 6.
  Nimbratype **types = NewZeroedArray<Nimbratype *>(*count + 1);
  uint32_t n = 0;
  for (uint32_t i = 0; i < unit->operand_count; i++) types[n++] = TransType(unit->operands[i].ctype);
  for (uint32_t i = 0; i < unit->group_count; i++) types[n++] = TransType(unit->groups[i].ctype);
  return types;
}

void TypesFree(Nimbratype **types, uint32_t count) {
  if (types == nullptr) return;
  for (uint32_t i = 0; i < count; i++) NimbratypeFree(types[i]);
  free(types);
}

// The machine entry state: the entry assertion with copies of the capture
// state's stack, side propositions, binders and temporaries.
CexprExecState *EntryState(const AsmInvocation *invocation) {
  // The capture state may be null. The result then holds only the copied entry assertion, with
  // zeroed binders and null for the stack and side propositions.
  const CexprExecState *capture = invocation->capture;
  BinderGroup binders{};
  if (capture != nullptr) BinderGroupCopy(&binders, &capture->binders);
  CexprExecState *state = CexprExecStateNew(
      invocation->entry != nullptr ? AssertionDeepCopy(invocation->entry) : nullptr,
      capture != nullptr ? CopyOrNull(capture->stack) : nullptr,
      capture != nullptr ? PropListDeepCopy(capture->side_props) : nullptr, binders, nullptr);
  // Temporaries are not among the constructor's arguments, so they are copied in a separate step
  // once the state exists.
  if (capture != nullptr) CexprExecStateCopyTemps(state, capture);
  return state;
}

void ExitListFree(AsmEvidenceExit *list) {
  while (list != nullptr) {
    AsmEvidenceExit *next = list->next;
    AssertionFree(list->exit);
    AssertionListFree(list->successors);
    free(list);
    list = next;
  }
}

// A null equals nothing here, not even another null, so a text absent on both sides counts as a
// mismatch.
bool TextEqual(const char *a, const char *b) {
  return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

}  // namespace

// Flattens the unit into one text that serves as its fingerprint: recorded once, rebuilt later and
// compared by strcmp. Order counts, since operands, symbol references and groups are written as
// they are stored. With clobber mask 5, cc 1, memory 0 and volatile 1 the text begins
// "clobbers:5:1:0:volatile:1;". The caller frees the result.
char *AsmEvidenceCanonicalText(AsmUnit *unit) {
  StrBuf buf = StrBufNew();
  StrBufAppendF(&buf, "clobbers:%u:%d:%d:volatile:%d;", unit->clobber_mask,
                static_cast<int>(unit->clobber_cc), static_cast<int>(unit->clobber_memory),
                static_cast<int>(unit->is_volatile));
  for (uint32_t i = 0; i < unit->operand_count; i++) {
    const AsmOperand *op = &unit->operands[i];
    // Passing null to %s is undefined, so an operand without an annotation or a parsed constraint
    // gets a substitute text.
    const char *name = op->annotation != nullptr ? op->annotation->name : "";
    const char *constraint = op->gnu != nullptr ? op->gnu->constraint : "";
    StrBufAppendF(&buf, "%u:%u:%u:%u:%d:%d:%d:%d:%s:%s;", op->number, op->group,
                  static_cast<unsigned>(op->kind), static_cast<unsigned>(op->direction),
                  op->output, op->early_clobber, op->matching, StoreTag(op->ctype), name,
                  constraint);
    // Analysis leaves 0 and 0 in an operand holding no object address.
    StrBufAppendF(&buf, "symbol:%u:%lld;", static_cast<unsigned>(op->object_id),
                  static_cast<long long>(op->object_offset));
  }
  for (const AsmSymbolRef *ref = unit->symbols; ref != nullptr; ref = ref->next) {
    StrBufAppendF(&buf, "object:%u:%lld:%zu:%d;", ref->object_id,
                  static_cast<long long>(ref->offset), static_cast<size_t>(ref->position),
                  ref->rip);
  }
  for (uint32_t i = 0; i < unit->group_count; i++) {
    const AsmOperandGroup *g = &unit->groups[i];
    StrBufAppendF(&buf, "g%u:%u:%u:%u:%s;", i, g->first, static_cast<unsigned>(g->kind),
                  static_cast<unsigned>(g->direction), g->name != nullptr ? g->name : "");
  }
  return StrBufDetach(&buf);
}

// Snapshots the invocation before the caller adds exits. Assertions, value lists, texts and the
// program are copies owned by the record, so later changes to the invocation do not reach it.
// Cutpoints, exits and next start out null from the zeroed allocation.
AsmInvocationEvidence *AsmInvocationEvidenceNew(AsmInvocation *invocation, AsmProgram *program) {
  if (invocation == nullptr || invocation->unit == nullptr) {
    FatalInternalError("AsmInvocationEvidenceNew: an invocation without its asm unit");
  }
  AsmUnit *unit = invocation->unit;
  AsmInvocationEvidence *r = NewZeroed<AsmInvocationEvidence>();
  // The unit is borrowed, and AsmEvidenceListFree leaves it alone. It must outlive the last
  // AsmEvidenceMatches call on this record, which reads it again through this pointer.
  r->unit = unit;
  r->unit_id = unit->id;
  r->function_id = unit->function_id;
  r->invocation_id = invocation->id;
  r->operand_count = unit->operand_count;
  r->group_count = unit->group_count;
  r->pointer_width = unit->pointer_width;
  r->fixed_one = unit->fixed_one;
  r->statement_text = ParsedAsmStmtToString(unit->stmt);
  r->canonical_text = AsmEvidenceCanonicalText(unit);
  r->machine_profile = xstrdup(unit->machine_profile);
  r->boundary_profile = xstrdup(unit->boundary_profile);
  r->schema = xstrdup(kSchema);
  r->program = AsmProgramCopy(program);
  r->types = UnitTypes(unit, &r->type_count);
  r->captured = invocation->captured != nullptr ? AssertionDeepCopy(invocation->captured) : nullptr;
  r->entry = EntryState(invocation);
  r->inputs = CopyOrNull(invocation->inputs);
  r->output_addresses = CopyOrNull(invocation->output_addresses);
  r->register_locations = CopyOrNull(invocation->register_locations);
  // The ids stay zero when the invocation has none. The extra element avoids an empty allocation
  // for a unit without operands.
  r->member_local_ids =
      NewZeroedArray<int32_t>(unit->operand_count + 1);
  if (invocation->member_local_ids != nullptr) {
    memcpy(r->member_local_ids, invocation->member_local_ids,
           unit->operand_count * sizeof(int32_t));
  }
  return r;
}

// Takes over exit, which is later freed with the record, but deep-copies successors, which stay
// with the caller. Null successors become an empty list. The node goes to the tail, so exits keep
// the order of the calls.
void AsmEvidenceRecordExit(AsmInvocationEvidence *record, Assertion *exit,
                           const AssertionList *successors) {
  AsmEvidenceExit *node = NewZeroed<AsmEvidenceExit>();
  node->exit = exit;
  node->successors =
      successors != nullptr ? AssertionListDeepCopy(successors) : AssertionListEmpty();
  AsmEvidenceExit **tail = &record->exits;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
}

// Links in place without copying, so afterwards the caller should free only the returned head,
// which covers both lists.
AsmInvocationEvidence *AsmEvidenceListAppend(AsmInvocationEvidence *first,
                                             AsmInvocationEvidence *second) {
  if (first == nullptr) return second;
  if (second == nullptr) return first;
  // Linking a list after one of its own records would close a cycle.
  AsmInvocationEvidence *tail = first;
  for (;;) {
    // Covers first == second too. With A, B, C as first and B as second, the walk stops at B and
    // returns A unchanged; linking C to B would make later walks and the free loop endless.
    if (tail == second) return first;
    if (tail->next == nullptr) break;
    tail = tail->next;
  }
  tail->next = second;
  return first;
}

void AsmCutpointListFree(AsmCutpoint *list) {
  while (list != nullptr) {
    AsmCutpoint *next = list->next;
    AssertionListFree(list->cases);
    AssertionListFree(list->reached);
    CexprExecStateListFree(list->states);
    free(list);
    list = next;
  }
}

// Frees a whole chain and what each record owns; null is fine. An owned field added to the record
// needs its release here. type_count must still be the count stored with types, because it bounds
// the loop in TypesFree.
void AsmEvidenceListFree(AsmInvocationEvidence *list) {
  while (list != nullptr) {
    AsmInvocationEvidence *next = list->next;
    free(list->statement_text);
    free(list->canonical_text);
    free(list->machine_profile);
    free(list->boundary_profile);
    free(list->schema);
    AsmProgramFree(list->program);
    TypesFree(list->types, list->type_count);
    AssertionFree(list->captured);
    CexprExecStateListFree(list->entry);
    ExprValListFree(list->inputs);
    ExprValListFree(list->output_addresses);
    ExprValListFree(list->register_locations);
    free(list->member_local_ids);
    AsmCutpointListFree(list->cutpoints);
    ExitListFree(list->exits);
    free(list);
    list = next;
  }
}

// Tells whether the unit still looks as it did when the record was made. Plain numbers are
// compared first, then the profile and schema texts, and only then are the statement text,
// canonical text and types rebuilt, which costs allocations. The captured states, program and
// exits take no part.
int32_t AsmEvidenceMatches(const AsmInvocationEvidence *record) {
  AsmUnit *unit = record->unit;
  if (unit == nullptr) return 0;
  if (record->unit_id != unit->id || record->function_id != unit->function_id ||
      record->operand_count != unit->operand_count || record->group_count != unit->group_count ||
      record->pointer_width != unit->pointer_width || record->fixed_one != unit->fixed_one) {
    return 0;
  }
  if (!TextEqual(record->machine_profile, unit->machine_profile) ||
      !TextEqual(record->boundary_profile, unit->boundary_profile) ||
      !TextEqual(record->schema, kSchema)) {
    return 0;
  }
  char *statement = ParsedAsmStmtToString(unit->stmt);
  char *canonical = AsmEvidenceCanonicalText(unit);
  bool texts = TextEqual(record->statement_text, statement) &&
               TextEqual(record->canonical_text, canonical);
  // Both rebuilt texts are released before the result is tested, so the early return below leaks
  // nothing.
  free(statement);
  free(canonical);
  if (!texts) return 0;
  uint32_t count = 0;
  Nimbratype **types = UnitTypes(unit, &count);
  // Counts are compared before any element, so the loop does not run past the shorter array when
  // they differ.
  bool same = count == record->type_count;
  for (uint32_t i = 0; same && i < count; i++) same = NimbratypeEqual(record->types[i], types[i]);
  TypesFree(types, count);
  return same ? 1 : 0;
}

// Adds two for each matching record, so three records return 6 and an empty list returns 0. A
// single mismatch raises the fatal error.
int32_t AsmEvidenceListCheck(AsmInvocationEvidence *list) {
  int32_t count = 0;
  for (; list != nullptr; list = list->next) {
    if (!AsmEvidenceMatches(list)) {
      FatalSymexecError("Inline assembly invocation evidence identity mismatch");
    }
    count += 2;
  }
  return count;
}
