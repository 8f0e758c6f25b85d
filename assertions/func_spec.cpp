// Function and function-pointer specifications: copy, release, equality,
// substitution and the name checks.
#include "assertions/func_spec.h"

#include <cstdlib>
#include <cstring>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/list_scheme.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace {

// The reserved words of the proof languages.
const char *const kReservedWords[] = {
    "ALL",      "Assertion", "Axiom",  "CoFixpoint", "Definition", "EX",     "Fixpoint",
    "Hypothesis", "Padding", "Parameter", "Prop",    "SProp",      "Set",    "TT",
    "Theorem",  "Type",      "Variable", "_",        "as",         "at",     "by",
    "cofix",    "else",      "end",    "exists",     "exists2",    "fix",    "fn",
    "for",      "forall",    "fun",    "if",         "in",         "let",    "match",
    "mod",      "return",    "sizeof", "then",       "using",      "where",  "with",
};

// Shared exit for a missing name; it does not return, so RequireName can hand back a pointer its
// callers use without a null check.
[[noreturn]] void Unnamed() { FatalInternalError("function specification has no name"); }

const char *RequireName(const FuncSpec *spec) {
  if (spec->name == nullptr) Unnamed();
  return spec->name;
}

// Adds a reference and returns the same type, so original and copy share one object.
// FuncInfoCopyFree gives that reference back through CTypeRelease; a null type passes through.
CType *RetainCType(CType *type) {
  if (type != nullptr) type->references++;
  return type;
}

// Builds a func_info that outlives its source: name, parameter list and specifications are copied,
// and the result type gains a reference. Release it with FuncInfoCopyFree, which undoes exactly
// these steps.
func_info *FuncInfoCopy(const func_info *func) {
  func_info *copy = static_cast<func_info *>(xmalloc(sizeof(func_info)));
  // Zeroing first means that a field not set below reads as zero or null in the copy.
  memset(static_cast<void *>(copy), 0, sizeof(func_info));
  copy->id = func->id;
  copy->name = xstrdup(func->name);
  copy->result = RetainCType(func->result);
  copy->params = CTypeListCopy(func->params);
  copy->specs = FuncSpecListDeepCopy(func->specs);
  return copy;
}

// Counterpart of FuncInfoCopy. The result type is released rather than freed because others may
// still hold it.
void FuncInfoCopyFree(func_info *func) {
  if (func == nullptr) return;
  CTypeRelease(func->result);
  CTypeListFree(func->params);
  free(func->name);
  FuncSpecListFree(func->specs);
  free(func);
}

// Compares two binder lists by position, looking only at sort and type or kind. Binder names take
// no part, so lists that differ by renaming alone are equal.
bool ClosedTypesEqual(const ClosedBinderList *a, const ClosedBinderList *b) {
  size_t n = ClosedBinderListSize(a);
  if (n != ClosedBinderListSize(b)) return false;
  for (size_t i = 0; i < n; i++) {
    const ClosedBinder *x = ClosedBinderListAt(const_cast<ClosedBinderList *>(a), i);
    const ClosedBinder *y = ClosedBinderListAt(const_cast<ClosedBinderList *>(b), i);
    // The sorts must agree before the next test, which picks type or kind from x's sort alone and
    // reads the same member of y.
    if (x->sort != y->sort) return false;
    if (x->sort == BINDER_TERM ? !CoreTypeEqual(x->type, y->type)
                               : !CoreKindEqual(x->kind, y->kind)) {
      return false;
    }
  }
  return true;
}

// Compares the shape first, then the contents. Bodies refer to binders by index, so the index only
// means the same thing when the binder counts agree: with one With binder and one parameter, index
// 1 in require is the With binder, but with no With binder and two parameters it is the first
// parameter.
bool SpecsEqual(const FuncSpec *a, const FuncSpec *b) {
  if (!ClosedTypesEqual(&a->param_binders, &b->param_binders)) return false;
  if (ClosedBinderListSize(&a->with_binders) != ClosedBinderListSize(&b->with_binders)) return false;
  if (ClosedBinderListSize(&a->type_binders) != ClosedBinderListSize(&b->type_binders)) return false;
  // Settled before the postconditions are compared, because a value binder takes index 0 there and
  // shifts the other indices by one.
  if (a->post.ret.kind != b->post.ret.kind) return false;
  if (!AssertionListEqual(a->require, b->require)) return false;
  if (!AssertionListEqual(a->post.ensure, b->post.ensure)) return false;
  if (!ClosedTypesEqual(&a->with_binders, &b->with_binders)) return false;
  if (!ClosedTypesEqual(&a->type_binders, &b->type_binders)) return false;
  // The kinds already match, so one test on a decides which union member is read from both.
  if (a->post.ret.kind == SPEC_RETURN_EXPR) return ExprValEqual(a->post.ret.expr, b->post.ret.expr);
  if (a->post.ret.kind == SPEC_RETURN_VALUE) {
    return CoreTypeEqual(a->post.ret.binder.type, b->post.ret.binder.type);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names

const char *CoqReservedNamePrefix(const char *name) {
  if (name == nullptr) return "";
  // A name that already has the prefix gets it once more, which keeps the results apart: "at"
  // leads to "orvo_at", while "orvo_at" itself leads to "orvo_orvo_at".
  if (StrStartsWith(name, "orvo_")) return "orvo_";
  // Whole words only, and case counts: "end" and "Set" match, "ending" and "set" do not.
  for (const char *word : kReservedWords) {
    if (strcmp(name, word) == 0) return "orvo_";
  }
  return "";
}

// Checks names only, not contracts. Names repeated inside others are not looked for, and with an
// empty list nothing in others is examined.
void FuncSpecListCheckNames(const FuncSpec *list, const FuncSpec *others) {
  for (const FuncSpec *spec = list; spec != nullptr; spec = spec->next) {
    const char *name = RequireName(spec);
    // Starting after spec keeps it from matching itself and visits each pair once.
    for (const FuncSpec *later = spec->next; later != nullptr; later = later->next) {
      if (strcmp(RequireName(later), name) == 0) {
        FatalSyntaxError("Redefinition of function specs %s", name);
      }
    }
    for (const FuncSpec *other = others; other != nullptr; other = other->next) {
      if (strcmp(RequireName(other), name) == 0) {
        FatalSyntaxError("Redefinition of function specs %s", name);
      }
    }
  }
}

namespace {

// Null equals only null; a null text and an empty one are different.
bool SameText(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// A specification whose contract or base differs from the earlier one of
// its name: both places in the hints.
[[noreturn]] void RestatedDifferently(const FuncSpec *spec, const FuncSpec *earlier) {
  // Both branches give a heap string, so the caller can free either result the same way.
  auto place = [](const FuncSpec *s) {
    return s->written_file != nullptr ? xformat("%s:%d", s->written_file, s->written_line)
                                      : xstrdup("(no source)");
  };
  char *first = place(earlier);
  char *again = place(spec);
  AddErrorHint("Specification `%s' first written at %s\n", spec->name, first);
  // FuncSpecRestated comes here when the contract or the base differs. Equal canonical texts
  // therefore leave the base as the difference; a missing text on either side is reported as
  // another contract.
  const bool same_contract = spec->canonical != nullptr &&
                             SameText(spec->canonical, earlier->canonical);
  AddErrorHint("Written again at %s with %s\n", again,
               same_contract ? "another base specification" : "another contract");
  // Freed before the fatal call, since control does not come back here afterwards.
  free(first);
  free(again);
  AddErrorHint(
      "A later declaration or the definition may restate a specification only with the same "
      "contract (parameters and binders may be renamed) and the same base; give a different "
      "contract a name of its own.\n");
  FatalSyntaxError("Redefinition of function specs %s", spec->name);
}

}  // namespace

// The first entry of others with the same name decides; later ones are not consulted. The result
// points into others and stays owned by it.
const FuncSpec *FuncSpecRestated(const FuncSpec *spec, const FuncSpec *others) {
  const char *name = RequireName(spec);
  for (const FuncSpec *other = others; other != nullptr; other = other->next) {
    if (strcmp(RequireName(other), name) != 0) continue;
    // A missing canonical text on either side counts as a difference, even when both are missing,
    // because then nothing shows that the contracts agree. For derived_by two nulls do agree:
    // neither has a base.
    if (spec->canonical == nullptr || other->canonical == nullptr ||
        strcmp(spec->canonical, other->canonical) != 0 ||
        !SameText(spec->derived_by, other->derived_by)) {
      RestatedDifferently(spec, other);
    }
    return other;
  }
  return nullptr;
}

// Moves the specifications one by one from list to kept, in their order. With list f, g, h and
// others holding the same g, the result is f, h and the new g is freed. Names repeated within list
// itself are not noticed here; FuncSpecListCheckNames does that.
FuncSpec *FuncSpecListDropRestated(FuncSpec *list, const FuncSpec *others) {
  FuncSpec *kept = nullptr;
  FuncSpec **tail = &kept;
  while (list != nullptr) {
    FuncSpec *spec = list;
    list = spec->next;
    // Cuts the specification out of its chain. Freeing it then cannot reach the rest, and
    // whichever one is kept last already ends the result with null.
    spec->next = nullptr;
    const FuncSpec *earlier = nullptr;
    try {
      earlier = FuncSpecRestated(spec, others);
    } catch (...) {
      // A fatal path that unwinds leaves nothing behind.
      FuncSpecListFree(spec);
      // At this point the specification in hand, the unvisited rest and the kept ones are three
      // separate chains, so each is freed once.
      FuncSpecListFree(list);
      FuncSpecListFree(kept);
      throw;
    }
    if (earlier != nullptr) {
      FuncSpecFree(spec);
      continue;
    }
    *tail = spec;
    // tail points at the next field of the last kept specification, or at kept itself while none
    // is, so appending needs no case for the first element.
    tail = &spec->next;
  }
  return kept;
}

// ---------------------------------------------------------------------------
// Return parts

void SpecReturnInitNone(SpecReturn *out) { memset(static_cast<void *>(out), 0, sizeof(*out)); }

// Takes over expr, which SpecReturnDispose later frees. Whatever out held before is overwritten
// without being released, so dispose of a filled one first.
void SpecReturnInitExpr(SpecReturn *out, ExprVal *expr) {
  if (expr == nullptr) FatalInternalError("expression return requires a value");
  SpecReturnInitNone(out);
  out->kind = SPEC_RETURN_EXPR;
  out->expr = expr;
}

// The binder is stored as it is, not duplicated, so the caller must not free its own afterwards.
void SpecReturnInitValue(SpecReturn *out, ClosedBinder binder) {
  SpecReturnInitNone(out);
  out->kind = SPEC_RETURN_VALUE;
  out->binder = binder;
}

// Treats out as raw storage and does not release earlier contents. The kind selects the union
// member, so the expression and the binder are copied by different means.
void SpecReturnCopy(SpecReturn *out, const SpecReturn *source) {
  switch (static_cast<SpecReturnKind>(source->kind)) {
    case SPEC_RETURN_NONE:
      SpecReturnInitNone(out);
      return;
    case SPEC_RETURN_EXPR:
      if (source->expr == nullptr) FatalInternalError("expression return requires a value");
      SpecReturnInitExpr(out, ExprValDeepCopy(source->expr));
      return;
    case SPEC_RETURN_VALUE: {
      // The copy is made in a local because SpecReturnInitValue clears all of out before storing
      // the binder.
      ClosedBinder binder{};
      ClosedBinderCopy(&binder, &source->binder);
      SpecReturnInitValue(out, binder);
      return;
    }
  }
  // Each case above returns, so only a kind outside the enum gets here.
  FatalInternalError("invalid spec return kind");
}

// Frees the union member that the kind names, then resets to no return part. The kind has to be
// read before the reset, and a second call finds nothing to free.
void SpecReturnDispose(SpecReturn *ret) {
  if (ret->kind == SPEC_RETURN_VALUE) ClosedBinderFree(&ret->binder);
  if (ret->kind == SPEC_RETURN_EXPR) ExprValFree(ret->expr);
  SpecReturnInitNone(ret);
}

void SpecReturnPartCopy(SpecReturnPart *out, const SpecReturnPart *source) {
  SpecReturnCopy(&out->ret, &source->ret);
  out->ensure = AssertionListDeepCopy(source->ensure);
}

// Leaves the part empty but reusable, with no return part and no branches; the storage of the part
// itself belongs to the caller.
void SpecReturnPartDispose(SpecReturnPart *part) {
  SpecReturnDispose(&part->ret);
  AssertionListFree(part->ensure);
  part->ensure = nullptr;
}

// ---------------------------------------------------------------------------
// Specifications

FuncSpec *FuncSpecDeepCopy(const FuncSpec *spec) {
  if (spec == nullptr) return nullptr;
  // Stops on a nameless specification before anything is allocated.
  RequireName(spec);
  FuncSpec *copy = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
  // Besides giving the binder lists a zero start, this leaves next null: the copy stands alone,
  // and FuncSpecListDeepCopy does the linking.
  memset(static_cast<void *>(copy), 0, sizeof(FuncSpec));
  ClosedBinderListCopy(&copy->type_binders, &spec->type_binders);
  ClosedBinderListCopy(&copy->with_binders, &spec->with_binders);
  copy->with_count = spec->with_count;
  ClosedBinderListCopy(&copy->param_binders, &spec->param_binders);
  copy->require = AssertionListDeepCopy(spec->require);
  SpecReturnPartCopy(&copy->post, &spec->post);
  copy->end_line = spec->end_line;
  copy->fp_spec_id = spec->fp_spec_id;
  copy->name = xstrdup(spec->name);
  copy->derived_by = xstrdup(spec->derived_by);
  // The file name is interned, so the pointer is shared and FuncSpecFree leaves it alone, unlike
  // name, derived_by and canonical.
  copy->written_file = spec->written_file;
  copy->written_line = spec->written_line;
  copy->canonical = xstrdup(spec->canonical);
  return copy;
}

// link is the place where the next copy's address goes, first head and then the next field of the
// latest copy. The order is kept, and an empty list gives null.
FuncSpec *FuncSpecListDeepCopy(const FuncSpec *list) {
  FuncSpec *head = nullptr;
  FuncSpec **link = &head;
  for (; list != nullptr; list = list->next) {
    *link = FuncSpecDeepCopy(list);
    link = &(*link)->next;
  }
  return head;
}

// Does not follow next. Freeing a specification that is still linked leaves its neighbours
// allocated, so the caller must unlink it or save next first.
void FuncSpecFree(FuncSpec *spec) {
  if (spec == nullptr) return;
  ClosedBinderListFree(&spec->type_binders);
  ClosedBinderListFree(&spec->with_binders);
  ClosedBinderListFree(&spec->param_binders);
  AssertionListFree(spec->require);
  SpecReturnPartDispose(&spec->post);
  free(spec->name);
  free(spec->derived_by);
  free(spec->canonical);
  free(spec);
}

void FuncSpecListFree(FuncSpec *list) {
  while (list != nullptr) {
    // Read before the free, since the node is gone afterwards.
    FuncSpec *next = list->next;
    FuncSpecFree(list);
    list = next;
  }
}

void FuncSpecListSubstPolyType(FuncSpec *list, const PolyType *pattern,
                               const PolyType *replacement) {
  // With either side missing the whole list stays unchanged.
  if (pattern == nullptr || replacement == nullptr) return;
  // The same substitution is needed in two forms: assertions and return terms take the PolyType,
  // binder types the CoreType.
  CoreType *from = CoreTypeFromPolyType(pattern);
  CoreType *to = CoreTypeFromPolyType(replacement);
  for (FuncSpec *spec = list; spec != nullptr; spec = spec->next) {
    AssertionListSubstPolyType(spec->require, pattern, replacement, nullptr);
    AssertionListSubstPolyType(spec->post.ensure, pattern, replacement, nullptr);
    for (size_t i = 0; i < ClosedBinderListSize(&spec->with_binders); i++) {
      ClosedBinderSubstType(ClosedBinderListAt(&spec->with_binders, i), from, to);
    }
    for (size_t i = 0; i < ClosedBinderListSize(&spec->param_binders); i++) {
      ClosedBinderSubstType(ClosedBinderListAt(&spec->param_binders, i), from, to);
    }
    // Only a value binder carries a type of its own; a return expression is rewritten as a term
    // and the result stored back. With no return part there is nothing to do.
    if (spec->post.ret.kind == SPEC_RETURN_VALUE) {
      ClosedBinderSubstType(&spec->post.ret.binder, from, to);
    } else if (spec->post.ret.kind == SPEC_RETURN_EXPR) {
      spec->post.ret.expr = ExprValSubstPolyType(spec->post.ret.expr, pattern, replacement);
    }
  }
  // Gives back the two references made above; they serve only this call.
  CoreTypeRelease(from);
  CoreTypeRelease(to);
}

// ---------------------------------------------------------------------------
// Function-pointer specifications

FPSpec *CreateFPSpec(ExprVal *addr, const func_info *func) {
  // The new specification takes over addr, which FPSpecFree frees, but only copies func, so the
  // caller keeps its func_info.
  if (addr == nullptr || func == nullptr) {
    FatalSymexecError("CreateFPSpec requires a non-NULL address and function");
  }
  FPSpec *spec = static_cast<FPSpec *>(xmalloc(sizeof(FPSpec)));
  memset(static_cast<void *>(spec), 0, sizeof(FPSpec));
  spec->kind = FP_SPEC_FUNC;
  spec->func.addr = addr;
  spec->func.info = FuncInfoCopy(func);
  return spec;
}

// Turns a constant's id into a reference and then builds as CreateFPSpecPredFromRef does, taking
// over both lists.
FPSpec *CreateFPSpecPred(int32_t id, PolyTypeList *type_args, ExprValList *args) {
  LogicVarRef ref;
  LogicVarRefOfId(&ref, static_cast<uint32_t>(id));
  return CreateFPSpecPredFromRef(ref, type_args, args);
}

// Takes over type_args and args without copying them; callers that want to keep theirs pass deep
// copies, as FPSpecDeepCopy does.
FPSpec *CreateFPSpecPredFromRef(LogicVarRef ref, PolyTypeList *type_args, ExprValList *args) {
  FPSpec *spec = static_cast<FPSpec *>(xmalloc(sizeof(FPSpec)));
  memset(static_cast<void *>(spec), 0, sizeof(FPSpec));
  spec->kind = FP_SPEC_PRED;
  spec->pred.ref = ref;
  spec->pred.type_args = type_args;
  spec->pred.args = args;
  return spec;
}

// False for null, as is FPSpecIsPred, so callers may use the two tests in place of a null check
// before reading the union.
bool FPSpecIsFunc(const FPSpec *spec) { return spec != nullptr && spec->kind == FP_SPEC_FUNC; }

bool FPSpecIsPred(const FPSpec *spec) { return spec != nullptr && spec->kind == FP_SPEC_PRED; }

FPSpec *FPSpecDeepCopy(const FPSpec *spec) {
  if (spec == nullptr) return nullptr;
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED:
      return CreateFPSpecPredFromRef(spec->pred.ref, PolyTypeListDeepCopy(spec->pred.type_args),
                                     ExprValListDeepCopy(spec->pred.args));
    case FP_SPEC_FUNC:
      // Only the address is copied here, because CreateFPSpec copies the func_info itself; copying
      // it here too would leak one. The info must not be null, which CreateFPSpec treats as fatal.
      return CreateFPSpec(ExprValDeepCopy(spec->func.addr), spec->func.info);
  }
  FatalSymexecError("Unknown function pointer specification kind");
}

// The kind decides which union member is owned and freed; reading the other one would take
// unrelated bits for pointers.
void FPSpecFree(FPSpec *spec) {
  if (spec == nullptr) return;
  switch (static_cast<FPSpecKind>(spec->kind)) {
    case FP_SPEC_PRED:
      PolyTypeListFree(spec->pred.type_args);
      ExprValListFree(spec->pred.args);
      break;
    case FP_SPEC_FUNC:
      ExprValFree(spec->func.addr);
      FuncInfoCopyFree(spec->func.info);
      break;
  }
  free(spec);
}

// Visits the address of a function, or the term arguments of a predicate in order. Terms inside a
// function's held specifications and the type arguments are not visited. The visitor receives the
// term and not its slot, so it cannot put another term in its place.
void FPSpecForEachTerm(FPSpec *spec, void (*visitor)(ExprVal *term, void *data), void *data) {
  if (spec == nullptr || visitor == nullptr) return;
  if (spec->kind == FP_SPEC_FUNC) {
    visitor(spec->func.addr, data);
    return;
  }
  if (spec->kind != FP_SPEC_PRED || spec->pred.args == nullptr) return;
  // The link is read after the visitor returns, so the visitor must not remove or free the current
  // node.
  for (ExprValListNode *node = spec->pred.args->head; node != nullptr; node = node->next) {
    visitor(node->value, data);
  }
}

// The kind tests come first, so the union is read as a predicate only when both sides are one.
bool FPSpecPredEqual(const FPSpec *a, const FPSpec *b) {
  return FPSpecIsPred(a) && FPSpecIsPred(b) && LogicVarRefEqual(&a->pred.ref, &b->pred.ref) &&
         PolyTypeListEqual(a->pred.type_args, b->pred.type_args) &&
         ExprValListEqual(a->pred.args, b->pred.args);
}

// Compares what two functions promise and leaves out their addresses; FPSpecEqual adds those. The
// specifications are compared in chain order, so the same contracts in another order are unequal.
bool FPSpecFuncEqual(const FPSpec *a, const FPSpec *b) {
  if (!FPSpecIsFunc(a) || !FPSpecIsFunc(b)) return false;
  const func_info *x = a->func.info;
  const func_info *y = b->func.info;
  // A missing func_info equals nothing, not even another missing one.
  if (x == nullptr || y == nullptr) return false;
  if (!CTypeEqual(x->result, y->result) || !CTypeListEqual(x->params, y->params)) return false;
  const FuncSpec *s = x->specs;
  const FuncSpec *t = y->specs;
  for (; s != nullptr && t != nullptr; s = s->next, t = t->next) {
    if (!SpecsEqual(s, t)) return false;
  }
  // Both chains must end together: two specifications against the same two and a third are
  // unequal.
  return s == nullptr && t == nullptr;
}

// One predicate is enough to choose the predicate comparison, which rejects a mixed pair. Null is
// neither kind, so it is equal to nothing, null included.
bool FPSpecEqual(const FPSpec *a, const FPSpec *b) {
  if (FPSpecIsPred(a) || FPSpecIsPred(b)) return FPSpecPredEqual(a, b);
  if (!FPSpecIsFunc(a) || !FPSpecIsFunc(b)) return false;
  return ExprValEqual(a->func.addr, b->func.addr) && FPSpecFuncEqual(a, b);
}

// Works in place and returns the list it was given. Terms are stored back from the result of each
// substitution, so pointers to the old terms should not be kept across the call.
FPSpecList *FPSpecListSubst(FPSpecList *list, const ExprVal *pattern, const ExprVal *replacement,
                            SymbolEnv *env) {
  if (list == nullptr) return nullptr;
  for (FPSpecListNode *node = list->head; node != nullptr; node = node->next) {
    FPSpec *spec = node->spec;
    if (spec == nullptr) continue;
    if (spec->kind == FP_SPEC_PRED) {
      // The addresses of all three fields are passed, so the predicate's head can change as well
      // as its arguments.
      PredicateSubst(&spec->pred.ref, &spec->pred.type_args, &spec->pred.args, pattern,
                     replacement);
      continue;
    }
    if (spec->kind != FP_SPEC_FUNC) continue;
    // The address stands outside the held binders, so open terms are accepted for it.
    spec->func.addr = ExprValSubst(spec->func.addr, pattern, replacement);
    if (spec->func.info == nullptr) continue;
    // The closedness test is inside the loop, so it applies only when a specification is held. A
    // loose index 0 carried into require would be captured by the last parameter, and in ensure by
    // the return value if that is a binder.
    for (FuncSpec *held = spec->func.info->specs; held != nullptr; held = held->next) {
      // NOTE: the held specifications are closed over their binders, which
      // nothing shifts here (as in a quantifier body).
      if (!ExprValIsLocallyClosed(pattern) || !ExprValIsLocallyClosed(replacement)) {
        FatalInternalError("substitution under a binder needs locally closed terms");
      }
      AssertionListSubstExprVal(held->require, pattern, replacement, env);
      AssertionListSubstExprVal(held->post.ensure, pattern, replacement, env);
      // A value binder has a type but no term, so only a return expression needs the substitution.
      if (held->post.ret.kind == SPEC_RETURN_EXPR) {
        held->post.ret.expr = ExprValSubst(held->post.ret.expr, pattern, replacement);
      }
    }
  }
  return list;
}

// Changes the list in place; the environment is not used. Null entries fail both kind tests and
// are passed over.
void FPSpecListSubstPolyType(FPSpecList *list, const PolyType *pattern,
                             const PolyType *replacement, SymbolEnv *) {
  if (list == nullptr) return;
  for (FPSpecListNode *node = list->head; node != nullptr; node = node->next) {
    FPSpec *spec = node->spec;
    if (FPSpecIsPred(spec)) {
      PolyTypeListSubst(spec->pred.type_args, pattern, replacement);
      ExprValListSubstPolyType(spec->pred.args, pattern, replacement);
    } else if (FPSpecIsFunc(spec)) {
      spec->func.addr = ExprValSubstPolyType(spec->func.addr, pattern, replacement);
      if (spec->func.info != nullptr) {
        FuncSpecListSubstPolyType(spec->func.info->specs, pattern, replacement);
      }
    }
  }
}

// The first function entry with an equal address wins. The result still belongs to the list: do
// not free it, and do not use it after the list is gone.
func_info *FPSpecListFindFuncByAddr(const ExprVal *addr, const FPSpecList *list) {
  if (list == nullptr) return nullptr;
  for (const FPSpecListNode *node = list->head; node != nullptr; node = node->next) {
    if (FPSpecIsFunc(node->spec) && ExprValEqual(node->spec->func.addr, addr)) {
      return node->spec->func.info;
    }
  }
  return nullptr;
}

// Only predicates can be found this way; a function specification gives false even if the list
// holds it.
bool FPSpecListContainsPred(const FPSpec *spec, const FPSpecList *list) {
  if (!FPSpecIsPred(spec) || list == nullptr) return false;
  for (const FPSpecListNode *node = list->head; node != nullptr; node = node->next) {
    if (FPSpecPredEqual(spec, node->spec)) return true;
  }
  return false;
}

// Compares as multisets by crossing off matches in a copy of b, which leaves b itself untouched.
// Repeats count: for a = P, P and b = P, Q the first P removes P, the second finds only Q, and the
// result is false.
bool FPSpecListEqualUnordered(const FPSpecList *a, const FPSpecList *b) {
  FPSpecList *rest = FPSpecListDeepCopy(b);
  for (const FPSpecListNode *node = a != nullptr ? a->head : nullptr; node != nullptr;
       node = node->next) {
    // Safe for a null b too, because its copy is a new empty list and not null.
    FPSpecListNode *match = rest->head;
    while (match != nullptr && !FPSpecEqual(node->spec, match->spec)) match = match->next;
    if (match == nullptr) {
      FPSpecListFree(rest);
      return false;
    }
    // Removing the match keeps it from serving a second element of a. It frees the node, so match
    // must not be used after this.
    FPSpecListRemove(rest, match);
  }
  // Anything left over is in b but not in a, as when a = P and b = P, P.
  bool equal = FPSpecListIsEmpty(rest);
  FPSpecListFree(rest);
  return equal;
}

// ---------------------------------------------------------------------------
// FPSpecList

template <>
struct list_scheme::Elements<FPSpecListNode> {
  // Tells the generic list code how this node's contents are released and copied. Lists own their
  // specifications, so a release frees the specification and a copy duplicates it.
  static void Release(FPSpecListNode *node) { FPSpecFree(node->spec); }
  static void Copy(FPSpecListNode *to, const FPSpecListNode *from) {
    to->spec = FPSpecDeepCopy(from->spec);
  }
};

namespace {

// The node takes the pointer itself, so a specification given to FPSpecListPrepend or
// FPSpecListAppend belongs to the list and must not be freed by the caller or put in a second
// list.
FPSpecListNode *NewNode(FPSpec *spec) {
  FPSpecListNode *node = list_scheme::NewNode<FPSpecListNode>();
  node->spec = spec;
  return node;
}

}  // namespace

FPSpecList *FPSpecListNew() { return list_scheme::NewHeader<FPSpecList>(); }

bool FPSpecListIsEmpty(const FPSpecList *list) { return list_scheme::IsEmpty(list); }

int32_t FPSpecListLength(const FPSpecList *list) { return list_scheme::Length(list); }

FPSpecList *FPSpecListPrepend(FPSpec *spec, FPSpecList *list) {
  return list_scheme::PrependNode(NewNode(spec), list);
}

FPSpecList *FPSpecListAppend(FPSpec *spec, FPSpecList *list) {
  return list_scheme::AppendNode(NewNode(spec), list);
}

FPSpecList *FPSpecListPrependNode(FPSpecListNode *node, FPSpecList *list) {
  return list_scheme::PrependNode(node, list);
}

FPSpecList *FPSpecListAppendNode(FPSpecListNode *node, FPSpecList *list) {
  return list_scheme::AppendNode(node, list);
}

void FPSpecListRemove(FPSpecList *list, FPSpecListNode *node) {
  list_scheme::RemoveNode(list, node);
}

FPSpecListNode *FPSpecListNodeCopy(const FPSpecListNode *node) {
  return list_scheme::NodeCopy(node);
}

void FPSpecListNodeFree(FPSpecListNode *node) { list_scheme::NodeFree(node); }

FPSpecList *FPSpecListConcat(FPSpecList *first, FPSpecList *second) {
  return list_scheme::Concat(first, second);
}

FPSpecList *FPSpecListReverse(FPSpecList *list) { return list_scheme::Reverse(list); }

FPSpecList *FPSpecListDeepCopy(const FPSpecList *list) { return list_scheme::Copy(list); }

void FPSpecListFree(FPSpecList *list) { list_scheme::Free(list); }

// ---------------------------------------------------------------------------
// Equality of assertion lists

bool BinderGroupEqualTypes(const BinderGroup *a, const BinderGroup *b) {
  // The same position-by-position test as ClosedTypesEqual, for the other kind of binder list;
  // equal sizes make every index valid in both.
  size_t n = BinderGroupSize(a);
  if (n != BinderGroupSize(b)) return false;
  for (size_t i = 0; i < n; i++) {
    const BinderDecl *x = BinderGroupAt(const_cast<BinderGroup *>(a), i);
    const BinderDecl *y = BinderGroupAt(const_cast<BinderGroup *>(b), i);
    // Must hold before the next test, which chooses between type and kind by x's sort only.
    if (x->sort != y->sort) return false;
    if (x->sort == BINDER_TERM ? !CoreTypeEqual(x->type, y->type)
                               : !CoreKindEqual(x->kind, y->kind)) {
      return false;
    }
  }
  return true;
}

// Calls itself indirectly: an assertion's function-pointer specifications hold contracts, whose
// assertions are compared here again through FPSpecListEqualUnordered and SpecsEqual.
bool AssertionListEqual(const AssertionList *a, const AssertionList *b) {
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    const Assertion *x = a->assertion;
    const Assertion *y = b->assertion;
    // A shared assertion needs no further look. This also accepts two null entries, so the next
    // line only has to reject a single null.
    if (x == y) continue;
    if (x == nullptr || y == nullptr) return false;
    // The binders are compared before the parts that may refer to them.
    if (!ClosedTypesEqual(&x->closed_exists, &y->closed_exists)) return false;
    if (!BinderGroupEqualTypes(&x->exist_list, &y->exist_list)) return false;
    if (!BinderGroupEqualTypes(&x->given_vars, &y->given_vars)) return false;
    if (!PropListEqual(x->prop_list, y->prop_list)) return false;
    if (!LocalListEqual(x->local_list, y->local_list)) return false;
    if (!SepListEqualUnordered(x->sep_list, y->sep_list)) return false;
    if (!FPSpecListEqualUnordered(x->fp_spec_list, y->fp_spec_list)) return false;
  }
  // The loop stops at the shorter list, so equality also needs both to have ended.
  return a == nullptr && b == nullptr;
}
