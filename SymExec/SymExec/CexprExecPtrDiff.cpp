// The difference of two pointers to one element type (declared in
// CexprExec.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/CexprExec.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/array_builtin.h"

namespace {

ExprVal *PopOperand(CexprExecState *state) {
  ExprVal *v = StackPop(state);
  if (v == nullptr) FatalSymexecError("StackPop: stack underflow");
  return v;
}

// A pointer as base plus an offset in elements of the pointee: the chain of
// offsets of that element storage type, down to a base that is no such
// offset.
struct Split {
  const ExprVal *base;
  ExprVal *offset;  // owned
};

Split SplitPointer(const ExprVal *p, const StoreCType *element) {
  Split s{p, nullptr};
  while (s.base->tag == EXPR_VAL_PTR_OFFSET && element != nullptr &&
         StoreCTypeEqual(s.base->ptr_offset.element, element)) {
    ExprVal *index = ExprValDeepCopy(s.base->ptr_offset.index);
    s.offset = s.offset == nullptr ? index : ExprValNewBinop(EXPR_BINOP_ADD, index, s.offset);
    s.base = s.base->ptr_offset.base;
  }
  if (s.offset == nullptr) s.offset = ExprValNewConst(0);
  return s;
}

bool EndsWithShape(const std::string &name, const std::string &module) {
  static const char *const kWhole[] = {"full", "undef_full", "mixed_full", "full_shape"};
  for (const char *shape : kWhole) {
    if (name == module + "." + shape || name == module + "::" + shape) return true;
  }
  return false;
}

// The element count of the object at base that the state holds whole as an
// array of the pointee (its second argument), or 1 for a single cell of the
// pointee; null when the state shows no such object.
const ExprVal *ObjectLength(const Assertion *assertion, const ExprVal *base,
                            const Nimbratype *pointee, const StoreCType *element, SymbolEnv *env) {
  static const ExprVal *const kOne = ExprValNewConst(1);
  std::string module;
  int32_t family = arrayBuiltinIndexOfNimbratype(pointee);
  if (family >= 0) {
    module = std::string(arrayBuiltinTypeName(family)) + "Array";
  } else if (pointee->t == NT_STRUCT) {
    RecordInfo *record = EnvFindStructById(pointee->id, env);
    if (record != nullptr) {
      char *name = RecordArrayPredName(record, env);
      module = name != nullptr ? name : "";
      free(name);
    }
  }
  for (const SepList *n = assertion->sep_list; n != nullptr; n = n->next) {
    const Sep *sep = n->sep;
    switch (static_cast<SepKind>(sep->tag)) {
      case SEP_DATA_AT:
        if (element != nullptr && ExprValEqual(sep->data_at.addr, base) &&
            StoreCTypeEqual(sep->data_at.type, element)) {
          return kOne;
        }
        continue;
      case SEP_UNDEF_DATA_AT:
        if (element != nullptr && ExprValEqual(sep->undef_data_at.addr, base) &&
            StoreCTypeEqual(sep->undef_data_at.type, element)) {
          return kOne;
        }
        continue;
      case SEP_ARR:
        continue;
      case SEP_PRED: {
        if (module.empty() || sep->pred.ref.kind != LOGIC_REF_FREE) continue;
        if (ExprValListLength(sep->pred.args) < 2) continue;
        const ExprValListNode *first = sep->pred.args->head;
        if (!ExprValEqual(first->value, base)) continue;
        LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(sep->pred.ref.value), env);
        if (var == nullptr || var->name == nullptr || !EndsWithShape(var->name, module)) continue;
        return first->next->value;
      }
    }
  }
  return nullptr;
}

Prop *Le(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_LE, a, b); }

}  // namespace

CexprExecStateSet *StackPointerDiffOp(CexprExecStateSet *set, const Nimbratype *pointee,
                                      SymbolEnv *env) {
  StoreCType *element = pointee != nullptr ? StoreCTypeFromNimbratype(pointee) : nullptr;
  for (CexprExecState *s = set->states; s != nullptr; s = s->next) {
    ExprVal *right = PopOperand(s);
    ExprVal *left = PopOperand(s);
    Split q = SplitPointer(left, element);
    Split p = SplitPointer(right, element);
    ExprVal *value = nullptr;
    PropList *safety = nullptr;
    const ExprVal *length = ExprValEqual(q.base, p.base)
                                ? ObjectLength(s->assertion, q.base, pointee, element, env)
                                : nullptr;
    if (ExprValEqual(q.base, p.base)) {
      // One base: C's difference counts the elements between the two.
      ExprVal *elements =
          ExprValNewBinop(EXPR_BINOP_SUB, ExprValDeepCopy(q.offset), ExprValDeepCopy(p.offset));
      value = ExprValSimplify(elements, env);
      ExprValFree(elements);
    } else {
      value = ExprValNewBinop(
          EXPR_BINOP_DIV,
          ExprValNewBinop(EXPR_BINOP_SUB, ExprValDeepCopy(left), ExprValDeepCopy(right)),
          ExprValNewSizeOf(NimbratypeDeepCopy(pointee)));
    }
    if (length != nullptr) {
      // Both point into the object or one past its end.
      safety = PropListPrepend(Le(ExprValDeepCopy(q.offset), ExprValDeepCopy(length)), safety);
      safety = PropListPrepend(Le(ExprValNewConst(0), ExprValDeepCopy(q.offset)), safety);
      safety = PropListPrepend(Le(ExprValDeepCopy(p.offset), ExprValDeepCopy(length)), safety);
      safety = PropListPrepend(Le(ExprValNewConst(0), ExprValDeepCopy(p.offset)), safety);
    } else {
      // Nothing shows that the two point into one object: the condition
      // stays open, and the difference is only that of the addresses.
      safety = PropListPrepend(PropNewFalse(), nullptr);
    }
    WitnessSetAppendSafety(set->witnesses,
                           SafetyCheckerWitOver(s->assertion, safety, nullptr, env));
    ExprValFree(q.offset);
    ExprValFree(p.offset);
    ExprValFree(left);
    ExprValFree(right);
    StackPush(s, value);
  }
  StoreCTypeFree(element);
  return NormalizeStackTops(set, env);
}
