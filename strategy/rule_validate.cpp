// Rule validation (see rule_validate.h).
#include "strategy/rule_validate.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/diag.h"
#include "assertions/mapping.h"
#include "strategy/pattern.h"
#include "strategy/strategy_lib.h"

namespace {

// A walk visits every name in a pattern, type or expression, and the mode says what BindRuleVar
// does with it. Binding records a name not yet known, use demands that it is already bound, and
// pending notes a name that some pattern must bind by the time all groups are done. Collecting
// writes names and kinds to a map and checks nothing.
enum WalkMode : int32_t {
  MODE_BIND = 0,
  MODE_USE = 1,
  MODE_PENDING = 2,
  MODE_COLLECT = 3,
};

const char *KindWord(int32_t kind) {
  switch (kind) {
    case RULE_VAR_EXPRESSION:
      return "expression";
    case RULE_VAR_TYPE:
      return "type";
    case RULE_VAR_STORE_CTYPE:
      return "StoreCType";
    default:
      return "unknown";
  }
}

// A small name -> kind map that keeps first-insertion order.
struct KindMap {
  // Names are unique because Set overwrites an existing entry. Code that appends directly must
  // take its entries from a map that already has this property, as the merge in ValidateGroup
  // does.
  std::vector<std::pair<std::string, int32_t>> entries;

  // The result points into the vector, so it must not be kept across a Set that may add an entry
  // and move the storage.
  const int32_t *Find(const std::string &name) const {
    for (const auto &e : entries) {
      if (e.first == name) return &e.second;
    }
    return nullptr;
  }
  void Set(const std::string &name, int32_t kind) {
    for (auto &e : entries) {
      if (e.first == name) {
        e.second = kind;
        return;
      }
    }
    entries.emplace_back(name, kind);
  }
};

// State of one walk, passed by reference through all the Validate functions. The file, line and
// column serve only error reports. Collecting runs with a null rule, which is why RuleId tests for
// it.
struct Context {
  const StrategyLibRule *rule;
  const char *file;
  int32_t line;
  int32_t column;
  KindMap bound;    // B
  KindMap pending;  // N
  int32_t flag;     // F
  // Allocated by collectPatternExprVarKinds and handed to its caller; null while a rule is
  // validated.
  charMapping *collected;  // collect mode only
};

// Callers depend on this not returning. In BindRuleVar the use case has no break, and elsewhere a
// pointer that was just found to be null is dereferenced right after the call.
[[noreturn]] void Fail(const Context &c, const char *format, ...) ORVO_PRINTF(2, 3);

void Fail(const Context &c, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FatalErrorKindAtV(DIAG_DSL_SYNTAX, c.file, c.line, c.column, format, args);
}

int32_t RuleId(const Context &c) { return c.rule != nullptr ? c.rule->id : 0; }

// The single place where a name meets its kind. A null name is passed over. Outside collecting, a
// name that is already bound is accepted in each mode if the kinds agree and is fatal if they
// differ, so the mode matters only for unknown names.
void BindRuleVar(Context &c, const char *name, int32_t kind, int32_t mode) {
  if (name == nullptr) return;
  // This must come first: it skips the kind checks, which would report errors against a rule that
  // is not there when collecting. The kind itself is stored in the pointer-sized raw value, so
  // there is no payload behind it to dereference.
  if (mode == MODE_COLLECT) {
    charMappingInsert(name, mappingValueOfRaw(reinterpret_cast<void *>(static_cast<intptr_t>(kind))),
                      c.collected);
    return;
  }
  // For example, once x is bound as an expression, meeting x as a type variable ends here with
  // "used as both expression and type".
  if (const int32_t *known = c.bound.Find(name)) {
    if (*known == kind) return;
    Fail(c, "Strategy rule %d: variable '%s' is used as both %s and %s", RuleId(c), name,
         KindWord(*known), KindWord(kind));
  }
  switch (mode) {
    case MODE_USE:
      Fail(c, "Strategy rule %d: unbound %s variable '%s' (not bound on every matching path)",
           RuleId(c), KindWord(kind), name);
    case MODE_BIND:
      c.bound.Set(name, kind);
      return;
    case MODE_PENDING: {
      // A pending name has no binding yet to compare with, so two waiting uses are compared with
      // each other. Waiting as a StoreCType and then as an expression fails at once, as no later
      // binding could satisfy both.
      const int32_t *waiting = c.pending.Find(name);
      if (waiting != nullptr && *waiting != kind) {
        Fail(c, "Strategy rule %d: conflicting binding kinds for variable '%s'", RuleId(c), name);
      }
      c.pending.Set(name, kind);
      return;
    }
  }
}

// From the outside in; honorBare: a bare variable in binding mode is a use.
void ValidateStoreType(Context &c, const PatternStoreCType *type, int32_t mode, bool honorBare) {
  for (; type != nullptr;) {
    switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
      case PSCT_CONCRETE:
        return;
      case PSCT_VAR: {
        // Only binding mode is changed. A bare variable therefore fails unless an earlier group,
        // or an earlier part of the same pattern, has bound the name, which makes the order in
        // which the callers walk their operands significant.
        int32_t m = mode == MODE_BIND && honorBare && type->var.bare ? MODE_USE : mode;
        BindRuleVar(c, type->var.name, RULE_VAR_STORE_CTYPE, m);
        return;
      }
      case PSCT_ARRAY:
        // The length is an expression variable although it sits inside a type, and it is handled
        // before the element. For an array of length n with element T, n is bound first as an
        // expression, then T as a StoreCType.
        if (type->array.length_var != nullptr) {
          BindRuleVar(c, type->array.length_var, RULE_VAR_EXPRESSION, mode);
        }
        type = type->array.element;
        continue;
    }
    // Reached only by a kind outside the enumeration; without this return the loop would revisit
    // the same node forever.
    return;
  }
}

void ValidateTypeVars(Context &c, const PatternPolyType *type, int32_t mode) {
  if (type == nullptr) return;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
      BindRuleVar(c, type->name, RULE_VAR_TYPE, mode);
      return;
    case PPT_INDEXED: {
      const PatternStoreCType *arg = type->indexed.arg;
      int32_t m = mode;
      if (mode == MODE_BIND) {
        if (arg != nullptr && arg->kind == PSCT_VAR && arg->var.name != nullptr &&
            c.bound.Find(arg->var.name) == nullptr) {
          c.flag = 1;
        }
        // An indexed type mentions its argument without fixing it, so in binding mode the argument
        // waits. Another part of the pattern, or a later group, has to bind it. In use mode it
        // must already be bound, like other names.
        m = MODE_PENDING;
      }
      ValidateStoreType(c, arg, m, false);
      return;
    }
    case PPT_APP:
      if (type->app == nullptr) return;
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        ValidateTypeVars(c, l->head, mode);
      }
      return;
    case PPT_ARROW:
      if (type->arrow == nullptr) return;
      ValidateTypeVars(c, type->arrow->from, mode);
      ValidateTypeVars(c, type->arrow->to, mode);
      return;
    case PPT_UVAR:
      // Collecting must not fail, so a leftover unification variable is ignored here; in the other
      // modes it is fatal.
      if (mode == MODE_COLLECT) return;
      Fail(c, "Strategy rule %d: unresolved type variable '%s'", RuleId(c),
           type->name != nullptr ? type->name : "<null>");
    case PPT_CONST:
      return;
  }
}

void ValidateTypeList(Context &c, const PatternPolyTypeList *types, int32_t mode) {
  for (; types != nullptr; types = types->next) ValidateTypeVars(c, types->head, mode);
}

void ValidateExprVars(Context &c, const PatternExpr *expr, int32_t mode);

void ValidateExprList(Context &c, const PatternExprList *list, int32_t mode) {
  for (; list != nullptr; list = list->next) ValidateExprVars(c, list->head, mode);
}

// Recurses through the operands in a fixed order with the mode unchanged. In binding mode, names
// met in an earlier operand are already bound when a later one is walked. Constants, names and
// strings carry no rule variables, and a null expression is accepted.
void ValidateExprVars(Context &c, const PatternExpr *expr, int32_t mode) {
  if (expr == nullptr) return;
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
      BindRuleVar(c, expr->name, RULE_VAR_EXPRESSION, mode);
      return;
    case PEXPR_FIELD_ADDR:
      ValidateExprVars(c, expr->field_addr.base, mode);
      return;
    case PEXPR_BINOP:
      ValidateExprVars(c, expr->binop.left, mode);
      ValidateExprVars(c, expr->binop.right, mode);
      return;
    case PEXPR_UNOP:
      ValidateExprVars(c, expr->unop.operand, mode);
      return;
    case PEXPR_INDEX:
      ValidateExprVars(c, expr->index.list, mode);
      ValidateExprVars(c, expr->index.index, mode);
      return;
    case PEXPR_APP:
      ValidateTypeList(c, expr->app.types, mode);
      ValidateExprList(c, expr->app.args, mode);
      return;
    case PEXPR_VAR_APP:
      // The applied head is itself a rule variable of expression kind, so it is bound or checked
      // just like the arguments.
      BindRuleVar(c, expr->var_app.name, RULE_VAR_EXPRESSION, mode);
      ValidateExprList(c, expr->var_app.args, mode);
      return;
    case PEXPR_SIZEOF:
      ValidateStoreType(c, expr->sizeof_type, mode, true);
      return;
    case PEXPR_POINTER_OFFSET:
      ValidateExprVars(c, expr->pointer_offset.pointer, mode);
      ValidateExprVars(c, expr->pointer_offset.index, mode);
      // The type comes last, so a bare type variable can rely on names bound inside the pointer or
      // the index.
      ValidateStoreType(c, expr->pointer_offset.type, mode, true);
      return;
    case PEXPR_CONST:
    case PEXPR_NAME:
    case PEXPR_STRING:
      return;
  }
}

void ValidatePropVars(Context &c, const PatternProp *prop, int32_t mode) {
  if (prop == nullptr) return;
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_UNARY:
      ValidatePropVars(c, prop->unary.operand, mode);
      return;
    case PPROP_BINARY:
      ValidatePropVars(c, prop->binary.left, mode);
      ValidatePropVars(c, prop->binary.right, mode);
      return;
    case PPROP_PTR_TEST:
      ValidateExprVars(c, prop->ptr_test.expr, mode);
      return;
    case PPROP_COMPARE:
      ValidateExprVars(c, prop->compare.left, mode);
      ValidateExprVars(c, prop->compare.right, mode);
      return;
    case PPROP_PRED:
      ValidateTypeList(c, prop->pred.types, mode);
      ValidateExprList(c, prop->pred.args, mode);
      return;
    case PPROP_VAR_PRED:
      BindRuleVar(c, prop->var_pred.name, RULE_VAR_EXPRESSION, mode);
      ValidateExprList(c, prop->var_pred.args, mode);
      return;
    case PPROP_TRUE:
    case PPROP_FALSE:
      return;
  }
}

void ValidateSepVars(Context &c, const PatternSep *sep, int32_t mode) {
  if (sep == nullptr) return;
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      // Address, type, value: a bare variable in the type may be bound by the address or by an
      // earlier group, but a binding found only in the value comes too late.
      ValidateExprVars(c, sep->data_at.addr, mode);
      ValidateStoreType(c, sep->data_at.type, mode, true);
      ValidateExprVars(c, sep->data_at.value, mode);
      return;
    case PSEP_UNDEF_DATA_AT:
      ValidateExprVars(c, sep->undef_data_at.addr, mode);
      ValidateStoreType(c, sep->undef_data_at.type, mode, true);
      return;
    case PSEP_ARR:
      ValidateExprVars(c, sep->arr.addr, mode);
      ValidateStoreType(c, sep->arr.element, mode, true);
      ValidateExprVars(c, sep->arr.length, mode);
      ValidateExprVars(c, sep->arr.value, mode);
      return;
    case PSEP_PRED:
      ValidateTypeList(c, sep->pred.types, mode);
      ValidateExprList(c, sep->pred.args, mode);
      return;
    case PSEP_VAR_PRED:
      BindRuleVar(c, sep->var_pred.name, RULE_VAR_EXPRESSION, mode);
      ValidateExprList(c, sep->var_pred.args, mode);
      return;
  }
}

void ValidatePatternVars(Context &c, const StrategyLibPattern *pattern, int32_t mode) {
  if (pattern == nullptr) return;
  // The side selects which member is read; a side other than spatial is treated as a proposition.
  if (pattern->side == STRATEGY_LIB_SPATIAL) {
    ValidateSepVars(c, pattern->sep, mode);
  } else {
    ValidatePropVars(c, pattern->prop, mode);
  }
}

const PatternPolyType *DeclaredType(const charMappingEntry *entry) {
  // An entry without a value, or with a value of another tag, has no declared type. The tag test
  // must precede the cast, since the payload is untyped.
  if (entry->value == nullptr || entry->value->tag != MAPPING_VALUE_PATTERN_POLY_TYPE) return nullptr;
  return static_cast<const PatternPolyType *>(entry->value->payload);
}

// The declared types of the variables that B holds as expressions, bound.
void BindDeclaredTypesOfBoundVars(Context &c) {
  if (c.rule->varTypes == nullptr) return;
  for (const charMappingEntry *e = c.rule->varTypes->newest; e != nullptr; e = e->older) {
    const int32_t *kind = c.bound.Find(e->key);
    if (kind != nullptr && *kind == RULE_VAR_EXPRESSION) ValidateTypeVars(c, DeclaredType(e), MODE_BIND);
  }
}

bool AnyDeclaredTypeIndexed(const StrategyLibRule *rule) {
  if (rule->varTypes == nullptr) return false;
  for (const charMappingEntry *e = rule->varTypes->newest; e != nullptr; e = e->older) {
    if (PatternPolyTypeHasIndexed(DeclaredType(e))) return true;
  }
  return false;
}

// The patterns of a group are alternatives, each walked from the same starting state. Afterwards
// only names bound with the same kind by every alternative count as bound, while a name left
// waiting by at least one alternative goes on waiting. With p bound before, alternatives binding
// x, y and x, z leave p and x.
void ValidateGroup(Context &c, const StrategyLibPatternGroup *group) {
  const KindMap outer = c.bound;      // R
  const KindMap waiting = c.pending;  // P
  const int32_t flag0 = c.flag;       // F0
  KindMap unresolved;                 // Q
  KindMap common;                     // S
  bool first = true;
  int32_t all = 1;                    // A
  for (const StrategyLibPatternList *alt = group->patterns; alt != nullptr; alt = alt->next) {
    // Restoring the state keeps one alternative from seeing what a previous one bound; otherwise a
    // name missing from the second would appear bound there.
    c.bound = outer;
    c.pending = waiting;
    c.flag = flag0;
    ValidatePatternVars(c, alt->pattern, MODE_BIND);
    // Matching a variable binds the type variables of its declared type too,
    // with or without indexed types in the rule: otherwise "?x : ?A" alone
    // would leave A unbound.
    BindDeclaredTypesOfBoundVars(c);
    all = all && c.flag;
    for (const auto &e : c.pending.entries) {
      const int32_t *kind = c.bound.Find(e.first);
      // If T waits and only the first of two alternatives binds it, the second puts it here. T is
      // then also missing from the common names, so a later group must bind it.
      if (kind == nullptr) {
        unresolved.Set(e.first, e.second);
      } else if (*kind != e.second) {
        Fail(c, "Strategy rule %d: variable '%s' is used as both %s and %s", RuleId(c),
             e.first.c_str(), KindWord(*kind), KindWord(e.second));
      }
    }
    if (first) {
      common = c.bound;
      first = false;
    } else {
      KindMap kept;
      for (const auto &e : common.entries) {
        const int32_t *kind = c.bound.Find(e.first);
        // A name bound as an expression in one alternative and as a type in another is dropped,
        // not reported; a later use then finds it unbound.
        if (kind != nullptr && *kind == e.second) kept.entries.push_back(e);
      }
      common = std::move(kept);
    }
  }
  c.bound = first ? outer : common;
  c.pending = std::move(unresolved);
  c.flag = first ? flag0 : all;
}

// Each side's groups sit at distinct positions, and each matched atom is
// erased at most once, by an action that names an existing group.
void ValidatePositions(Context &c) {
  const char *sides[] = {"right", "left"};
  // The counter doubles as the value of the group's left field and as the index into sides, so 0
  // must stay right and 1 left. The sides are independent: position 1 may occur once on each.
  for (int32_t left = 0; left <= 1; ++left) {
    std::vector<int32_t> positions;
    for (const StrategyLibPatternGroup *g = c.rule->groups; g != nullptr; g = g->next) {
      if (g->left != left) continue;
      for (int32_t p : positions) {
        if (p == g->position) {
          Fail(c, "Strategy rule %d: two %s groups at position %d", RuleId(c), sides[left],
               g->position);
        }
      }
      positions.push_back(g->position);
    }
    uint32_t erase = left ? STRATEGY_ACTION_LEFT_ERASE : STRATEGY_ACTION_RIGHT_ERASE;
    std::vector<int32_t> erased;
    // With left groups at 0 and 1, left_erase(1) passes once, a second left_erase(1) is reported
    // as a double erase, and left_erase(2) names no group.
    for (const StrategyLibActionList *a = c.rule->actions; a != nullptr; a = a->next) {
      if (a->action->kind != erase) continue;
      int32_t position = a->action->position;
      bool named = false;
      for (int32_t p : positions) named = named || p == position;
      if (!named) {
        Fail(c, "Strategy rule %d: %s_erase(%d) names no %s group", RuleId(c), sides[left],
             position, sides[left]);
      }
      for (int32_t p : erased) {
        if (p == position) {
          Fail(c, "Strategy rule %d: position %d of the %s side is erased twice", RuleId(c),
               position, sides[left]);
        }
      }
      erased.push_back(position);
    }
  }
}

}  // namespace

// The steps depend on their order: groups bind names, declared types and waiting names are settled
// against the result, then checks and actions may use what is bound. The rule must not be null and
// is left unchanged. The first inconsistency ends in a fatal diagnostic at the given place.
void validateStrategyRule(const StrategyLibRule *rule, const char *fileName, int32_t line,
                          int32_t column) {
  Context c{rule, fileName, line, column, {}, {}, 0, nullptr};
  c.flag = AnyDeclaredTypeIndexed(rule) ? 1 : 0;
  // Groups are walked in list order, so a bare variable may refer to a name bound by an earlier
  // group but not by a later one.
  for (const StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next) ValidateGroup(c, g);
  BindDeclaredTypesOfBoundVars(c);
  if (rule->varTypes != nullptr) {
    for (const charMappingEntry *e = rule->varTypes->newest; e != nullptr; e = e->older) {
      // Covers each declared variable, including those no group bound. If x is declared with type
      // A and neither x nor anything else binds A, the rule fails here.
      ValidateTypeVars(c, DeclaredType(e), MODE_USE);
    }
  }
  // No group is left that could bind a waiting name, so one still missing is an error, and one
  // that was bound must have the kind it was waiting for.
  for (const auto &e : c.pending.entries) {
    const int32_t *kind = c.bound.Find(e.first);
    if (kind == nullptr) {
      Fail(c, "Strategy rule %d: unbound %s variable '%s' (not bound on every matching path)",
           RuleId(c), KindWord(e.second), e.first.c_str());
    }
    if (*kind != e.second) {
      Fail(c, "Strategy rule %d: variable '%s' is used as both %s and %s", RuleId(c),
           e.first.c_str(), KindWord(*kind), KindWord(e.second));
    }
  }
  for (const StrategyLibCheckList *k = rule->checks; k != nullptr; k = k->next) {
    // Checks are walked as uses, so they can test matched names but not introduce new ones.
    ValidatePropVars(c, k->check->prop, MODE_USE);
  }
  KindMap existAdded;    // names the exist-add actions so far introduced
  KindMap instantiated;  // names the instantiate actions so far gave a value
  // Actions are walked in order and an exist-add extends the bound names. left_exist_add(y)
  // followed by an add that mentions y passes; the reverse order fails with y unbound.
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    const StrategyLibAction *action = a->action;
    switch (static_cast<StrategyLibActionKind>(action->kind)) {
      case STRATEGY_ACTION_LEFT_ADD:
      case STRATEGY_ACTION_RIGHT_ADD:
        ValidatePatternVars(c, action->pattern, MODE_USE);
        break;
      case STRATEGY_ACTION_LEFT_EXIST_ADD:
      case STRATEGY_ACTION_RIGHT_EXIST_ADD:
        if (action->decl != nullptr) {
          // Rebinding a matched name would leave the statement speaking of
          // the matched value and the goal of a fresh one.
          const char *name = action->decl->name != nullptr ? action->decl->name : "<null>";
          // This also rejects introducing the same name twice, on either side, because the first
          // exist-add has bound it.
          if (c.bound.Find(name) != nullptr) {
            Fail(c,
                 "Strategy rule %d: %s(%s) names a variable that is already bound; an exist-add "
                 "introduces a fresh one",
                 RuleId(c),
                 action->kind == STRATEGY_ACTION_LEFT_EXIST_ADD ? "left_exist_add"
                                                                : "right_exist_add",
                 name);
          }
          // The type is checked as a use before the name is bound, so a declaration cannot bring
          // in type variables of its own.
          ValidateTypeVars(c, action->decl->type, MODE_USE);
          BindRuleVar(c, action->decl->name, RULE_VAR_EXPRESSION, MODE_BIND);
          existAdded.Set(name, RULE_VAR_EXPRESSION);
        }
        break;
      case STRATEGY_ACTION_INSTANTIATE:
      case STRATEGY_ACTION_SUBSTITUTE: {
        const char *name = action->pair.name != nullptr ? action->pair.name : "<null>";
        const int32_t *kind = c.bound.Find(name);
        if (kind == nullptr) {
          Fail(c, "Strategy rule %d: unbound %s variable '%s' (not bound on every matching path)",
               RuleId(c), KindWord(RULE_VAR_EXPRESSION), name);
        }
        if (*kind != RULE_VAR_EXPRESSION) {
          Fail(c, "Strategy rule %d: variable '%s' is used as both %s and %s", RuleId(c), name,
               KindWord(*kind), KindWord(RULE_VAR_EXPRESSION));
        }
        ValidateExprVars(c, action->pair.expr, MODE_USE);
        if (action->kind == STRATEGY_ACTION_INSTANTIATE) {
          // The exist mapping keeps one value per existential: the one the
          // target was solved with.
          if (instantiated.Find(name) != nullptr) {
            Fail(c, "Strategy rule %d: instantiate(%s -> ...) gives '%s' a second value",
                 RuleId(c), name, name);
          }
          instantiated.Set(name, RULE_VAR_EXPRESSION);
          break;
        }
        // The equality x == e is checked on the goal before any action runs
        // and is a hypothesis of the rule's statement: both speak only of
        // matched names.
        std::string introduced = existAdded.Find(name) != nullptr ? name : "";
        charMapping *used = collectPatternExprVarKinds(action->pair.expr);
        for (const charMappingEntry *e = used->newest; e != nullptr && introduced.empty();
             e = e->older) {
          if (existAdded.Find(e->key) != nullptr) introduced = e->key;
        }
        charMappingFree(used);
        if (!introduced.empty()) {
          Fail(c,
               "Strategy rule %d: substitute(%s -> ...) uses '%s', which an exist-add introduces; "
               "the equality it rests on must hold of the matched atoms",
               RuleId(c), name, introduced.c_str());
        }
        break;
      }
      // Erasing names a position and no variable, so there is nothing to walk; ValidatePositions
      // checks these actions together with the groups.
      case STRATEGY_ACTION_LEFT_ERASE:
      case STRATEGY_ACTION_RIGHT_ERASE:
        break;
    }
  }
  ValidatePositions(c);
}

// Gathers the names of an expression with their kinds, using the same walk as validation so that
// both agree on what counts as a variable. The caller owns the returned map and must free it. The
// null rule and file are acceptable because no path in collect mode reaches Fail.
charMapping *collectPatternExprVarKinds(const PatternExpr *expr) {
  Context c{nullptr, nullptr, 0, 0, {}, {}, 0, charMappingNew(0)};
  ValidateExprVars(c, expr, MODE_COLLECT);
  return c.collected;
}
