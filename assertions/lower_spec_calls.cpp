// Prepared call annotations: the record the translation of parsed calls
// reads, made once per call annotation and kept in the annotation itself.
#include <cstdlib>

#include "assertions/lower_spec.h"
#include "common/diag.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

namespace {

// Adapts PreparedCallAnnotationFree to the void * signature stored in checked_free, so the
// annotation can release its record without naming the record type.
void ReleasePrepared(void *record) {
  PreparedCallAnnotationFree(static_cast<PreparedCallAnnotation *>(record));
}

// Only the bindings are duplicated. The other fields are plain assignments from the annotation and
// PreparedCallAnnotationFree releases none of them, so whatever they point to must outlive the
// record. The next link stays null until PrepareChain sets it.
PreparedCallAnnotation *PrepareOne(const ParsedCallAnnotation *annot) {
  auto *record = static_cast<PreparedCallAnnotation *>(xmalloc(sizeof(PreparedCallAnnotation)));
  *record = PreparedCallAnnotation{};
  record->leading = annot->name;
  record->type_args = annot->type_args;
  record->bindings = CallBindingListCopy(annot->bindings);
  record->spec_name = annot->spec_name;
  record->mark_name = annot->mark_name;
  record->by_names = annot->by_names;
  record->branch_names = annot->branch_selectors;
  return record;
}

// Works in two passes because a record can link only to a successor that has already been rebuilt.
// For annotations A, B, C the second pass sets A's record to point to B's and B's to C's, while
// C's keeps its null next.
void PrepareChain(ParsedCallAnnotation *chain) {
  for (ParsedCallAnnotation *a = chain; a != nullptr; a = a->next) {
    // Preparing again (an expression checked twice) replaces the old record.
    if (a->checked != nullptr && a->checked_free != nullptr) a->checked_free(a->checked);
    a->checked = PrepareOne(a);
    a->checked_free = ReleasePrepared;
  }
  for (ParsedCallAnnotation *a = chain; a != nullptr && a->next != nullptr; a = a->next) {
    static_cast<PreparedCallAnnotation *>(a->checked)->next =
        static_cast<PreparedCallAnnotation *>(a->next->checked);
  }
}

// Declared early because initializers and their item lists recurse into each other.
void PrepareInitializer(ParsedInitializer *init);

void PrepareInitItems(ParsedInitItem *items) {
  for (ParsedInitItem *item = items; item != nullptr; item = item->next) {
    PrepareInitializer(item->init);
  }
}

void PrepareInitializer(ParsedInitializer *init) {
  if (init == nullptr) return;
  switch (static_cast<ParsedInitializerKind>(init->kind)) {
    case PI_EXPR:
      PrepareCallAnnotations(init->expr);
      return;
    case PI_LIST:
      PrepareInitItems(init->items);
      return;
  }
  FatalInternalError("PrepareCallAnnotations: unknown initializer tag %d", init->kind);
}

}  // namespace

// Appends through a pointer to the last next field, so the copy keeps the source order and an
// empty list gives null. The result must go to CallBindingListFree.
CallBinding *CallBindingListCopy(const ParsedTermBinding *list) {
  CallBinding *head = nullptr;
  CallBinding **tail = &head;
  for (; list != nullptr; list = list->next) {
    auto *copy = static_cast<CallBinding *>(xmalloc(sizeof(CallBinding)));
    copy->name = list->name;
    // The type is shared by taking a reference, which CallBindingListFree gives back; the value is
    // a separate copy.
    copy->type = list->type != nullptr ? AtypeRetain(list->type) : nullptr;
    copy->value = ParsedAssertionCopy(list->value);
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

void CallBindingListFree(CallBinding *list) {
  while (list != nullptr) {
    CallBinding *next = list->next;
    if (list->type != nullptr) AtypeRelease(list->type);
    ParsedAssertionFree(list->value);
    free(list);
    list = next;
  }
}

// Does not follow next: each record in a chain is held by its own annotation, so freeing the
// successors here would release them twice.
void PreparedCallAnnotationFree(PreparedCallAnnotation *record) {
  if (record == nullptr) return;
  CallBindingListFree(record->bindings);
  free(record);
}

// Walks the whole expression tree, but only call nodes get records. Null subexpressions are
// accepted, so callers need not test optional children.
void PrepareCallAnnotations(ParsedExpr *e) {
  if (e == nullptr) return;
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_VAR:
    case PE_SIZEOF_TYPE:
    // The operand of sizeof is not entered, so calls inside it get no record from this walk.
    case PE_SIZEOF_EXPR:
    case PE_ENUMERATOR:
      return;
    case PE_BINOP:
      PrepareCallAnnotations(e->binop.left);
      PrepareCallAnnotations(e->binop.right);
      return;
    case PE_UNOP:
      PrepareCallAnnotations(e->unop.operand);
      return;
    case PE_CAST:
      PrepareCallAnnotations(e->cast.operand);
      return;
    // Callee and arguments come before the call's own chain, so in f(g(x)) the annotations of g
    // are prepared before those of f.
    case PE_CALL:
      PrepareCallAnnotations(e->call.callee);
      for (ParsedArg *arg = e->call.args; arg != nullptr; arg = arg->next) {
        PrepareCallAnnotations(arg->expr);
      }
      PrepareChain(e->call.annot);
      return;
    case PE_DEREF:
    case PE_ADDRESS_OF:
      PrepareCallAnnotations(e->operand.operand);
      return;
    case PE_DOT:
    case PE_ARROW:
      PrepareCallAnnotations(e->member.operand);
      return;
    case PE_INDEX:
      PrepareCallAnnotations(e->index.array);
      PrepareCallAnnotations(e->index.index);
      return;
    case PE_CONDITIONAL:
      PrepareCallAnnotations(e->conditional.cond);
      PrepareCallAnnotations(e->conditional.then_expr);
      PrepareCallAnnotations(e->conditional.else_expr);
      return;
    case PE_COMPOUND_LIT:
      // Returns to this function for each expression found in the initializer, however deeply the
      // lists nest.
      PrepareInitializer(e->compound.init);
      return;
  }
  // The switch has no default, so a new expression kind ends here until it gets a case of its own.
  FatalInternalError("PrepareCallAnnotations: unknown expression tag %d", e->kind);
}
