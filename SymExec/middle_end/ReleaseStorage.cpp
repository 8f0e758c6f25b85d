/*
 * Searches a state's separation atoms for an address and takes out the atom that holds a whole
 * record there. The term search is the base: the assertion query runs it over atom addresses and
 * predicate arguments and stops at the first hit. Removal is stricter, since it compares only the
 * first argument, for equality, and then checks the predicate's name. The two queries only read,
 * while removal edits the separation list in place.
 */
#include "SymExec/middle_end/ReleaseStorage.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "semantics/env.h"

int32_t ExprValMentions(const ExprVal *term, const ExprVal *addr) {
  if (term == nullptr || addr == nullptr) return 0;
  // An explicit stack: terms from hostile annotations may be deep.
  std::vector<const ExprVal *> pending{term};
  while (!pending.empty()) {
    const ExprVal *t = pending.back();
    pending.pop_back();
    if (t == nullptr) continue;
    // Comparing before descending finds the address at any depth: for address p and term p + 1,
    // the sum differs, then its pushed base p matches.
    if (ExprValEqual(t, addr)) return 1;
    switch (static_cast<ExprValTag>(t->tag)) {
      case EXPR_VAL_CONST:
      case EXPR_VAL_FLOAT_CONST:
      case EXPR_VAL_REAL_LIT:
      case EXPR_VAL_SIZEOF:
      case EXPR_VAL_TIME_COST:
      case EXPR_VAL_STRING_LIT:
        continue;
      case EXPR_VAL_FIELD_ADDR:
        pending.push_back(t->field_addr.base);
        continue;
      case EXPR_VAL_PTR_OFFSET:
        pending.push_back(t->ptr_offset.base);
        pending.push_back(t->ptr_offset.index);
        continue;
      case EXPR_VAL_UNOP:
        pending.push_back(t->unop.operand);
        continue;
      case EXPR_VAL_BINOP:
        pending.push_back(t->binop.left);
        pending.push_back(t->binop.right);
        continue;
      case EXPR_VAL_APP:
        if (t->app.args != nullptr) {
          for (ExprValListNode *n = t->app.args->head; n != nullptr; n = n->next) {
            pending.push_back(n->value);
          }
        }
        continue;
      case EXPR_VAL_INDEX:
        pending.push_back(t->index.list);
        pending.push_back(t->index.index);
        continue;
    }
    // Every handled tag continues the loop, so only a tag without a case gets here.
    FatalInternalError("ExprValMentions: unknown term tag %u", t->tag);
  }
  return 0;
}

int32_t AssertionMentionsAddress(const Assertion *assertion, const ExprVal *addr) {
  if (assertion == nullptr) return 0;
  for (const SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    switch (static_cast<SepKind>(sep->tag)) {
      case SEP_DATA_AT:
        // Only the cell's address counts; a cell elsewhere that merely stores this address as its
        // value is no mention. Predicate atoms differ: all their arguments are searched.
        if (ExprValMentions(sep->data_at.addr, addr)) return 1;
        continue;
      case SEP_UNDEF_DATA_AT:
        if (ExprValMentions(sep->undef_data_at.addr, addr)) return 1;
        continue;
      case SEP_ARR:
        if (ExprValMentions(sep->arr.addr, addr)) return 1;
        continue;
      case SEP_PRED:
        if (sep->pred.args != nullptr) {
          for (const ExprValListNode *a = sep->pred.args->head; a != nullptr; a = a->next) {
            if (ExprValMentions(a->value, addr)) return 1;
          }
        }
        continue;
    }
    FatalInternalError("AssertionMentionsAddress: unknown atom tag %u", sep->tag);
  }
  return 0;
}

namespace {

bool IsWholeRecordPredName(const char *name) {
  static const char *const kPrefixes[] = {"StructPred", "UnionPred", "UndefStructPred",
                                          "UndefUnionPred"};
  if (name == nullptr) return false;
  for (const char *prefix : kPrefixes) {
    // The match is anchored at the start of the name, so "StructPred" does not cover
    // "UndefStructPred" and the undefined forms need their own entries.
    if (strncmp(name, prefix, strlen(prefix)) == 0) return true;
  }
  return false;
}

}  // namespace

Assertion *RecordWholePredRemove(Assertion *assertion, const ExprVal *addr, SymbolEnv *env) {
  // Walking by link rather than by node lets the head and inner nodes be unlinked the same way.
  for (SepList **link = &assertion->sep_list; *link != nullptr; link = &(*link)->next) {
    const Sep *sep = (*link)->sep;
    if (sep->tag != SEP_PRED || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
    if (sep->pred.args == nullptr || sep->pred.args->head == nullptr) continue;
    if (!ExprValEqual(sep->pred.args->head->value, addr)) continue;
    LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(sep->pred.ref.value), env);
    if (var == nullptr || !IsWholeRecordPredName(var->name)) continue;
    // Saved first, because the next assignment makes *link the following node.
    SepList *node = *link;
    *link = node->next;
    SepFree(node->sep);
    free(node);
    // One call removes one atom; a second match further on stays.
    return assertion;
  }
  return nullptr;
}
