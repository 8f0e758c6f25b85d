// The unification solver: a loop of five phases over source |-- target,
// any change sending control back to the first.
//
//   1. separation atoms: a target atom cancels against the one source atom
//      it unifies with (none or several: it stays);
//   2. propositions and 3. function-pointer specifications: solved when the
//      candidates left after the locality check agree;
//   4. source equalities x == e rewrite x into e in the target, one per round;
//   5. a target equality with exactly one side mentioning an unbound
//      existential binds it, and then no more source rewriting happens.
//
// Candidates are tried on copies of the mapping; only a chosen one is
// committed, so a failed attempt leaves no partial binding behind.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/func_spec.h"
#include "assertions/mapping.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/settings.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "smt/prop_translate.h"
#include "strategy/subst.h"
#include "strategy/unify.h"

namespace {

struct MappingDeleter {
  void operator()(intMapping *m) const { intMappingFree(m); }
};
using MappingPtr = std::unique_ptr<intMapping, MappingDeleter>;

struct EqualityDeleter {
  void operator()(UnifyEquality *e) const { unifyEqualityListFree(e); }
};
using EqualityPtr = std::unique_ptr<UnifyEquality, EqualityDeleter>;

struct ExprDeleter {
  void operator()(ExprVal *e) const { ExprValFree(e); }
};
using ExprPtr = std::unique_ptr<ExprVal, ExprDeleter>;

bool UnifyTraceEnabled() { return TraceEnabled() && QuietOutput == 0; }

// Equalities over floating terms are not substitutive (+0 == -0, NaN), and
// a side with bound references has no type outside its binder: both are left
// alone wherever equalities rewrite or get solved.
bool FloatingOrOpen(const ExprVal *term, SymbolEnv *env) {
  if (!ExprValIsLocallyClosed(term)) return true;
  int32_t format = 0;
  return ExprValFpFormat(term, env, nullptr, &format) != 0;
}

// One floating or open side rules out the whole equality. Collection, phase 4 and phase 5 share
// this filter, so a change here changes what addresses are compared under, what rewrites the
// target and what gets solved.
bool UsableEquality(const Prop *p, SymbolEnv *env) {
  return p != nullptr && p->tag == PROP_KIND_COMPARE && p->compare.op == PROP_EQ &&
         !FloatingOrOpen(p->compare.left, env) && !FloatingOrOpen(p->compare.right, env);
}

// The id of a free, argument-free logic variable reference, else -1.
int64_t BareVarId(const ExprVal *t) {
  if (t == nullptr || t->tag != EXPR_VAL_APP || t->app.ref.kind != LOGIC_REF_FREE) return -1;
  // Type arguments are not looked at: a reference that has some still counts as bare.
  if (!ExprValListIsEmpty(t->app.args)) return -1;
  return static_cast<int64_t>(t->app.ref.value);
}

// Replaces the committed mapping by a candidate's.
void Commit(MappingPtr &mapping, intMapping *candidate) { mapping.reset(candidate); }

// A copy of term with every term binding substituted, as many rounds as the
// mapping has entries, so chains of bindings resolve.
ExprVal *ApplyMapping(const ExprVal *term, const intMapping *mapping) {
  ExprVal *copy = ExprValDeepCopy(term);
  int32_t rounds = 0;
  for (const intMappingEntry *e = mapping->newest; e != nullptr; e = e->older) rounds++;
  // With 1 -> f(2) and 2 -> c, a round that visits 2 before 1 turns 1 into f(2), and the second
  // round gives f(c). The fixed number of rounds also ends the work when a binding mentions its
  // own key.
  for (int32_t i = 0; i < rounds; i++) {
    for (const intMappingEntry *e = mapping->newest; e != nullptr; e = e->older) {
      if (e->value == nullptr || e->value->tag != MAPPING_VALUE_EXPR_VAL) continue;
      substExprVal(&copy, static_cast<int32_t>(e->id),
                   static_cast<const ExprVal *>(e->value->payload));
    }
  }
  return copy;
}

// exprValMentionsVar also looks at type arguments, so a term that carries an unbound type
// existential counts as open too.
bool MentionsUnboundKey(const ExprVal *term, const intMapping *mapping) {
  for (const intMappingEntry *e = mapping->newest; e != nullptr; e = e->older) {
    if (e->value == nullptr && exprValMentionsVar(term, static_cast<int32_t>(e->id))) return true;
  }
  return false;
}

// Holds the state of one run. Source and target are borrowed and edited in place, while the
// mapping and the collected equalities are owned and freed with the solver. The cursor and
// rewriting_closed_ move one way and are never reset, so a solver serves a single Run.
class Solver {
 public:
  Solver(Assertion *source, Assertion *target, SymbolEnv *env)
      : source_(source), target_(target), env_(env), mapping_(intMappingNew()) {
    // Every target existential becomes a key with no value, which is what makes it bindable:
    // existentials 7 and 9 start as two unbound entries, and any other id is matched as a fixed
    // name.
    for (size_t i = 0; i < BinderGroupSize(&target->exist_list); i++) {
      intMappingInsert(static_cast<uint32_t>(BinderGroupAt(&target->exist_list, i)->id), nullptr,
                       mapping_.get());
    }
    equalities_.reset(unifyCollectEqualities(source, env));
    cursor_ = source->prop_list;
  }

  // The loop ends because each restart follows a target proposition or specification being removed
  // or the cursor moving past a source proposition.
  SolveResult *Run() {
    TraceState("Before unification", false);
    for (;;) {
      // Needs no restart of its own, as it repeats until a pass cancels nothing. A binding or
      // rewrite from a later phase brings control back here, where an atom that was ambiguous
      // before may now have one partner.
      SepPhase();
      if (PropPhase()) continue;
      if (FPSpecPhase()) continue;
      if (EqualityRewritePhase()) continue;
      if (TargetEqualityPhase()) continue;
      break;
    }
    TraceState("After unification", true);
    TraceMapping();
    // Runs before the null return, so type bindings reach the target even when atoms remain; term
    // bindings are substituted in Result alone.
    SubstituteTypes();
    // Leftover propositions and specifications do not give null: they stay in the target for the
    // caller to find.
    if (target_->sep_list != nullptr) return nullptr;
    return Result();
  }

 private:
  Assertion *source_;
  Assertion *target_;
  SymbolEnv *env_;
  MappingPtr mapping_;
  EqualityPtr equalities_;
  // Next source proposition phase 4 will look at. It points into the source's own list, so that
  // list must not lose nodes during the run; cancelling source atoms touches a different list.
  PropList *cursor_;
  // Set when the cursor reaches the end or phase 5 solves an equality; phase 4 then does nothing.
  bool rewriting_closed_ = false;

  // Addresses cancel when the source equalities make them equal, else when
  // they unify.
  bool AddressesMatch(const ExprVal *t, const ExprVal *s, intMapping *m, intMapping *scratch) {
    // A match through the equalities binds nothing, so an existential in the address can stay
    // unbound. A failed unifyExprVal may leave bindings in m, which is why m is a trial copy.
    return exprEqualUnderEqualities(t, s, equalities_.get()) || unifyExprVal(t, s, m, scratch);
  }

  bool AtomsUnify(const Sep *t, const Sep *s, intMapping *m, intMapping *scratch) {
    // An undef_data_at in the target is therefore not cancelled by a data_at at the same address.
    if (t->tag != s->tag) return false;
    switch (static_cast<SepKind>(t->tag)) {
      case SEP_DATA_AT:
        // Bindings carry from address to value: with x unbound and no equalities, target
        // data_at(x, x) against source data_at(p, q) binds x to p and then fails, since p is not
        // q.
        return AddressesMatch(t->data_at.addr, s->data_at.addr, m, scratch) &&
               StoreCTypeEqual(t->data_at.type, s->data_at.type) &&
               unifyExprVal(t->data_at.value, s->data_at.value, m, scratch);
      case SEP_UNDEF_DATA_AT:
        return AddressesMatch(t->undef_data_at.addr, s->undef_data_at.addr, m, scratch) &&
               StoreCTypeEqual(t->undef_data_at.type, s->undef_data_at.type);
      case SEP_ARR:
        return AddressesMatch(t->arr.addr, s->arr.addr, m, scratch) &&
               StoreCTypeEqual(t->arr.element, s->arr.element) &&
               unifyExprVal(t->arr.length, s->arr.length, m, scratch) &&
               unifyExprVal(t->arr.value, s->arr.value, m, scratch);
      case SEP_PRED:
        return LogicVarRefEqual(&t->pred.ref, &s->pred.ref) &&
               unifyPolyTypeList(t->pred.type_args, s->pred.type_args, m) &&
               unifyExprValList(t->pred.args, s->pred.args, m, scratch);
    }
    FatalSymexecError("unifySolveEntailment: unknown atom tag %d", static_cast<int>(t->tag));
  }

  // Phase 1, repeated while a pass cancels something.
  void SepPhase() {
    // A cancellation can bind an existential that narrows another atom to one partner, so passes
    // repeat until one removes nothing.
    for (bool removed = true; removed;) {
      removed = false;
      SepList *t = target_->sep_list;
      while (t != nullptr) {
        SepList *next = t->next;
        MappingPtr chosen;
        SepList *partner = nullptr;
        int32_t candidates = 0;
        // Two matches already mean the choice is ambiguous, so the search stops there. chosen then
        // holds the second mapping, but it is committed just when the count is exactly one.
        for (SepList *s = source_->sep_list; s != nullptr && candidates < 2; s = s->next) {
          MappingPtr copy(intMappingCopy(mapping_.get()));
          MappingPtr scratch(intMappingNew());
          if (!AtomsUnify(t->sep, s->sep, copy.get(), scratch.get())) continue;
          candidates++;
          chosen = std::move(copy);
          partner = s;
        }
        if (candidates == 1) {
          Commit(mapping_, chosen.release());
          // The source atom is used up, so it cannot cancel a second target atom. Phases 2 and 3
          // leave their source elements in place, to be matched again.
          source_->sep_list = SepListRemove(partner, source_->sep_list);
          target_->sep_list = SepListRemove(t, target_->sep_list);
          removed = true;
        }
        t = next;
      }
    }
  }

  // The mapping of the first candidate when every candidate left after the
  // locality check agrees with it; null otherwise. Takes the candidates over.
  intMapping *Agreed(std::vector<MappingPtr> &candidates) {
    if (candidates.empty()) return nullptr;
    // Comparing with the first is enough, as agreement means equal keys and values. Two candidates
    // with 7 -> 3 agree; 7 -> 3 and 7 -> 4 give null and the target element stays.
    for (const MappingPtr &c : candidates) {
      if (!mappingsAgree(candidates.front().get(), c.get())) return nullptr;
    }
    return candidates.front().release();
  }

  // Phase 2: one pass; true when a proposition was solved.
  bool PropPhase() {
    bool solved = false;
    PropList *t = target_->prop_list;
    while (t != nullptr) {
      PropList *next = t->next;
      UnifyAtom atom{};
      atom.kind = UNIFY_ATOM_PROP;
      atom.prop = t->prop;
      std::vector<MappingPtr> candidates;
      for (PropList *s = source_->prop_list; s != nullptr; s = s->next) {
        MappingPtr copy(intMappingCopy(mapping_.get()));
        MappingPtr scratch(intMappingNew());
        if (!unifyProp(t->prop, s->prop, copy.get(), scratch.get())) continue;
        // A candidate that binds an existential used elsewhere is dropped here, before the vote,
        // so it cannot block the others.
        if (!instantiationIsLocal(mapping_.get(), copy.get(), &atom, target_)) continue;
        candidates.push_back(std::move(copy));
      }
      if (intMapping *agreed = Agreed(candidates)) {
        Commit(mapping_, agreed);
        target_->prop_list = PropListUnlink(t, target_->prop_list);
        // Unlinking leaves the node and its proposition to be freed here.
        PropFree(t->prop);
        free(t);
        solved = true;
      }
      t = next;
    }
    return solved;
  }

  bool SpecsUnify(const FPSpec *t, const FPSpec *s, intMapping *m, intMapping *scratch) {
    if (t->kind != s->kind) return false;
    switch (static_cast<FPSpecKind>(t->kind)) {
      case FP_SPEC_FUNC:
        // FPSpecFuncEqual is not given the mapping, so in a function specification the address is
        // the part that can bind an existential.
        return FPSpecFuncEqual(t, s) && unifyExprVal(t->func.addr, s->func.addr, m, scratch);
      case FP_SPEC_PRED:
        return LogicVarRefEqual(&t->pred.ref, &s->pred.ref) &&
               unifyPolyTypeList(t->pred.type_args, s->pred.type_args, m) &&
               unifyExprValList(t->pred.args, s->pred.args, m, scratch);
    }
    FatalSymexecError("unifySolveEntailment: unknown specification kind %d",
                      static_cast<int>(t->kind));
  }

  // Phase 3: one pass; true when a specification was solved.
  bool FPSpecPhase() {
    if (target_->fp_spec_list == nullptr || source_->fp_spec_list == nullptr) return false;
    bool solved = false;
    FPSpecListNode *t = target_->fp_spec_list->head;
    while (t != nullptr) {
      FPSpecListNode *next = t->next;
      UnifyAtom atom{};
      atom.kind = UNIFY_ATOM_FP_SPEC;
      atom.fp_spec = t->spec;
      std::vector<MappingPtr> candidates;
      for (FPSpecListNode *s = source_->fp_spec_list->head; s != nullptr; s = s->next) {
        MappingPtr copy(intMappingCopy(mapping_.get()));
        MappingPtr scratch(intMappingNew());
        if (!SpecsUnify(t->spec, s->spec, copy.get(), scratch.get())) continue;
        if (!instantiationIsLocal(mapping_.get(), copy.get(), &atom, target_)) continue;
        candidates.push_back(std::move(copy));
      }
      if (intMapping *agreed = Agreed(candidates)) {
        Commit(mapping_, agreed);
        FPSpecListRemove(target_->fp_spec_list, t);
        solved = true;
      }
      t = next;
    }
    return solved;
  }

  // The variable and the term of a source equality phase 4 may use: the left
  // side when it is a bare reference to a free variable that is not extern,
  // else the right side.
  bool RewritablePair(const Prop *p, const ExprVal **x, const ExprVal **e) {
    if (!UsableEquality(p, env_)) return false;
    const ExprVal *sides[2][2] = {{p->compare.left, p->compare.right},
                                  {p->compare.right, p->compare.left}};
    for (auto &side : sides) {
      // 5 == y has no variable on the left, so the second round gives x = y and e = 5. For y == z
      // the left side wins, unless y is extern, and y is rewritten into z.
      int64_t id = BareVarId(side[0]);
      if (id < 0) continue;
      LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(id), env_);
      // A variable the environment does not know is accepted. An extern left side falls through to
      // the right one.
      if (var != nullptr && var->category == LOGIC_EXTERN) continue;
      *x = side[0];
      *e = side[1];
      return true;
    }
    return false;
  }

  // Phase 4: rewrites with the next usable source equality; true when one was used.
  bool EqualityRewritePhase() {
    if (rewriting_closed_) return false;
    const ExprVal *x = nullptr;
    const ExprVal *e = nullptr;
    while (cursor_ != nullptr && !RewritablePair(cursor_->prop, &x, &e)) cursor_ = cursor_->next;
    if (cursor_ == nullptr) {
      rewriting_closed_ = true;
      return false;
    }
    // Moved on before the rewrite, so each equality is used at most once however often the phases
    // restart.
    cursor_ = cursor_->next;
    ExprPtr var(ExprValDeepCopy(x));
    ExprPtr value(ExprValDeepCopy(e));
    uint32_t id = static_cast<uint32_t>(var->app.ref.value);
    // The source variable can itself be an unbound target existential; the rewrite replaces it in
    // the target, so its instantiation is recorded as well.
    if (intMappingContains(id, mapping_.get()) && intMappingFind(id, mapping_.get()) == nullptr) {
      ExprPtr resolved(ApplyMapping(value.get(), mapping_.get()));
      // The key itself is still unbound here, so x == f(x) is not recorded, nor is a value that
      // depends on another open existential. The rewrite below happens in either case.
      if (!MentionsUnboundKey(resolved.get(), mapping_.get())) {
        intMappingInsert(id, mappingValueOfExprVal(resolved.release(), 1), mapping_.get());
      }
    }
    RewriteTarget(var.get(), value.get());
    return true;
  }

  // Addresses of data_at, undef_data_at and array atoms are left as they are, since AddressesMatch
  // compares them under the source equalities. Predicate atoms are substituted whole.
  void RewriteTarget(const ExprVal *x, const ExprVal *e) {
    target_->prop_list = PropListSubst(target_->prop_list, x, e);
    for (SepList *n = target_->sep_list; n != nullptr; n = n->next) {
      Sep *sep = n->sep;
      switch (static_cast<SepKind>(sep->tag)) {
        case SEP_DATA_AT:
          sep->data_at.value = ExprValSubst(sep->data_at.value, x, e);
          continue;
        case SEP_UNDEF_DATA_AT:
          continue;
        case SEP_ARR:
          sep->arr.length = ExprValSubst(sep->arr.length, x, e);
          sep->arr.value = ExprValSubst(sep->arr.value, x, e);
          continue;
        case SEP_PRED:
          n->sep = SepSubst(sep, x, e);
          continue;
      }
      FatalSymexecError("unifySolveEntailment: unknown atom tag %d", static_cast<int>(sep->tag));
    }
    FPSpecListSubst(target_->fp_spec_list, x, e, env_);
    for (intMappingEntry *m = mapping_->newest; m != nullptr; m = m->older) {
      if (m->value == nullptr || m->value->tag != MAPPING_VALUE_EXPR_VAL) continue;
      ExprVal *value = static_cast<ExprVal *>(m->value->payload);
      // An entry bound to its own variable keeps that form; with 7 -> 7 and x being 7 it would
      // otherwise turn into 7 -> e.
      if (BareVarId(value) == static_cast<int64_t>(m->id)) continue;
      m->value->payload = ExprValSubst(value, x, e);
    }
  }

  // Phase 5: solves one target equality; true when one was solved.
  bool TargetEqualityPhase() {
    for (PropList *t = target_->prop_list; t != nullptr; t = t->next) {
      if (!UsableEquality(t->prop, env_)) continue;
      ExprPtr l(ApplyMapping(t->prop->compare.left, mapping_.get()));
      ExprPtr r(ApplyMapping(t->prop->compare.right, mapping_.get()));
      bool lu = MentionsUnboundKey(l.get(), mapping_.get());
      bool ru = MentionsUnboundKey(r.get(), mapping_.get());
      // With both sides open there is no fixed term to solve for, and with neither there is
      // nothing to bind.
      if (lu == ru) continue;
      ExprPtr &open = lu ? l : r;
      const ExprVal *other = lu ? r.get() : l.get();
      MappingPtr copy(intMappingCopy(mapping_.get()));
      MappingPtr scratch(intMappingNew());
      if (!unifyExprVal(open.get(), other, copy.get(), scratch.get())) continue;
      // Confirms the trial binding by substituting it back: for f(y) == f(a) with y unbound,
      // unification binds y to a, and the open side becomes f(a), equal to the other.
      ExprPtr solved(ApplyMapping(open.get(), copy.get()));
      if (!ExprValEqual(solved.get(), other)) continue;
      Commit(mapping_, copy.release());
      target_->prop_list = PropListUnlink(t, target_->prop_list);
      PropFree(t->prop);
      free(t);
      rewriting_closed_ = true;
      return true;
    }
    return false;
  }

  // Type existentials bound by unification: the bound type replaces the
  // variable in the target, whose existential group loses the binder.
  void SubstituteTypes() {
    for (intMappingEntry *e = mapping_->newest; e != nullptr; e = e->older) {
      if (e->value == nullptr || e->value->tag != MAPPING_VALUE_POLY_TYPE) continue;
      const PolyType *type = static_cast<const PolyType *>(e->value->payload);
      // A type variable can appear as a bare reference or as a reference applied to an empty list;
      // both shapes have to be replaced.
      PolyType *patterns[2] = {PolyTypeApp(e->id, PolyTypeListNew()), PolyTypeNewRef(e->id)};
      for (PolyType *pattern : patterns) {
        target_->prop_list = PropListSubstPolyType(target_->prop_list, pattern, type);
        target_->sep_list = SepListSubstPolyType(target_->sep_list, pattern, type);
        FPSpecListSubstPolyType(target_->fp_spec_list, pattern, type, env_);
        PolyTypeFree(pattern);
      }
      BinderGroupRemoveById(&target_->exist_list, static_cast<int32_t>(e->id));
    }
  }

  SolveResult *Result() {
    // Unbound keys and type bindings get no entry in the map.
    HashMap *map = SolveResultMappingNew();
    for (const intMappingEntry *e = mapping_->newest; e != nullptr; e = e->older) {
      if (e->value == nullptr || e->value->tag != MAPPING_VALUE_EXPR_VAL) continue;
      const ExprVal *value = static_cast<const ExprVal *>(e->value->payload);
      int32_t id = static_cast<int32_t>(e->id);
      // The map gets its own copy, because mapping_ is freed with the solver.
      HashMapInsert(map, IntToHashKey(id), ExprValDeepCopy(value));
      for (PropList *p = target_->prop_list; p != nullptr; p = p->next) substProp(p->prop, id, value);
      substSep(target_->sep_list, id, value);
      ExprPtr var(ExprValNewVar(id));
      FPSpecListSubst(target_->fp_spec_list, var.get(), value, env_);
    }
    BinderGroup binders;
    BinderGroupInit(&binders);
    return SolveResultNew(AssertionNew(), binders, map, WitnessSetNew());
  }

  void TraceState(const char *title, bool with_basic) {
    if (!UnifyTraceEnabled()) return;
    TraceHeading(4, "%s", title);
    char *source = AssertionToStr(source_, env_);
    char *target = AssertionToStr(target_, env_);
    std::string text = std::string(source != nullptr ? source : "") + "\n|--\n" +
                       (target != nullptr ? target : "");
    free(source);
    free(target);
    if (with_basic) {
      char *basic = AssertionToStrBasic(target_, env_);
      text += "\nBasic:\n";
      text += basic != nullptr ? basic : "";
      free(basic);
    }
    TraceBlock("text", text.c_str());
  }

  void TraceMapping() {
    if (!UnifyTraceEnabled() || mapping_->newest == nullptr) return;
    TraceHeading(5, "exist_mapping");
    TraceBlockBegin("text");
    for (const intMappingEntry *e = mapping_->newest; e != nullptr; e = e->older) {
      // An unbound key prints as its id and arrow with nothing after them.
      TraceWrite("%d -> ", static_cast<int>(e->id));
      if (e->value != nullptr && e->value->tag == MAPPING_VALUE_EXPR_VAL) {
        FPrintExprValByFormat(stdout, static_cast<const ExprVal *>(e->value->payload), env_);
      } else if (e->value != nullptr && e->value->tag == MAPPING_VALUE_POLY_TYPE) {
        PrintPolyTypeByFormat(static_cast<const PolyType *>(e->value->payload), env_);
      }
      TraceWrite("\n");
    }
    TraceBlockEnd();
  }
};

}  // namespace

UnifyEquality *unifyCollectEqualities(const Assertion *source, SymbolEnv *env) {
  UnifyEquality *list = nullptr;
  for (const PropList *p = source->prop_list; p != nullptr; p = p->next) {
    if (!UsableEquality(p->prop, env)) continue;
    list = unifyEqualityPrepend(ExprValDeepCopy(p->prop->compare.left),
                                ExprValDeepCopy(p->prop->compare.right), list);
  }
  return list;
}

SolveResult *unifySolveEntailment(Assertion *source, Assertion *target, SymbolEnv *env) {
  // Edited in place, atoms unlinked by address.
  AssertionOwnFacts(source);
  AssertionOwnFacts(target);
  // Built after both calls, since the constructor stores a pointer into the source's proposition
  // list.
  Solver solver(source, target, env);
  return solver.Run();
}
