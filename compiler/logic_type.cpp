// Inference kinds and types: unification, kind inference, freezing, thawing.
//
// Unification variables are bound in place and never unbound; a failed
// reporting unification leaves the bindings it made before the failure.
// Unification and the occurs checks recurse into first parts and loop along
// second parts, so the right spines of curried types cost no stack depth.
#include "compiler/logic_type.h"

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "semantics/env.h"

#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

const char *const kPath = "compiler/logic_type";

// Success and failure share one report, so stale types from an earlier attempt must go before a
// new one. Passing null is allowed everywhere a report is taken and means the caller only wants
// the result.
void ClearReport(UnifyFailure *report) {
  if (report == nullptr) return;
  report->reason = UNIFY_OK;
  report->left = nullptr;
  report->right = nullptr;
}

// Returns 0 so that a failing step can record its reason and return in one statement. The types
// are stored without a reference, so the report is usable only while both types are still alive.
int Fail(UnifyFailure *report, int reason, Atype *left, Atype *right) {
  if (report != nullptr) {
    report->reason = reason;
    report->left = left;
    report->right = right;
  }
  return 0;
}

Kind *NewKind(uint32_t tag) {
  Kind *kind = static_cast<Kind *>(xmalloc(sizeof(Kind)));
  kind->refcnt = 1;
  kind->tag = tag;
  kind->arrow.from = nullptr;
  kind->arrow.to = nullptr;
  return kind;
}

// Stops at the first kind that is not a solved variable: a star, an arrow, an unsolved variable or
// null. Nothing is rewritten, so chains of kind variables keep their length, unlike the type
// chains shortened by AtypeResolve.
const Kind *FollowKind(const Kind *kind) {
  while (kind != nullptr && kind->tag == KIND_VAR && kind->var.binding != nullptr) {
    kind = kind->var.binding;
  }
  return kind;
}

Kind *FollowKind(Kind *kind) {
  return const_cast<Kind *>(FollowKind(static_cast<const Kind *>(kind)));
}

bool IsUnresolvedKindVar(const Kind *kind) {
  return kind != nullptr && kind->tag == KIND_VAR && kind->var.binding == nullptr;
}

// Clears owned_name and binding whatever the tag, because AtypeRelease frees owned_name for every
// node and the follow loops test binding. The new node carries one reference, which belongs to the
// caller.
Atype *NewAtype(uint32_t tag) {
  Atype *type = static_cast<Atype *>(xmalloc(sizeof(Atype)));
  type->refcnt = 1;
  type->tag = tag;
  type->arrow.from = nullptr;
  type->arrow.to = nullptr;
  type->binding = nullptr;
  type->owned_name = nullptr;
  return type;
}

bool HasParts(const Atype *type) { return type->tag == ATYPE_ARROW || type->tag == ATYPE_APP; }

// The parts of an arrow and of an application share their storage.
Atype *FirstPart(const Atype *type) { return type->arrow.from; }
Atype *SecondPart(const Atype *type) { return type->arrow.to; }

bool IsUnboundUnifVar(const Atype *type) {
  return type != nullptr && type->tag == ATYPE_UVAR && type->binding == nullptr;
}

[[noreturn]] void KindFailure(int reason) {
  if (reason == UNIFY_CIRCULAR) FatalSyntaxError("Circular kind");
  FatalSyntaxError("Incompatible kind");
}

// Solves an unbound variable. AtypeUnify calls it with both sides resolved and distinct. The kinds
// must agree before the binding is stored, but kind variables solved on the way stay solved even
// if the call then fails.
int BindVar(Atype *var, Atype *type, UnifyFailure *report) {
  // Binding a to a type that contains a, such as a -> Z, would create a cycle: later walks over
  // the type would not end and its reference count could not reach zero.
  if (AtypeOccurs(var, type)) return Fail(report, UNIFY_CIRCULAR, var, type);
  // A type containing an ATYPE_BOUND index has no kind here, so a variable cannot be bound to one.
  // Such signatures need their indices replaced before they are unified with a variable.
  Kind *kind = AtypeKindOf(type, report);
  if (kind == nullptr) return 0;
  int ok = KindUnify(var->var.kind, kind, report);
  KindRelease(kind);
  if (!ok) return 0;
  var->binding = AtypeRetain(type);
  return 1;
}

using VarMap = std::unordered_map<const Atype *, const Atype *>;

// Compares structure up to a renaming of quantified variables and binds nothing. With p, q and r
// quantified, p -> p against q -> r fails: the first parts pair p with q, then p is already taken
// while r has no partner.
bool AlphaEqual(const Atype *a, const Atype *b, VarMap &forward, VarMap &backward) {
  for (;;) {
    a = AtypeFollow(a);
    b = AtypeFollow(b);
    if (a == nullptr || b == nullptr) return a == b;
    if (a->tag != b->tag) return false;
    switch (static_cast<AtypeTag>(a->tag)) {
      case ATYPE_CONST:
        // Ids are compared rather than declaration pointers, so two declaration objects with the
        // same id count as the same constructor.
        return a->cn.decl != nullptr && b->cn.decl != nullptr && a->cn.decl->id == b->cn.decl->id;
      case ATYPE_BOUND:
        return a->bound.index == b->bound.index;
      case ATYPE_ARROW:
      case ATYPE_APP:
        if (!AlphaEqual(FirstPart(a), FirstPart(b), forward, backward)) return false;
        a = SecondPart(a);
        b = SecondPart(b);
        continue;
      case ATYPE_QVAR: {
        // One-to-one: a variable of either side pairs with exactly one of the other.
        auto fwd = forward.find(a);
        auto bwd = backward.find(b);
        if (fwd == forward.end() && bwd == backward.end()) {
          forward[a] = b;
          backward[b] = a;
          return true;
        }
        return fwd != forward.end() && bwd != backward.end() && fwd->second == b &&
               bwd->second == a;
      }
      // Both sides were followed, so these are unsolved variables. They match only if they are the
      // same node, since pairing them could equate types that are later solved differently.
      case ATYPE_UVAR:
        return a == b;
    }
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Kinds

Kind *KindStar() { return NewKind(KIND_STAR); }

// Takes over the caller's references to both parts. A caller that still needs a part afterwards
// must retain it first, as AtypeKindOf does with its result variable.
Kind *KindArrow(Kind *from, Kind *to) {
  Kind *kind = NewKind(KIND_ARROW);
  kind->arrow.from = from;
  kind->arrow.to = to;
  return kind;
}

Kind *KindNewVar() { return KindNamedVar(nullptr); }

// The name is borrowed and KindRelease does not free it, so it must outlive the kind. It is used
// for the message of KindCheckResolved, which prints an empty name for variables made by
// KindNewVar.
Kind *KindNamedVar(const char *name) {
  Kind *kind = NewKind(KIND_VAR);
  kind->var.name = name;
  kind->var.binding = nullptr;
  return kind;
}

Kind *KindRetain(Kind *kind) {
  if (kind == nullptr) return nullptr;
  // A count that wrapped to zero would let a later release free a kind that is still in use.
  ORVO_CHECK_AT(kPath, kind->refcnt != SIZE_MAX);
  kind->refcnt++;
  return kind;
}

// The reference a dying node holds on its last child passes to the next turn of the loop, so that
// child loses exactly one count. The child pointer is read before the node is freed.
void KindRelease(Kind *kind) {
  while (kind != nullptr) {
    ORVO_CHECK_AT(kPath, kind->refcnt != 0);
    if (--kind->refcnt != 0) return;
    Kind *next = nullptr;
    if (kind->tag == KIND_ARROW) {
      KindRelease(kind->arrow.from);
      next = kind->arrow.to;
    } else if (kind->tag == KIND_VAR) {
      next = kind->var.binding;
    }
    free(kind);
    kind = next;
  }
}

// Retains the new kind before releasing the old one, because the old kind may hold the last
// reference to it. For example, replacing an arrow in the slot by its own result part would
// otherwise free that part first.
void KindAssign(Kind **slot, Kind *kind) {
  if (*slot == kind) return;
  KindRetain(kind);
  KindRelease(*slot);
  *slot = kind;
}

// The copy is one more reference to the same node, not a duplicate. A variable solved through one
// holder is therefore solved for the other as well.
void *KindCopy(void *kind) { return KindRetain(static_cast<Kind *>(kind)); }
void KindFree(void *kind) { KindRelease(static_cast<Kind *>(kind)); }

// Looks through solved variables, so an occurrence hidden behind a binding is found too. KindUnify
// needs this before it binds, or kinds such as k = k -> * would become cyclic.
bool KindOccurs(const Kind *var, const Kind *kind) {
  for (;;) {
    if (kind == nullptr) return false;
    if (kind == var) return true;
    switch (static_cast<KindTag>(kind->tag)) {
      case KIND_STAR:
        return false;
      case KIND_VAR:
        if (kind->var.binding == nullptr) return false;
        kind = kind->var.binding;
        continue;
      case KIND_ARROW:
        if (KindOccurs(var, kind->arrow.from)) return true;
        kind = kind->arrow.to;
        continue;
    }
    return false;
  }
}

// Makes two kinds equal by solving variables in place. Each nested call clears the report again,
// which loses nothing because the first failure is returned at once.
int KindUnify(Kind *a, Kind *b, UnifyFailure *report) {
  ClearReport(report);
  for (;;) {
    a = FollowKind(a);
    b = FollowKind(b);
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return Fail(report, UNIFY_KIND_MISMATCH, nullptr, nullptr);
    // After the swap an unsolved variable, if there is one, is in a, so a single branch below does
    // the binding. When both are unsolved no swap happens and a is bound to b.
    if (!IsUnresolvedKindVar(a) && IsUnresolvedKindVar(b)) {
      Kind *swap = a;
      a = b;
      b = swap;
    }
    if (IsUnresolvedKindVar(a)) {
      if (KindOccurs(a, b)) return Fail(report, UNIFY_CIRCULAR, nullptr, nullptr);
      a->var.binding = KindRetain(b);
      return 1;
    }
    if (a->tag != b->tag) return Fail(report, UNIFY_KIND_MISMATCH, nullptr, nullptr);
    if (a->tag == KIND_STAR) return 1;
    if (a->tag != KIND_ARROW) return Fail(report, UNIFY_KIND_MISMATCH, nullptr, nullptr);
    if (!KindUnify(a->arrow.from, b->arrow.from, report)) return 0;
    a = a->arrow.to;
    b = b->arrow.to;
  }
}

// Pure comparison that solves nothing: an unsolved variable equals only itself. Use KindUnify
// where an open kind may still be fixed.
bool KindEqual(const Kind *a, const Kind *b) {
  for (;;) {
    a = FollowKind(a);
    b = FollowKind(b);
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->tag != b->tag) return false;
    if (a->tag == KIND_STAR) return true;
    if (a->tag != KIND_ARROW) return false;
    if (!KindEqual(a->arrow.from, b->arrow.from)) return false;
    a = a->arrow.to;
    b = b->arrow.to;
  }
}

// Solved variables vanish in the result. A null kind or an unsolved variable, even deep inside an
// arrow, ends the run, so kinds have to be settled before they are frozen.
CoreKind *KindFreeze(const Kind *kind) {
  kind = FollowKind(kind);
  if (kind != nullptr) {
    switch (static_cast<KindTag>(kind->tag)) {
      case KIND_STAR:
        return CoreKindNewStar();
      case KIND_ARROW: {
        CoreKind *from = KindFreeze(kind->arrow.from);
        return CoreKindNewArrow(from, KindFreeze(kind->arrow.to));
      }
      case KIND_VAR:
        break;
    }
  }
  FatalInternalError("cannot freeze unresolved binder kind");
}

Kind *KindFromCoreKind(const CoreKind *kind) {
  if (kind == nullptr) return nullptr;
  if (kind->tag == CORE_KIND_STAR) return KindStar();
  Kind *from = KindFromCoreKind(kind->from);
  return KindArrow(from, KindFromCoreKind(kind->to));
}

// Checks both sides of an arrow all the way down. The tag returned is that of the followed kind,
// so a variable solved to star answers KIND_STAR and not KIND_VAR.
uint32_t KindCheckResolved(const Kind *kind) {
  ORVO_CHECK_AT(kPath, kind != NULL);
  kind = FollowKind(kind);
  if (IsUnresolvedKindVar(kind)) {
    FatalSyntaxError("Kind '%s' cannot be inferred", kind->var.name != nullptr ? kind->var.name : "");
  }
  if (kind->tag == KIND_ARROW) {
    KindCheckResolved(kind->arrow.from);
    KindCheckResolved(kind->arrow.to);
  }
  return kind->tag;
}

// These three tests look at the node itself and do not follow bindings. The kind AtypeKindOf
// returns for an application is a solved variable, so KindIsStar is false for it even when it
// stands for star.
bool KindIsStar(const Kind *kind) { return kind != nullptr && kind->tag == KIND_STAR; }
bool KindIsArrow(const Kind *kind) { return kind != nullptr && kind->tag == KIND_ARROW; }
bool KindIsVar(const Kind *kind) { return kind != nullptr && kind->tag == KIND_VAR; }

void KindUnifyChecked(Kind *a, Kind *b) {
  if (a == nullptr || b == nullptr) FatalSyntaxError("Cannot unify missing kind");
  UnifyFailure report;
  if (!KindUnify(a, b, &report)) KindFailure(report.reason);
}

// ---------------------------------------------------------------------------
// Types

Atype *AtypeNewConst(atype *decl) {
  Atype *type = NewAtype(ATYPE_CONST);
  type->cn.decl = decl;
  return type;
}

// Takes over one reference to each part, as AtypeNewApp does for function and argument. Releasing
// the new node releases them.
Atype *AtypeNewArrow(Atype *from, Atype *to) {
  Atype *type = NewAtype(ATYPE_ARROW);
  type->arrow.from = from;
  type->arrow.to = to;
  return type;
}

Atype *AtypeNewApp(Atype *function, Atype *argument) {
  Atype *type = NewAtype(ATYPE_APP);
  type->app.function = function;
  type->app.argument = argument;
  return type;
}

// Takes over the kind but only borrows the name. AtypeNewQuantVarCopyName is for names that may
// disappear before the type does.
Atype *AtypeNewQuantVar(const char *name, Kind *kind) {
  Atype *type = NewAtype(ATYPE_QVAR);
  type->var.name = name;
  type->var.kind = kind;
  return type;
}

namespace {

// Borrows name: kept private so that callers elsewhere use the copying form.
Atype *AtypeNewUnifVar(const char *name, Kind *kind) {
  Atype *type = NewAtype(ATYPE_UVAR);
  type->var.name = name;
  type->var.kind = kind;
  return type;
}

}  // namespace

Atype *AtypeNewQuantVarCopyName(const char *name, Kind *kind) {
  Atype *type = AtypeNewQuantVar(nullptr, kind);
  // The name is held twice on purpose: var.name is what readers use, while owned_name marks it as
  // belonging to the node, which is how AtypeRelease knows to free it.
  type->owned_name = xstrdup(name);
  type->var.name = type->owned_name;
  return type;
}

Atype *AtypeNewUnifVarCopyName(const char *name, Kind *kind) {
  Atype *type = AtypeNewUnifVar(nullptr, kind);
  type->owned_name = xstrdup(name);
  type->var.name = type->owned_name;
  return type;
}

Atype *AtypeNewBound(uint64_t index) {
  Atype *type = NewAtype(ATYPE_BOUND);
  type->bound.index = index;
  return type;
}

Atype *AtypeRetain(Atype *type) {
  if (type != nullptr) type->refcnt++;
  return type;
}

// Variables own their kind, and a solved one also owns its binding, which the loop releases next.
// A borrowed name is left alone because owned_name is null then.
void AtypeRelease(Atype *type) {
  while (type != nullptr) {
    if (--type->refcnt != 0) return;
    Atype *next = nullptr;
    switch (type->tag) {
      case ATYPE_ARROW:
      case ATYPE_APP:
        AtypeRelease(FirstPart(type));
        next = SecondPart(type);
        break;
      case ATYPE_QVAR:
        KindRelease(type->var.kind);
        break;
      case ATYPE_UVAR:
        KindRelease(type->var.kind);
        next = type->binding;
        break;
      default:
        break;
    }
    free(type->owned_name);
    free(type);
    type = next;
  }
}

void AtypeFree(void *type) { AtypeRelease(static_cast<Atype *>(type)); }

// Retains before releasing for the same reason as KindAssign: the old type may be what keeps the
// new one alive.
void AtypeAssign(Atype **slot, Atype *type) {
  if (*slot == type) return;
  AtypeRetain(type);
  AtypeRelease(*slot);
  *slot = type;
}

// Returns the end of the binding chain as a borrowed pointer and shortens the chain on the way.
// With x bound to y, y to z and z to T, the result is T and both x and y now point straight at T.
Atype *AtypeResolve(Atype *type) {
  std::vector<Atype *> passed;
  Atype *rep = type;
  while (rep != nullptr && rep->tag == ATYPE_UVAR && rep->binding != nullptr) {
    passed.push_back(rep);
    rep = rep->binding;
  }
  // Innermost first: each variable released below is already compressed and
  // no longer needed by the walk.
  for (size_t i = passed.size(); i-- > 0;) {
    Atype *var = passed[i];
    if (var->binding == rep) continue;
    Atype *old = var->binding;
    // The retain comes first because releasing the old binding may free it and, with it, a
    // reference to rep.
    var->binding = AtypeRetain(rep);
    AtypeRelease(old);
  }
  return rep;
}

// Same answer as AtypeResolve but without touching the chain, for callers that hold const types.
const Atype *AtypeFollow(const Atype *type) {
  while (type != nullptr && type->tag == ATYPE_UVAR && type->binding != nullptr) {
    type = type->binding;
  }
  return type;
}

Atype *AtypeClone(const Atype *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
    case ATYPE_BOUND:
      // Constants and bound indices have neither parts nor bindings, so another reference serves
      // as well as a copy.
      return AtypeRetain(const_cast<Atype *>(type));
    case ATYPE_ARROW: {
      Atype *from = AtypeClone(type->arrow.from);
      return AtypeNewArrow(from, AtypeClone(type->arrow.to));
    }
    case ATYPE_APP: {
      Atype *function = AtypeClone(type->app.function);
      return AtypeNewApp(function, AtypeClone(type->app.argument));
    }
    case ATYPE_QVAR:
      return AtypeNewQuantVarCopyName(type->var.name, KindRetain(type->var.kind));
    case ATYPE_UVAR:
      return AtypeNewUnifVarCopyName(type->var.name, KindRetain(type->var.kind));
  }
  FatalSyntaxError("Cannot clone unknown assertion type.");
}

// Returns a new reference, or null with the reason in the report. Inference is not a pure query:
// checking arrows and applications may solve kind variables inside the type. For a variable the
// recorded kind is enough, since BindVar already unified it with the kind of the binding.
Kind *AtypeKindOf(Atype *type, UnifyFailure *report) {
  if (type == nullptr) {
    Fail(report, UNIFY_KIND_MISMATCH, nullptr, nullptr);
    return nullptr;
  }
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
      if (type->cn.decl == nullptr || type->cn.decl->kind == nullptr) break;
      return KindRetain(type->cn.decl->kind);
    case ATYPE_QVAR:
    case ATYPE_UVAR:
      if (type->var.kind == nullptr) break;
      return KindRetain(type->var.kind);
    case ATYPE_ARROW: {
      Kind *from = AtypeKindOf(type->arrow.from, report);
      if (from == nullptr) return nullptr;
      Kind *to = AtypeKindOf(type->arrow.to, report);
      if (to == nullptr) {
        KindRelease(from);
        return nullptr;
      }
      Kind *star = KindStar();
      // Both sides of an arrow must be of kind star, and an open kind is solved to star here. The
      // same star node is then the answer, since an arrow type itself has kind star.
      bool ok = KindUnify(from, star, report) && KindUnify(to, star, report);
      KindRelease(from);
      KindRelease(to);
      if (ok) return star;
      KindRelease(star);
      return nullptr;
    }
    case ATYPE_APP: {
      Kind *function = AtypeKindOf(type->app.function, report);
      if (function == nullptr) return nullptr;
      Kind *argument = AtypeKindOf(type->app.argument, report);
      if (argument == nullptr) {
        KindRelease(function);
        return nullptr;
      }
      // The function's kind is unified with argument -> result. If it is * -> * and the argument
      // has kind *, the fresh result variable is solved to * and returned. A function of plain
      // kind * fails with a mismatch.
      Kind *result = KindNewVar();
      // The arrow takes over the argument reference and a second reference to result, so releasing
      // expected leaves the caller's result alive.
      Kind *expected = KindArrow(argument, KindRetain(result));
      bool ok = KindUnify(function, expected, report);
      KindRelease(expected);
      KindRelease(function);
      if (ok) return result;
      KindRelease(result);
      return nullptr;
    }
    case ATYPE_BOUND:
      break;
  }
  Fail(report, UNIFY_KIND_MISMATCH, nullptr, nullptr);
  return nullptr;
}

// The variable must be unbound, because every node is resolved before the comparison and a solved
// variable would never be met. Resolving also shortens the chains inside the type.
bool AtypeOccurs(Atype *var, Atype *type) {
  for (;;) {
    type = AtypeResolve(type);
    if (type == var) return true;
    if (type == nullptr || !HasParts(type)) return false;
    if (AtypeOccurs(var, FirstPart(type))) return true;
    type = SecondPart(type);
  }
}

// Makes two types equal by solving variables in place. For a -> list against Z -> b, the first
// parts bind a to Z, then the loop moves on and binds b to list.
int AtypeUnify(Atype *a, Atype *b, UnifyFailure *report) {
  ClearReport(report);
  for (;;) {
    a = AtypeResolve(a);
    b = AtypeResolve(b);
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return Fail(report, UNIFY_TYPE_MISMATCH, a, b);
    // Two distinct unsolved variables are joined by pointing a at b, so b stays the
    // representative. If only one side is unsolved, that side is bound to the other.
    if (IsUnboundUnifVar(b)) {
      if (IsUnboundUnifVar(a)) return BindVar(a, b, report);
      return BindVar(b, a, report);
    }
    if (IsUnboundUnifVar(a)) return BindVar(a, b, report);
    if (a->tag != b->tag) return Fail(report, UNIFY_TYPE_MISMATCH, a, b);
    switch (static_cast<AtypeTag>(a->tag)) {
      case ATYPE_CONST:
        // Constructors match only when they share the same declaration object.
        if (a->cn.decl == b->cn.decl) return 1;
        return Fail(report, UNIFY_TYPE_MISMATCH, a, b);
      case ATYPE_BOUND:
        if (a->bound.index == b->bound.index) return 1;
        return Fail(report, UNIFY_TYPE_MISMATCH, a, b);
      case ATYPE_ARROW:
      case ATYPE_APP:
        if (!AtypeUnify(FirstPart(a), FirstPart(b), report)) return 0;
        a = SecondPart(a);
        b = SecondPart(b);
        continue;
      // Quantified variables are rigid: a variable equals itself through the pointer test above
      // and unifies with no other quantified variable. Unbound unification variables were handled
      // before the switch.
      case ATYPE_QVAR:
      case ATYPE_UVAR:
        break;
    }
    return Fail(report, UNIFY_TYPE_MISMATCH, a, b);
  }
}

// Builds a core type without inference variables, or returns null with the reason. An unsolved
// variable gives UNIFY_UNRESOLVED, a quantified variable outside the list UNIFY_FOREIGN_QVAR.
CoreType *AtypeFreeze(Atype *type, Atype *const *quantified, size_t count, UnifyFailure *report) {
  ClearReport(report);
  type = AtypeResolve(type);
  if (type == nullptr) {
    Fail(report, UNIFY_UNRESOLVED, nullptr, nullptr);
    return nullptr;
  }
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
      if (type->cn.decl == nullptr) break;
      return CoreTypeNewFreeRef(static_cast<uint32_t>(type->cn.decl->id));
    case ATYPE_ARROW:
    case ATYPE_APP: {
      CoreType *first = AtypeFreeze(FirstPart(type), quantified, count, report);
      if (first == nullptr) return nullptr;
      CoreType *second = AtypeFreeze(SecondPart(type), quantified, count, report);
      if (second == nullptr) {
        CoreTypeRelease(first);
        return nullptr;
      }
      if (type->tag == ATYPE_ARROW) return CoreTypeNewArrow(first, second);
      return CoreTypeNewApp(first, second);
    }
    case ATYPE_QVAR:
      for (size_t i = 0; i < count; i++) {
        // Turns a list position into an index counted from the innermost binder, with the first
        // entry outermost: for three variables, positions 0, 1 and 2 give 2, 1 and 0. The match is
        // by pointer, so the list must hold the quantified nodes themselves, not variables bound
        // to them.
        if (quantified[i] == type) return CoreTypeNewBoundRef(count - 1 - i);
      }
      Fail(report, UNIFY_FOREIGN_QVAR, type, nullptr);
      return nullptr;
    case ATYPE_BOUND:
      // An index already present is copied unchanged; it is not shifted by count.
      return CoreTypeNewBoundRef(type->bound.index);
    case ATYPE_UVAR:
      break;
  }
  Fail(report, UNIFY_UNRESOLVED, type, nullptr);
  return nullptr;
}

// The way back from a core type. Free references become constants through a lookup by id, and an
// id the environment does not know ends the run. Bound references keep their index, so nothing is
// instantiated here.
Atype *AtypeFromCoreType(const CoreType *type, SymbolEnv *env) {
  if (type == nullptr) return nullptr;
  switch (static_cast<CoreTypeNodeTag>(type->tag)) {
    case CORE_TYPE_FREE_REF: {
      atype *decl = EnvFindAtypeById(static_cast<int32_t>(type->free.id), env);
      if (decl == nullptr) FatalSyntaxError("Unknown type constructor id: %u", type->free.id);
      return AtypeNewConst(decl);
    }
    case CORE_TYPE_BOUND_REF:
      return AtypeNewBound(type->bound.index);
    case CORE_TYPE_APP: {
      Atype *function = AtypeFromCoreType(type->app.function, env);
      return AtypeNewApp(function, AtypeFromCoreType(type->app.argument, env));
    }
    case CORE_TYPE_ARROW: {
      Atype *from = AtypeFromCoreType(type->arrow.from, env);
      return AtypeNewArrow(from, AtypeFromCoreType(type->arrow.to, env));
    }
  }
  FatalInternalError("unknown core type");
}

bool AtypeAlphaEqual(const Atype *a, const Atype *b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  VarMap forward, backward;
  return AlphaEqual(a, b, forward, backward);
}

void AtypeDeclFree(atype *decl) {
  if (decl == nullptr) return;
  free(decl->name);
  KindRelease(decl->kind);
  free(decl);
}

// ---------------------------------------------------------------------------
// Checked forms

Kind *AtypeInferKind(Atype *type) {
  UnifyFailure report;
  Kind *kind = AtypeKindOf(type, &report);
  if (kind == nullptr) KindFailure(report.reason);
  return kind;
}

// More than a test: if the type's kind is still open, it is solved to star.
void AtypeCheckStarKind(Atype *type) {
  Kind *kind = AtypeInferKind(type);
  Kind *star = KindStar();
  UnifyFailure report;
  if (!KindUnify(kind, star, &report)) KindFailure(report.reason);
  KindRelease(kind);
  KindRelease(star);
}

void AtypeUnifyChecked(Atype *a, Atype *b) {
  UnifyFailure report;
  if (AtypeUnify(a, b, &report)) return;
  // Kind and circularity reasons are tested before the missing-type check because failures coming
  // from KindUnify carry no types. In the other order they would be reported as a missing type.
  if (report.reason == UNIFY_KIND_MISMATCH) FatalSyntaxError("Incompatible kind");
  if (report.reason == UNIFY_CIRCULAR) FatalSyntaxError("Circular type");
  if (report.left == nullptr || report.right == nullptr) {
    FatalSyntaxError("Cannot unify missing assertion type");
  }
  ReportTypeMismatch(report.left, report.right);
}

// Ends the run, so the two rendered strings are not freed. A rendering that yields null is printed
// as an empty string.
void ReportTypeMismatch(const Atype *left, const Atype *right) {
  char *left_text = LogicTypeToString(left);
  char *right_text = LogicTypeToString(right);
  FatalSyntaxError("Cannot unify types %s and %s", left_text != nullptr ? left_text : "",
                   right_text != nullptr ? right_text : "");
}

// Freezes with no quantified list, so any remaining quantified variable is an error just like an
// unsolved one. Meant for types whose variables are all settled by then.
CoreType *AtypeFreezeChecked(Atype *type) {
  CoreType *frozen = AtypeFreeze(type, nullptr, 0, nullptr);
  if (frozen == nullptr) FatalInternalError("cannot freeze an unresolved or unbound binder type");
  return frozen;
}

// Ends the run at the first unsolved variable, looking at first parts before second ones. For a
// quantified variable it is the kind that must be settled, since the variable itself is a valid
// final type.
void AtypeCheckResolved(Atype *type) {
  ORVO_CHECK_AT(kPath, type != NULL);
  for (;;) {
    type = AtypeResolve(type);
    switch (static_cast<AtypeTag>(type->tag)) {
      case ATYPE_ARROW:
      case ATYPE_APP:
        AtypeCheckResolved(FirstPart(type));
        type = SecondPart(type);
        continue;
      case ATYPE_QVAR:
        KindCheckResolved(type->var.kind);
        return;
      case ATYPE_UVAR:
        FatalSyntaxError("Type variable '_%s cannot be inferred",
                         type->var.name != nullptr ? type->var.name : "");
      case ATYPE_CONST:
      case ATYPE_BOUND:
        return;
    }
    return;
  }
}

// ---------------------------------------------------------------------------
// Predicates (bindings are not followed)

bool AtypeIsConst(const Atype *type) { return type != nullptr && type->tag == ATYPE_CONST; }
bool AtypeIsApp(const Atype *type) { return type != nullptr && type->tag == ATYPE_APP; }
bool AtypeIsQuantVar(const Atype *type) { return type != nullptr && type->tag == ATYPE_QVAR; }
bool AtypeIsUnifVar(const Atype *type) { return type != nullptr && type->tag == ATYPE_UVAR; }

namespace {
// Recognises the bare constructor by its declaration id. An applied type has the tag ATYPE_APP and
// does not match, so callers test its function part, and a solved variable has to be resolved
// first.
bool IsBuiltinConst(const Atype *type, int32_t id) {
  return AtypeIsConst(type) && type->cn.decl != nullptr && type->cn.decl->id == id;
}
}  // namespace

bool AtypeIsList(const Atype *type) { return IsBuiltinConst(type, 4); }
bool AtypeIsProd(const Atype *type) { return IsBuiltinConst(type, 5); }
bool AtypeIsProp(const Atype *type) { return IsBuiltinConst(type, 6); }
bool AtypeIsFpSpec(const Atype *type) { return IsBuiltinConst(type, 111); }
