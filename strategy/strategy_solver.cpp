// The strategy solver: rules of the named scopes applied to one entailment
// until none applies, bounded by the application limit and by a detector of
// growing cycles in the history of applications.
#include "strategy/strategy_solver.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/SymExec/Witness.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/expr_val.h"
#include "assertions/format_dispatch.h"
#include "assertions/mapping.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "common/settings.h"
#include "common/trace.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "strategy/goal_index.h"
#include "strategy/rule_apply.h"
#include "strategy/strategy_lib.h"

namespace {

// Applies strategy rules to an entailment in place until no rule fits, then returns the
// instantiations and binders gathered on the way. One Run object owns a solve. Walk finds and
// applies a single rule, Follow then brings the active records and the size of the goal up to
// date, and the entry pushed to the history is checked for a growing cycle before the next Walk.
// Records matter because a rule tied to one is skipped until a symbol of that record has appeared
// in the goal. The solveEntailment functions differ only in the scopes and scope variables they
// hand to such a run.
bool TraceOn() { return TraceEnabled() && QuietOutput == 0; }

constexpr int32_t kLastRegularLevel = 198;
constexpr int32_t kLastResortLevel = 199;
constexpr int32_t kMinPeriod = 2;
// The longest window is 6 * 16 = 96 applications and has to fit in the 128 entries of the history.
// A period whose window exceeded that length could never be reported.
constexpr int32_t kMaxPeriod = 16;
constexpr int32_t kWindowRepeats = 6;

// ---- Measure -------------------------------------------------------------------------

struct Measure {
  uint64_t count;
  int32_t depth;
};

// Counts the term as one node and recurses with depth + 1. The child walk covers the operands of
// most kinds of term, but for an application it only answers EXPR_VAL_WALK_APP and the arguments
// are walked here. An application to x and to g(y), entered at depth 1, gives count 4 and depth 3.
void MeasureTerm(const ExprVal *term, int32_t depth, Measure *m) {
  if (term == nullptr) return;
  m->count++;
  if (depth > m->depth) m->depth = depth;
  ExprValChildWalk walk = ExprValVisitChildren(
      term, [&](const ExprVal *child) { MeasureTerm(child, depth + 1, m); });
  switch (walk) {
    case EXPR_VAL_WALK_DONE:
      return;
    case EXPR_VAL_WALK_APP:
      if (term->app.args == nullptr) return;
      for (const ExprValListNode *n = term->app.args->head; n != nullptr; n = n->next) {
        MeasureTerm(n->value, depth + 1, m);
      }
      return;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalInternalError("countAssertionTermSize: unknown term tag %d", static_cast<int>(term->tag));
}

// Each top-level term starts at depth 1 while the Measure is shared, so over a whole assertion the
// counts add up and the depth is the maximum.
void MeasureVisitor(ExprVal *term, void *data) {
  MeasureTerm(term, 1, static_cast<Measure *>(data));
}

// An assertion of the one atom (Prop or Sep; side a StrategyLibSide), to
// visit it as AssertionForEachExprVal visits the atoms of a list.
struct OneAtom {
  PropList prop{nullptr, nullptr};
  SepList sep{nullptr, nullptr};
  Assertion assertion{};

  // The assertion points at a list node inside this same object, so it is usable only while the
  // object lives, and a copy would still point into the original. The atom is borrowed; the
  // const_cast is there because the list nodes hold non-const pointers.
  OneAtom(int32_t side, const void *atom) {
    if (side == STRATEGY_LIB_SPATIAL) {
      sep.sep = static_cast<Sep *>(const_cast<void *>(atom));
      assertion.sep_list = &sep;
    } else {
      prop.prop = static_cast<Prop *>(const_cast<void *>(atom));
      assertion.prop_list = &prop;
    }
  }
};

// The measure of source and target kept across applications that only
// erase and add atoms: each atom's share by its slot in the goal index, and
// the rest of both assertions (locals, compound literals, function-pointer
// specifications) apart.
class GoalMeasure {
 public:
  // Right after the index was built for source |-- target, when the slot of
  // an atom is its position in its list.
  void Reset(Assertion *source, Assertion *target) {
    count_ = 0;
    depths_.clear();
    deepest_ = 0;
    for (std::vector<Measure> &atoms : atoms_) atoms.clear();
    for (int32_t left : {1, 0}) {
      Assertion *a = left ? source : target;
      Assertion rest = *a;  // shallow, only visited
      // With both lists cut off, the visit sees only what belongs to no atom. That share gets no
      // slot, so Erased cannot take it out and it stays until the next Reset.
      rest.prop_list = nullptr;
      rest.sep_list = nullptr;
      Measure m{0, 0};
      AssertionForEachExprVal(&rest, MeasureVisitor, &m);
      Note(m, 1);
      int32_t slot = 0;
      for (PropList *p = a->prop_list; p != nullptr; p = p->next) {
        Added(left, STRATEGY_LIB_PURE, slot++, p->prop);
      }
      slot = 0;
      for (SepList *q = a->sep_list; q != nullptr; q = q->next) {
        Added(left, STRATEGY_LIB_SPATIAL, slot++, q->sep);
      }
    }
  }
  // Stores the atom's measure under its slot as well as adding it to the totals, so that a later
  // Erased can subtract exactly the same amount without looking at the atom again.
  void Added(int32_t left, int32_t side, int32_t slot, const void *atom) {
    OneAtom one(side, atom);
    Measure m{0, 0};
    AssertionForEachExprVal(&one.assertion, MeasureVisitor, &m);
    std::vector<Measure> &atoms = atoms_[List(left, side)];
    if (atoms.size() <= static_cast<size_t>(slot)) atoms.resize(static_cast<size_t>(slot) + 1);
    atoms[static_cast<size_t>(slot)] = m;
    Note(m, 1);
  }
  // The stored measure is not cleared, so a slot must be erased once per Added; a second call
  // would subtract it twice. A slot beyond those ever added makes at() throw.
  void Erased(int32_t left, int32_t side, int32_t slot) {
    Note(atoms_[List(left, side)].at(static_cast<size_t>(slot)), -1);
  }
  uint64_t Count() const { return count_; }
  int32_t Depth() const { return deepest_; }

 private:
  uint64_t count_ = 0;
  std::vector<int64_t> depths_;  // per depth: the atoms (and rests) that reach it
  int32_t deepest_ = 0;
  std::vector<Measure> atoms_[4];  // per list, by slot

  // Source facts are list 0, source separation atoms 1, target facts 2 and target separation atoms
  // 3.
  static size_t List(int32_t left, int32_t side) {
    return static_cast<size_t>((left ? 0 : 2) + (side == STRATEGY_LIB_SPATIAL ? 1 : 0));
  }
  void Note(const Measure &m, int64_t sign) {
    // Negating the unsigned count wraps modulo 2^64, and adding the wrapped value is an exact
    // subtraction as long as the measure was added before.
    count_ += sign > 0 ? m.count : -m.count;
    const size_t d = static_cast<size_t>(m.depth);
    if (depths_.size() <= d) depths_.resize(d + 1, 0);
    depths_[d] += sign;
    // A new maximum is taken directly; after a removal the maximum walks down to the next depth
    // still in use. With atoms of depths 3, 3 and 5, erasing the last leaves depths_[5] and
    // depths_[4] at 0, so deepest_ becomes 3. Keeping a number per depth is what avoids measuring
    // the other atoms again.
    if (sign > 0 && m.depth > deepest_) deepest_ = m.depth;
    while (deepest_ > 0 && depths_[static_cast<size_t>(deepest_)] == 0) deepest_--;
  }
};

// ---- History -------------------------------------------------------------------------

bool SameRule(const StrategyLibRule *a, const StrategyLibRule *b) {
  // Rules are compared by id and file, not by pointer. The id alone is not enough, since rules of
  // different files may share one. A null rule equals only another null.
  if (a == nullptr || b == nullptr) return a == b;
  if (a->id != b->id) return false;
  const char *fa = a->file != nullptr ? a->file : "<unknown>";
  const char *fb = b->file != nullptr ? b->file : "<unknown>";
  return strcmp(fa, fb) == 0;
}

void HintEntry(const StrategyApplication &entry) {
  const StrategyLibRule *rule = entry.rule;
  AddErrorHint("  %s, rule %d, priority %d, expressions %zu, maximum depth %d\n",
               rule != nullptr && rule->file != nullptr ? rule->file : "<unknown>",
               rule != nullptr ? rule->id : -1, rule != nullptr ? rule->level : -1,
               static_cast<size_t>(entry.expressionCount), entry.maximumDepth);
}

// ---- Active records ---------------------------------------------------------------------

RecordInfo *ActiveAt(const StrategyActiveRecords *active, size_t i) {
  return *static_cast<RecordInfo **>(vec_at(const_cast<Vec *>(&active->records), i));
}

// The same walk serves two purposes: it either inserts the records it meets into active, or, as a
// probe, changes nothing and only reports whether an insertion would be needed.
struct RecordWalk {
  StrategyActiveRecords *active;
  SymbolEnv *env;
  bool probe = false;    // only look for a record not yet active
  bool missing = false;  // the probe found one
};

void NoteRecordOf(int32_t id, RecordWalk *walk) {
  if (!walk->probe) {
    noteGoalRecordType(id, walk->active, walk->env);
    return;
  }
  // These conditions have to agree with those of noteGoalRecordType. If the probe overlooked a
  // record that the full walk would insert, Follow would skip that walk and the rules of the
  // record would stay disabled.
  LogicVar *var = EnvFindLogicVarById(id, walk->env);
  if (var != nullptr && var->record != nullptr && !ParasNoRecordStrategies &&
      !StrategyActiveRecordsContain(walk->active, var->record)) {
    walk->missing = true;
  }
}

void NoteTermRecords(const ExprVal *term, RecordWalk *walk) {
  if (term == nullptr) return;
  ExprValChildWalk kind = ExprValVisitChildren(
      term, [&](const ExprVal *child) { NoteTermRecords(child, walk); });
  switch (kind) {
    case EXPR_VAL_WALK_DONE:
      return;
    case EXPR_VAL_WALK_APP:
      // The applied symbol is noted before the arguments, which fixes the order in which their
      // records are loaded. References of other kinds carry no logic variable id to look up here.
      if (term->app.ref.kind == LOGIC_REF_FREE) {
        NoteRecordOf(static_cast<int32_t>(LogicVarRefId(&term->app.ref)), walk);
      }
      if (term->app.args == nullptr) return;
      for (const ExprValListNode *n = term->app.args->head; n != nullptr; n = n->next) {
        NoteTermRecords(n->value, walk);
      }
      return;
    case EXPR_VAL_WALK_UNKNOWN:
      break;
  }
  FatalInternalError("collectGoalRecordTypes: unknown term tag %d", static_cast<int>(term->tag));
}

void NoteTermVisitor(ExprVal *term, void *data) {
  NoteTermRecords(term, static_cast<RecordWalk *>(data));
}

// Looks only for the names of predicates below connectives and quantifiers. Terms inside
// propositions are left to the term visit in WalkGoalRecords, which is why pointer and comparison
// propositions return at once. The switch has no default, so a tag outside the enumeration reaches
// the fatal error below.
void NotePropPredicates(const Prop *prop, RecordWalk *walk) {
  if (prop == nullptr) return;
  switch (static_cast<PropKind>(prop->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
    case PROP_KIND_PTR:
    case PROP_KIND_COMPARE:
      return;
    case PROP_KIND_UNARY:
      NotePropPredicates(prop->unary.operand, walk);
      return;
    case PROP_KIND_BINARY:
      NotePropPredicates(prop->binary.left, walk);
      NotePropPredicates(prop->binary.right, walk);
      return;
    case PROP_KIND_QUANT:
      NotePropPredicates(prop->quant.body, walk);
      return;
    case PROP_KIND_PRED:
      if (prop->pred.ref.kind == LOGIC_REF_FREE) {
        NoteRecordOf(static_cast<int32_t>(LogicVarRefId(&prop->pred.ref)), walk);
      }
      return;
  }
  FatalInternalError("collectGoalRecordTypes: unknown proposition tag %d",
                     static_cast<int>(prop->tag));
}

// Terms come first, then predicate propositions, then predicate atoms. In collecting mode this
// order decides when each record's strategies load. The assertion must not be null.
void WalkGoalRecords(Assertion *assertion, RecordWalk *walk) {
  AssertionForEachExprVal(assertion, NoteTermVisitor, walk);
  for (const PropList *p = assertion->prop_list; p != nullptr; p = p->next) {
    NotePropPredicates(p->prop, walk);
  }
  for (const SepList *s = assertion->sep_list; s != nullptr; s = s->next) {
    if (s->sep->tag == SEP_PRED && s->sep->pred.ref.kind == LOGIC_REF_FREE) {
      NoteRecordOf(static_cast<int32_t>(LogicVarRefId(&s->sep->pred.ref)), walk);
    }
  }
}

// ---- The run ----------------------------------------------------------------------------

// One solve. Everything it owns is released on every way out; leftAdded
// leaves inside the result.
class Run {
 public:
  Run(Assertion *source, Assertion *target, const StringList *scopes, BinderGroup *scopeVars,
      SymbolEnv *env, bool indexed)
      : source_(source),
        target_(target),
        scopes_(scopes),
        scopeVars_(scopeVars),
        env_(env),
        index_(indexed ? StrategyGoalIndexNew() : nullptr) {
    BinderGroupInit(&leftAdded_);
    existMapping_ = intMappingNew();
    // Every existential of the target is entered with a null value before any rule runs. That is
    // how Finish can list the ones that were never instantiated.
    for (size_t i = 0; i < BinderGroupSize(&target->exist_list); i++) {
      intMappingInsert(static_cast<uint32_t>(BinderGroupAt(&target->exist_list, i)->id), nullptr,
                       existMapping_);
    }
    StrategyApplicationHistoryClear(&history_);
    StrategyActiveRecordsInit(&active_);
  }

  ~Run() {
    if (index_ != nullptr) StrategyGoalIndexFree(index_);
    BinderGroupFree(&leftAdded_);
    intMappingFree(existMapping_);
    StrategyActiveRecordsFree(&active_);
  }

  // A copy would share the index, the mapping and the vectors, and both destructors would free
  // them.
  Run(const Run &) = delete;
  Run &operator=(const Run &) = delete;

  SolveResult *Solve() {
    TraceGoal("Goal");
    resetStrategyTraceFile();
    // Must precede the first Walk, which skips the rules of every record not yet active.
    CollectRecords();
    if (index_ != nullptr) {
      // The index is built before the measure is reset, because both must number the atoms by
      // their present list positions for later changes to refer to the right slots.
      StrategyGoalIndexBuild(index_, source_, target_);
      measure_.Reset(source_, target_);
    }
    for (;;) {
      // The index follows the goal from one application to the next.
      const StrategyLibRule *applied = Walk(0, kLastRegularLevel);
      // The last-resort level is searched only after all scopes failed on the regular levels. One
      // success there leads back to the regular levels on the next turn.
      if (applied == nullptr) applied = Walk(kLastResortLevel, kLastResortLevel);
      if (applied == nullptr) break;
      uint64_t count = 0;
      int32_t depth = 0;
      Follow(&count, &depth);
      StrategyApplicationHistoryPush(&history_, StrategyApplication{applied, count, depth});
      // Kept apart from history_.count, which stops growing at the history's length while this
      // goes on to the limit.
      successes_++;
      int32_t period = strategyHistoryDivergencePeriod(&history_);
      if (period != 0) ReportDivergence(period);
      // The success that reaches the limit ends the run without asking whether another rule would
      // apply. With a limit of 100, a run that finishes normally has made at most 99 applications.
      if (successes_ >= ParasStrategyApplicationLimit) ReportLimit();
    }
    return Finish();
  }

 private:
  Assertion *source_;
  Assertion *target_;
  const StringList *scopes_;
  BinderGroup *scopeVars_;
  SymbolEnv *env_;
  StrategyGoalIndex *index_;  // null: the search scans every list
  BinderGroup leftAdded_;
  intMapping *existMapping_;
  StrategyApplicationHistory history_;
  StrategyActiveRecords active_;
  GoalMeasure measure_;  // with the index only
  int32_t successes_ = 0;

  // Source before target, so records first met in the source load first. With record strategies
  // switched off the walk is skipped altogether.
  void CollectRecords() {
    if (ParasNoRecordStrategies) return;
    collectGoalRecordTypes(source_, &active_, env_);
    collectGoalRecordTypes(target_, &active_, env_);
  }

  // After an application: the records of the goal and its measure. When the
  // index followed the application, only the atoms it erased and added are
  // looked at, and the goal is walked again only for a record not yet
  // active (so that records load in the order a full walk meets them).
  void Follow(uint64_t *count, int32_t *depth) {
    // Without an index, or when the index no longer describes this goal, the recorded changes
    // cannot be used and everything is walked again. An existing index is then rebuilt together
    // with the measure, so the next application can be followed by its changes.
    if (index_ == nullptr || !StrategyGoalIndexIsFor(index_, source_, target_)) {
      CollectRecords();
      if (index_ != nullptr) {
        StrategyGoalIndexBuild(index_, source_, target_);
        measure_.Reset(source_, target_);
        *count = measure_.Count();
        *depth = measure_.Depth();
        return;
      }
      // Both calls add to the same totals, which relies on Solve passing count and depth as zero.
      countAssertionTermSize(source_, count, depth);
      countAssertionTermSize(target_, count, depth);
      return;
    }
    size_t n = 0;
    const StrategyGoalChange *changes = StrategyGoalIndexChanges(index_, &n);
    RecordWalk probe{&active_, env_, true};
    for (size_t i = 0; i < n; i++) {
      const StrategyGoalChange &c = changes[i];
      if (!c.added) {
        // An erased atom needs no record check: records are never removed from the active set
        // during the run.
        measure_.Erased(c.left, c.side, c.slot);
        continue;
      }
      measure_.Added(c.left, c.side, c.slot, c.atom);
      // Once one missing record is known the full walk is certain, so further probing is
      // pointless. The measure must still take in every remaining change.
      if (!ParasNoRecordStrategies && !probe.missing) {
        OneAtom one(c.side, c.atom);
        WalkGoalRecords(&one.assertion, &probe);
      }
    }
    // Without this the next Follow would count the same additions and erasures again.
    StrategyGoalIndexForgetChanges(index_);
    if (probe.missing) CollectRecords();
    *count = measure_.Count();
    *depth = measure_.Depth();
  }

  // The first rule of levels first..last that applies, scope by scope.
  const StrategyLibRule *Walk(int32_t first, int32_t last) {
    // No scopes means no rules: the run ends at once and the goal stays as it was.
    if (scopes_ == nullptr) return nullptr;
    for (const StringListNode *s = scopes_->head; s != nullptr; s = s->next) {
      StrategyLibRuleList *buckets = getStrategyLibScope(s->str, 1);
      if (buckets == nullptr) continue;
      // All levels of one scope are tried before the next scope. A level 50 rule of the first
      // scope therefore goes ahead of a level 0 rule of the second.
      for (int32_t level = first; level <= last; level++) {
        for (const StrategyLibRuleNode *n = buckets[level].head; n != nullptr; n = n->next) {
          const StrategyLibRule *rule = n->rule;
          if (rule->recordOrigin != nullptr &&
              !StrategyActiveRecordsContain(&active_, rule->recordOrigin)) {
            continue;
          }
          // Success means the rule has already changed the goal, the left binders or the mapping,
          // so the search returns at once and Solve brings its records and measure up to date
          // before matching again.
          if (matchStrategyLibRuleIndexed(rule, source_, target_, &leftAdded_, scopeVars_,
                                          existMapping_, env_, index_)) {
            return rule;
          }
        }
      }
    }
    return nullptr;
  }

  // Lists the rules of the last full cycle, then the whole history. The start index cannot be
  // negative, since a period is reported only when six times as many entries exist. The hints come
  // before the fatal call because that call does not return.
  [[noreturn]] void ReportDivergence(int32_t period) {
    AddErrorHint(
        "The strategy solver detected a repeating sequence of successful strategy "
        "applications.\n");
    AddErrorHint("Repeated sequence (period %d):\n", period);
    for (int32_t i = history_.count - period; i < history_.count; i++) {
      HintEntry(history_.entries[i]);
    }
    AddErrorHint("Successful applications before stopping: %d.\n", successes_);
    printStrategyApplicationHistory(&history_);
    FatalSymexecError("Strategy application did not converge");
  }

  [[noreturn]] void ReportLimit() {
    AddErrorHint("The strategy solver reached its application limit (%d).\n",
                 ParasStrategyApplicationLimit);
    AddErrorHint("Successful applications before stopping: %d.\n", successes_);
    printStrategyApplicationHistory(&history_);
    FatalSymexecError("Strategy application did not converge");
  }

  void TraceGoal(const char *title) {
    if (!TraceOn()) return;
    TraceNewline();
    TraceLine("%s", title);
    char *source = AssertionToStr(source_, env_);
    char *target = AssertionToStr(target_, env_);
    // Both texts are copied into the string before their buffers are freed; a null text is shown
    // as empty.
    std::string text = std::string(source != nullptr ? source : "") + "\n|--\n" +
                       (target != nullptr ? target : "");
    free(source);
    free(target);
    TraceBlock("text", text.c_str());
  }

  // Reads leftAdded_ and existMapping_, so Finish has to call it before it hands the binders to
  // the result.
  void TraceEnd() {
    if (!TraceOn()) return;
    TraceGoal("After applying strategies");
    if (BinderGroupSize(&leftAdded_) != 0) {
      TraceHeading(6, "Left added");
      TraceBlockBegin("text");
      for (size_t i = 0; i < BinderGroupSize(&leftAdded_); i++) {
        const BinderDecl *decl = BinderGroupAt(&leftAdded_, i);
        TraceWrite("%d %s : ", decl->id, decl->name != nullptr ? decl->name : "");
        fflush(stdout);
        if (decl->sort == BINDER_TERM && decl->type != nullptr) {
          PolyType *type = PolyTypeFromCoreType(decl->type);
          PrintPolyTypeByFormat(type, env_);
          PolyTypeFree(type);
        }
        TraceWrite("\n");
      }
      TraceBlockEnd();
    }
    if (existMapping_->newest != nullptr) {
      TraceWrite("Exist mapping: `");
      for (const intMappingEntry *e = existMapping_->newest; e != nullptr; e = e->older) {
        TraceWrite("%s%d -> ", e == existMapping_->newest ? "" : ", ", static_cast<int>(e->id));
        if (e->value != nullptr && e->value->tag == MAPPING_VALUE_EXPR_VAL) {
          fflush(stdout);
          FPrintExprValByFormat(stdout, static_cast<const ExprVal *>(e->value->payload), env_);
        }
      }
      TraceWrite("`\n");
    }
  }

  SolveResult *Finish() {
    StrategyActiveRecordsFree(&active_);
    HashMap *map = SolveResultMappingNew();
    for (const intMappingEntry *e = existMapping_->newest; e != nullptr; e = e->older) {
      ExprVal *value = nullptr;
      if (e->value != nullptr && e->value->tag == MAPPING_VALUE_EXPR_VAL) {
        // The mapping and its values belong to the run and go away with it, so the result receives
        // copies. An existential without an expression value still gets an entry, with null.
        value = ExprValDeepCopy(static_cast<const ExprVal *>(e->value->payload));
      }
      HashMapInsert(map, IntToHashKey(static_cast<int32_t>(e->id)), value);
    }
    TraceEnd();
    // The plain struct copy passes ownership to the result. Initializing the member again leaves
    // the destructor an empty group to free instead of the binders the caller now holds.
    BinderGroup added = leftAdded_;
    BinderGroupInit(&leftAdded_);
    return SolveResultNew(AssertionNew(), added, map, WitnessSetNew());
  }
};

// "core" followed by copies of the names of scopes.
StringList *WithCore(const StringList *scopes) {
  // "core" goes first because Walk tries scopes in list order. The names are duplicated so that
  // freeing this list leaves the caller's untouched. A "core" already among the scopes is not
  // filtered out.
  StringList *list = StringListNew();
  StringListAppend(xstrdup("core"), list);
  if (scopes == nullptr) return list;
  for (const StringListNode *n = scopes->head; n != nullptr; n = n->next) {
    StringListAppend(xstrdup(n->str), list);
  }
  return list;
}

StringList *OneScope(const char *name) {
  StringList *list = StringListNew();
  StringListAppend(xstrdup(name), list);
  return list;
}

SolveResult *SolveLogged(Assertion *source, Assertion *target, SymbolEnv *env,
                         const StringList *scopes, BinderGroup *scopeVars) {
  // Logged ahead of the run, so the heading stands above the goal trace and shows the effective
  // scopes, an added "core" included.
  logSolveEntailmentScopes(scopes);
  return strategySolveEntailment(source, target, scopes, scopeVars, env);
}

// Solves with a temporary scope list, freed on every way out.
SolveResult *SolveOwned(Assertion *source, Assertion *target, SymbolEnv *env, StringList *scopes,
                        BinderGroup *scopeVars) {
  // The guard is destroyed only after the return expression has been evaluated, so the names
  // outlive the whole solve. It also frees the list when an exception leaves the function.
  struct Guard {
    StringList *list;
    ~Guard() { StringListFree(list); }
  } guard{scopes};
  return SolveLogged(source, target, env, scopes, scopeVars);
}

}  // namespace

// ---- History ---------------------------------------------------------------------------

void StrategyApplicationHistoryClear(StrategyApplicationHistory *history) {
  memset(history, 0, sizeof(*history));
}

void StrategyApplicationHistoryPush(StrategyApplicationHistory *history,
                                    StrategyApplication entry) {
  if (history->count == kStrategyHistoryLength) {
    // Shifting keeps the entries contiguous, with the oldest at 0 and the newest at count - 1. The
    // cycle detector indexes the tail directly and depends on this.
    memmove(&history->entries[0], &history->entries[1],
            sizeof(StrategyApplication) * (kStrategyHistoryLength - 1));
    history->count--;
  }
  history->entries[history->count++] = entry;
}

void countAssertionTermSize(Assertion *assertion, uint64_t *expressionCount,
                            int32_t *maximumDepth) {
  // Starts from the caller's values rather than zero, so calls for source and target can be
  // chained into one total. The caller must initialize both.
  Measure m{*expressionCount, *maximumDepth};
  AssertionForEachExprVal(assertion, MeasureVisitor, &m);
  *expressionCount = m.count;
  *maximumDepth = m.depth;
}

// For each period p the last 6 * p entries must repeat the same p rules, with count and depth each
// strictly above the entry p places earlier. With n = 14 and p = 2 the window is entries 2 to 13.
// Rules A B A B with counts 10, 14, 12, 16, 14, 18 qualify so far, provided the depths grow
// likewise: sizes are compared only between equal positions of the cycle, so the fall from 14 to
// 12 does not matter.
int32_t strategyHistoryDivergencePeriod(const StrategyApplicationHistory *history) {
  const int32_t n = history->count;
  const StrategyApplication *h = history->entries;
  for (int32_t p = kMinPeriod; p <= kMaxPeriod; p++) {
    if (n < kWindowRepeats * p) continue;
    const int32_t g = n - kWindowRepeats * p;
    // A single rule applied over and over would fit every period, so it is not treated as a cycle.
    // Such a run is stopped only by the application limit.
    bool oneRule = true;
    for (int32_t i = g + 1; i <= g + p - 1; i++) {
      if (!SameRule(h[i].rule, h[g].rule)) oneRule = false;
    }
    if (oneRule) continue;
    bool diverges = true;
    for (int32_t k = p; k < kWindowRepeats * p && diverges; k++) {
      const StrategyApplication &now = h[g + k];
      const StrategyApplication &before = h[g + k - p];
      // The rule is checked against the first cycle of the window, the sizes against the previous
      // one. A single step with equal count or equal depth rules the period out.
      if (!SameRule(now.rule, h[g + k % p].rule) || now.expressionCount <= before.expressionCount ||
          now.maximumDepth <= before.maximumDepth) {
        diverges = false;
      }
    }
    // Periods are tried in ascending order, so the shortest one that fits is reported.
    if (diverges) return p;
  }
  return 0;
}

void printStrategyApplicationHistory(const StrategyApplicationHistory *history) {
  AddErrorHint("Recent successful strategy applications:\n");
  for (int32_t i = 0; i < history->count; i++) HintEntry(history->entries[i]);
}

// ---- Active records ----------------------------------------------------------------------

void StrategyActiveRecordsInit(StrategyActiveRecords *active) {
  vec_init(&active->records, sizeof(RecordInfo *));
  vec_reserve(&active->records, 8);
}

void StrategyActiveRecordsFree(StrategyActiveRecords *active) { vec_free(&active->records); }

bool StrategyActiveRecordsContain(const StrategyActiveRecords *active, const RecordInfo *record) {
  // Compares pointers, so a record must be represented by the same RecordInfo object wherever it
  // appears.
  for (size_t i = 0; i < vec_length(&active->records); i++) {
    if (ActiveAt(active, i) == record) return true;
  }
  return false;
}

void collectGoalRecordTypes(Assertion *assertion, StrategyActiveRecords *activeRecords,
                            SymbolEnv *env) {
  if (assertion == nullptr) return;
  RecordWalk walk{activeRecords, env};
  WalkGoalRecords(assertion, &walk);
}

void noteGoalRecordType(int32_t id, StrategyActiveRecords *activeRecords, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->record == nullptr || ParasNoRecordStrategies) return;
  RecordInfo *record = var->record;
  size_t at = 0;
  const size_t n = vec_length(&activeRecords->records);
  while (at < n && ActiveAt(activeRecords, at)->id < record->id) at++;
  // The loop stops at the first id not below the new one, which is either the record itself or its
  // place. With ids 3, 7, 12, record 7 is found at 1 and nothing happens, while an id of 9 goes in
  // at 2.
  if (at < n && ActiveAt(activeRecords, at) == record) return;
  // Only a first insertion gets this far, so one active set triggers the loading at most once per
  // record. The vector stores pointers, hence the address of the local pointer.
  vec_insert(&activeRecords->records, at, &record);
  // Unions have no record strategies.
  if (!record->is_union) loadRecordStrategies(record, env);
}

// ---- Solving ------------------------------------------------------------------------------

void logSolveEntailmentScopes(const StringList *scopes) {
  if (!TraceOn()) return;
  std::string names;
  if (scopes != nullptr) {
    for (const StringListNode *n = scopes->head; n != nullptr; n = n->next) {
      if (!names.empty()) names += " ";
      names += n->str;
    }
  }
  TraceNewline();
  if (names.empty()) {
    TraceHeading(4, "Solve entailment");
  } else {
    TraceHeading(4, "Solve entailment, Scope: %s", names.c_str());
  }
}

SolveResult *strategySolveEntailment(Assertion *source, Assertion *target,
                                     const StringList *scopes, BinderGroup *scopeVars,
                                     SymbolEnv *env) {
  Run run(source, target, scopes, scopeVars, env, true);
  return run.Solve();
}

SolveResult *strategySolveEntailmentUnindexed(Assertion *source, Assertion *target,
                                              const StringList *scopes, BinderGroup *scopeVars,
                                              SymbolEnv *env) {
  Run run(source, target, scopes, scopeVars, env, false);
  return run.Solve();
}

SolveResult *solveEntailmentCoreOpt(Assertion *source, Assertion *target, SymbolEnv *env,
                                    const StringList *scopes, int withCore,
                                    BinderGroup *scopeVars) {
  // Only the list extended with "core" is temporary. Otherwise the caller's own list is passed on
  // and stays the caller's to free.
  if (withCore) return SolveOwned(source, target, env, WithCore(scopes), scopeVars);
  return SolveLogged(source, target, env, scopes, scopeVars);
}

SolveResult *solveEntailmentWithCore(Assertion *source, Assertion *target, SymbolEnv *env,
                                     const StringList *scopes) {
  // With null scopes the run still has "core" to work with.
  return SolveOwned(source, target, env, WithCore(scopes), nullptr);
}

SolveResult *solveEntailmentInScopes(Assertion *source, Assertion *target, SymbolEnv *env,
                                     const StringList *scopes) {
  // The scopes are used exactly as given, without "core"; null or empty scopes leave the goal
  // unchanged.
  return SolveLogged(source, target, env, scopes, nullptr);
}

SolveResult *solveEntailmentPost(Assertion *source, Assertion *target, SymbolEnv *env) {
  // The scope stands alone here, so the rules of "core" take no part unless "post" itself holds
  // them. The two functions below work the same way with their own scope.
  return SolveOwned(source, target, env, OneScope("post"), nullptr);
}

SolveResult *solveEntailmentPcancel(Assertion *source, Assertion *target, SymbolEnv *env) {
  return SolveOwned(source, target, env, OneScope("Pcancel"), nullptr);
}

SolveResult *solveEntailmentTagcancel(Assertion *source, Assertion *target, SymbolEnv *env) {
  return SolveOwned(source, target, env, OneScope("Tagcancel"), nullptr);
}
