// Soundness statements of strategy rules (see soundness.h).
//
// Variables of a pattern with several parts are combined from the last part
// backwards: the last part's list is merged into the one before it, that
// result into the part before, and so on (PatternVarListUnion puts the
// merged entries in front).
#include "strategy/soundness.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assertions/mapping.h"
#include "common/diag.h"
#include "common/file.h"
#include "common/memory.h"
#include "common/path.h"
#include "strategy/pattern.h"
#include "strategy/pattern_print.h"
#include "strategy/rule_infer.h"
#include "strategy/strategy_lib.h"

namespace {

// Takes over a malloc'd string, such as the printers in this file return: the text is copied and
// the original freed, so it must not be used afterwards. Null becomes the empty string.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "";
  free(text);
  return s;
}

// parts[0] is the first part; all lists are consumed.
PatternVarList *CombineParts(std::vector<PatternVarList *> parts) {
  // With parts {A, B, C} the loop first forms Union(B, C) and then Union(A, that). It starts at
  // size - 2 because acc already holds the last part. The early return also keeps back() from
  // being called on an empty vector.
  if (parts.empty()) return nullptr;
  PatternVarList *acc = parts.back();
  for (size_t i = parts.size() - 1; i-- > 0;) acc = PatternVarListUnion(parts[i], acc);
  return acc;
}

// The result is borrowed from the map, so a caller that wants to keep it must copy it. Null means
// that there is no map, no name or no entry for the name.
const PatternPolyType *TypeOf(const char *name, charMapping *types) {
  if (types == nullptr || name == nullptr) return nullptr;
  const MappingValue *value = charMappingFind(name, types);
  return value != nullptr ? static_cast<const PatternPolyType *>(value->payload) : nullptr;
}

// A typed entry comes first, with the free type variables of its type merged in.
PatternVarList *TypedEntry(PatternVarDecl *decl) {
  // Owns decl from here on. The type is read after the entry is made, so an entry such as l : list
  // A also brings A : Type with it, and a statement that binds l can bind A too.
  PatternVarList *list = PatternVarListCons(decl, nullptr);
  if (decl->type != nullptr) list = PatternVarListUnion(list, getVarListPatternPolyType(decl->type));
  return list;
}

// Name and type are both copied, so the resulting list can be freed without touching the pattern
// or the rule's type map. A name without a known type gives an untyped entry, which the printers
// write as a bare binder.
PatternVarList *VariableEntry(const char *name, charMapping *types) {
  const PatternPolyType *type = TypeOf(name, types);
  return TypedEntry(PatternVarDeclNew(xstrdup(name != nullptr ? name : ""),
                                      type != nullptr ? PatternPolyTypeDeepCopy(type) : nullptr));
}

// For names whose sort is known from where they stand, so no type map is needed. A null typeName
// leaves the entry untyped, as is done for array lengths.
PatternVarList *NamedEntry(const char *name, const char *typeName) {
  return PatternVarListCons(
      PatternVarDeclNew(xstrdup(name != nullptr ? name : ""),
                        typeName != nullptr ? PatternPolyTypeConst(xstrdup(typeName)) : nullptr),
      nullptr);
}

// The instance entry a list element over a list of non-Z elements needs.
PatternVarList *DefaultEntry(const PatternExpr *expr, charMapping *types, SymbolEnv *env) {
  PatternPolyType *listType = nullptr;
  if (types != nullptr) {
    listType = inferPatternExprType(expr->index.list, types, env);
  } else {
    // Inference is handed a map even when the caller has none. The map is freed before listType is
    // read, so the inferred type may not borrow anything from it.
    charMapping *scratch = charMappingNew(1);
    listType = inferPatternExprType(expr->index.list, scratch, env);
    charMappingFree(scratch);
  }
  const PatternPolyType *element = nullptr;
  // Only an application of list to exactly one argument is accepted. The element found is borrowed
  // from listType, which is why listType is freed only at the end, after the element has been
  // copied.
  if (listType != nullptr && listType->kind == PPT_APP && listType->app != nullptr &&
      StrEqual(listType->app->name, "list") && PatternPolyTypeListLength(listType->app->args) == 1) {
    element = listType->app->args->head;
  }
  if (element == nullptr) {
    // The type is turned into text before it is freed, since the message below still needs it.
    std::string typeText = listType != nullptr ? Take(PatternPolyTypeToString(listType, env)) : "<null>";
    finiPatternPolyType(listType);
    FatalSymexecError("Type of %s[%s] is %s.\n Expected type of form list_?A",
                      Take(PatternExprToString(expr->index.list, types, env)).c_str(),
                      Take(PatternExprToString(expr->index.index, types, env)).c_str(), typeText.c_str());
  }
  std::string code = Take(PatternPolyTypeToChar(element));
  PatternVarList *entry = nullptr;
  // An element type of Z needs no entry, so the function returns null. For a type whose code is T
  // the entry is named __default_T and has the type Inhabited T.
  if (code != "Z") {
    PatternVarDecl *decl =
        PatternVarDeclNew(xstrdup(("__default_" + code).c_str()),
                          PatternPolyTypeApp(xstrdup("Inhabited"),
                                             PatternPolyTypeListCons(PatternPolyTypeDeepCopy(element), nullptr)));
    // The flag is what sets this entry apart later: the Coq printer writes it without its name,
    // Hoist may move it to the front, and the Lean printer unwraps its type.
    decl->instance = 1;
    entry = TypedEntry(decl);
  }
  finiPatternPolyType(listType);
  return entry;
}

// ---- Instantiated target existentials ---------------------------------------------
//
// instantiate(x -> e) solves the target with e as the witness of its
// existential x: application puts e for x in the whole target. The rule is
// sound when the left side entails the right side with that witness, so the
// right-side groups of the statement speak of e where the target spoke of x.
// Quantifying x instead (ALL or EX) would be wrong both ways: ALL x states
// x = e of every x, which no sound rule can prove; EX x loses the tie between
// the erased atoms and the rest of the target, so an unsound witness (e + 1
// for a target x == e) would still give a provable statement.

bool IsVariableNamed(const PatternExpr *expr, const char *name) {
  // The kind is tested before the name is read, because only these three kinds are known to carry
  // a plain variable name there.
  return (expr->kind == PEXPR_PATTERN_VAR || expr->kind == PEXPR_EXISTS_VAR ||
          expr->kind == PEXPR_ATOM_VAR) &&
         StrEqual(expr->name, name);
}

// In place; returns the new root. The head of ?f(args) is a function
// variable, never the expression variable an instantiate names (validation
// refuses a name of two kinds), and a storage type's length variable is
// bound to a constant, never to a target existential.
PatternExpr *SubstPatternExpr(PatternExpr *expr, const char *name, const PatternExpr *value);

// Each head is assigned back, since substitution may free the old expression and return a
// different one. The list nodes themselves stay in place.
void SubstPatternExprList(PatternExprList *list, const char *name, const PatternExpr *value) {
  for (; list != nullptr; list = list->next) list->head = SubstPatternExpr(list->head, name, value);
}

// Works on trees the caller owns, and the caller must store the returned root. In every case but a
// matching variable the same node comes back with its children updated.
PatternExpr *SubstPatternExpr(PatternExpr *expr, const char *name, const PatternExpr *value) {
  if (expr == nullptr) return nullptr;
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
      // The matching node is freed and replaced by a fresh copy of value, so two occurrences never
      // share a subtree. The copy is not searched again: replacing x by x + 1 in x * 2 gives (x +
      // 1) * 2 and stops there. value must not lie inside the tree being rewritten, or it could be
      // freed before it is copied.
      if (!IsVariableNamed(expr, name)) return expr;
      finiPatternExpr(expr);
      return PatternExprDeepCopy(value);
    case PEXPR_CONST:
    case PEXPR_NAME:
    case PEXPR_STRING:
    case PEXPR_SIZEOF:
      return expr;
    case PEXPR_FIELD_ADDR:
      expr->field_addr.base = SubstPatternExpr(expr->field_addr.base, name, value);
      return expr;
    case PEXPR_BINOP:
      expr->binop.left = SubstPatternExpr(expr->binop.left, name, value);
      expr->binop.right = SubstPatternExpr(expr->binop.right, name, value);
      return expr;
    case PEXPR_UNOP:
      expr->unop.operand = SubstPatternExpr(expr->unop.operand, name, value);
      return expr;
    case PEXPR_INDEX:
      expr->index.list = SubstPatternExpr(expr->index.list, name, value);
      expr->index.index = SubstPatternExpr(expr->index.index, name, value);
      return expr;
    case PEXPR_APP:
      // Only the arguments are rewritten. The type arguments hold no expressions, so a target
      // existential cannot occur in them.
      SubstPatternExprList(expr->app.args, name, value);
      return expr;
    case PEXPR_VAR_APP:
      SubstPatternExprList(expr->var_app.args, name, value);
      return expr;
    case PEXPR_POINTER_OFFSET:
      expr->pointer_offset.pointer = SubstPatternExpr(expr->pointer_offset.pointer, name, value);
      expr->pointer_offset.index = SubstPatternExpr(expr->pointer_offset.index, name, value);
      return expr;
  }
  // The switch has no default and each case returns, so this line is reached only with a kind
  // outside the enumeration.
  FatalInternalError("SubstPatternExpr: unknown expression kind %d", expr->kind);
}

// Returns nothing because the proposition node is never replaced, only the expressions below it.
// The caller's pointer therefore stays valid.
void SubstPatternProp(PatternProp *prop, const char *name, const PatternExpr *value) {
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
    case PPROP_FALSE:
      return;
    case PPROP_UNARY:
      SubstPatternProp(prop->unary.operand, name, value);
      return;
    case PPROP_BINARY:
      SubstPatternProp(prop->binary.left, name, value);
      SubstPatternProp(prop->binary.right, name, value);
      return;
    case PPROP_PTR_TEST:
      prop->ptr_test.expr = SubstPatternExpr(prop->ptr_test.expr, name, value);
      return;
    case PPROP_COMPARE:
      prop->compare.left = SubstPatternExpr(prop->compare.left, name, value);
      prop->compare.right = SubstPatternExpr(prop->compare.right, name, value);
      return;
    case PPROP_PRED:
      SubstPatternExprList(prop->pred.args, name, value);
      return;
    case PPROP_VAR_PRED:
      SubstPatternExprList(prop->var_pred.args, name, value);
      return;
  }
  FatalInternalError("SubstPatternProp: unknown prop kind %d", prop->kind);
}

// Rewrites addresses, lengths, values and predicate arguments in place. Storage types are left as
// they are, and the node itself survives, as with propositions.
void SubstPatternSep(PatternSep *sep, const char *name, const PatternExpr *value) {
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      sep->data_at.addr = SubstPatternExpr(sep->data_at.addr, name, value);
      sep->data_at.value = SubstPatternExpr(sep->data_at.value, name, value);
      return;
    case PSEP_UNDEF_DATA_AT:
      sep->undef_data_at.addr = SubstPatternExpr(sep->undef_data_at.addr, name, value);
      return;
    case PSEP_ARR:
      sep->arr.addr = SubstPatternExpr(sep->arr.addr, name, value);
      sep->arr.length = SubstPatternExpr(sep->arr.length, name, value);
      sep->arr.value = SubstPatternExpr(sep->arr.value, name, value);
      return;
    case PSEP_PRED:
      SubstPatternExprList(sep->pred.args, name, value);
      return;
    case PSEP_VAR_PRED:
      SubstPatternExprList(sep->var_pred.args, name, value);
      return;
  }
  FatalInternalError("SubstPatternSep: unknown sep kind %d", sep->kind);
}

// The name and the witness are borrowed from the action and copied at each occurrence, so the rule
// is not changed. This overload and the one for separation lists share a name so that the
// templates below can serve both kinds of list.
void InstantiateList(PatternPropList *list, const StrategyLibAction *instantiate) {
  for (; list != nullptr; list = list->next) {
    SubstPatternProp(list->head, instantiate->pair.name, instantiate->pair.expr);
  }
}

void InstantiateList(PatternSepList *list, const StrategyLibAction *instantiate) {
  for (; list != nullptr; list = list->next) {
    SubstPatternSep(list->head, instantiate->pair.name, instantiate->pair.expr);
  }
}

// The instantiate actions met so far, in order.
using Instantiations = std::vector<const StrategyLibAction *>;

// A right-side pattern list as the target holds it after the instantiations.
template <typename List>
List *AsInstantiated(List *list, const Instantiations &done) {
  // Order matters. With x -> y followed by y -> 1, an x turns into y and then into 1, just as it
  // did in the groups that were rewritten step by step. In the reverse order it would end as y.
  for (const StrategyLibAction *instantiate : done) InstantiateList(list, instantiate);
  return list;
}

template <typename Groups>
void InstantiateGroups(Groups *groups, const StrategyLibAction *instantiate) {
  // Which InstantiateList runs is settled by the type of the group's list, so one template covers
  // proposition and separation groups.
  for (; groups != nullptr; groups = groups->next) InstantiateList(groups->list, instantiate);
}

// ---- Statement construction ------------------------------------------------------

bool IsSepGroup(const StrategyLibPatternList *patterns) {
  // A group without patterns counts as a separation group. Otherwise the first pattern fixes the
  // side and the rest must agree, because a group is stored either in a proposition list or in a
  // separation list and cannot be split over the two.
  if (patterns == nullptr) return true;
  int32_t side = patterns->pattern->side;
  for (const StrategyLibPatternList *p = patterns; p != nullptr; p = p->next) {
    if (p->pattern->side != side) {
      FatalSymexecError(
          "Currently not supporting mixed sep & prop pattern types in || when generating soundness.");
    }
  }
  return side == STRATEGY_LIB_SPATIAL;
}

// Copies in reverse order.
PatternPropList *PropCopies(const StrategyLibPatternList *patterns) {
  // Patterns a, b, c come out as c, b, a. Meeting and erasing a group both build their lists this
  // way, so the two copies have the same order when they are compared.
  PatternPropList *list = nullptr;
  for (const StrategyLibPatternList *p = patterns; p != nullptr; p = p->next) {
    list = PatternPropListCons(PatternPropDeepCopy(p->pattern->prop), list);
  }
  return list;
}

// Reads the sep member of each pattern, so call it only for a group that IsSepGroup has accepted.
// The order is reversed as in PropCopies.
PatternSepList *SepCopies(const StrategyLibPatternList *patterns) {
  PatternSepList *list = nullptr;
  for (const StrategyLibPatternList *p = patterns; p != nullptr; p = p->next) {
    list = PatternSepListCons(PatternSepDeepCopy(p->pattern->sep), list);
  }
  return list;
}

// A pattern group met on a side: an equal group among the new ones is
// dropped, else a copy becomes an old group; then it joins the new ones.
void MeetPropGroup(PatternPropGroupList **oldGroups, PatternPropGroupList **newGroups,
                   PatternPropList *list, int32_t oldConnective) {
  // Takes ownership of list, which ends up among the new groups, while the old groups get a copy
  // of their own. Both can then be rewritten and freed separately. Meeting the same group A twice
  // leaves one A on each side: the second time it is taken out of the new groups and put back, and
  // the old ones are not touched.
  if (PatternPropGroupListContains(*newGroups, list)) {
    *newGroups = PatternPropGroupListRemove(*newGroups, list);
  } else {
    *oldGroups = PatternPropGroupListCons(oldConnective, PatternPropListDeepCopy(list), *oldGroups);
  }
  *newGroups = PatternPropGroupListCons(1, list, *newGroups);
}

// The separation counterpart of MeetPropGroup, with the same ownership. A change to the handling
// of duplicates has to be made in both.
void MeetSepGroup(PatternSepGroupList **oldGroups, PatternSepGroupList **newGroups,
                  PatternSepList *list, int32_t oldConnective) {
  if (PatternSepGroupListContains(*newGroups, list)) {
    *newGroups = PatternSepGroupListRemove(*newGroups, list);
  } else {
    *oldGroups = PatternSepGroupListCons(oldConnective, PatternSepListDeepCopy(list), *oldGroups);
  }
  *newGroups = PatternSepGroupListCons(1, list, *newGroups);
}

// An erased group: dropped from the new ones, or else an old group.
void ErasePropGroup(PatternPropGroupList **oldGroups, PatternPropGroupList **newGroups,
                    PatternPropList *list, int32_t oldConnective) {
  // A group met earlier is among the new ones, so erasing it takes it away there while its copy
  // stays old: the statement has it before the rule and not after. An erased group that is not
  // among the new ones is recorded as old instead.
  if (PatternPropGroupListContains(*newGroups, list)) {
    *newGroups = PatternPropGroupListRemove(*newGroups, list);
    // list is consumed on both paths. Here it served only for comparison, so it is freed, and not
    // before the removal that still reads it. On the other path the old groups take it over.
    finiPatternPropList(list);
  } else {
    *oldGroups = PatternPropGroupListCons(oldConnective, list, *oldGroups);
  }
}

// Same contract as ErasePropGroup for separation lists: the caller gives up list whether or not it
// is found.
void EraseSepGroup(PatternSepGroupList **oldGroups, PatternSepGroupList **newGroups,
                   PatternSepList *list, int32_t oldConnective) {
  if (PatternSepGroupListContains(*newGroups, list)) {
    *newGroups = PatternSepGroupListRemove(*newGroups, list);
    finiPatternSepList(list);
  } else {
    *oldGroups = PatternSepGroupListCons(oldConnective, list, *oldGroups);
  }
}

// The variables of a group list over an accumulator (consumed).
template <typename Groups, typename GroupVars>
PatternVarList *GroupsOver(const Groups *groups, PatternVarList *acc, GroupVars groupVars) {
  // The groups are singly linked, so they are collected first and then walked backwards. Groups
  // g1, g2 over acc give Union(g1, Union(g2, acc)), the same order CombineParts uses. With no
  // groups acc comes back unchanged.
  std::vector<const Groups *> order;
  for (const Groups *g = groups; g != nullptr; g = g->next) order.push_back(g);
  for (size_t i = order.size(); i-- > 0;) acc = PatternVarListUnion(groupVars(order[i]), acc);
  return acc;
}

// Because acc is a list that is handed over, calls can be nested: the innermost call supplies the
// last part and each outer call merges its own groups on top.
PatternVarList *PropGroupsOver(const PatternPropGroupList *groups, PatternVarList *acc,
                               charMapping *types, SymbolEnv *env) {
  return GroupsOver(groups, acc, [&](const PatternPropGroupList *g) {
    return getVarListPatternPropList(g->list, types, env);
  });
}

PatternVarList *SepGroupsOver(const PatternSepGroupList *groups, PatternVarList *acc,
                              charMapping *types, SymbolEnv *env) {
  return GroupsOver(groups, acc, [&](const PatternSepGroupList *g) {
    return getVarListPatternSepList(g->list, types, env);
  });
}

// Recognizes the entries NamedEntry makes for type variables and storage-type variables. These are
// the ones other binders' types may refer to.
bool IsSortLike(const PatternVarDecl *decl) {
  return decl != nullptr && decl->type != nullptr && decl->type->kind == PPT_CONST &&
         (StrEqual(decl->type->name, "Type") || StrEqual(decl->type->name, "front_end_type"));
}

// Sort-like entries first, then the others; each part in reverse order.
PatternVarList *Reorder(PatternVarList *list) {
  // Relinks the nodes instead of copying them, so the caller must go on with the returned list
  // only. For l : list A, A : Type, x : Z the result is A, x, l. Putting sorts first lets a binder
  // such as (l : list A) follow the binder of A.
  PatternVarList *sorts = nullptr;
  PatternVarList *others = nullptr;
  for (PatternVarList *n = list; n != nullptr;) {
    // Saved first, because the node's next pointer is overwritten when it is pushed onto its part.
    PatternVarList *next = n->next;
    PatternVarList **into = IsSortLike(n->head) ? &sorts : &others;
    n->next = *into;
    *into = n;
    n = next;
  }
  return PatternVarListAppend(sorts, others);
}

// Collects the free variables of the type in a temporary list and looks for a common name. A null
// type has no variables and gives false.
bool MentionsAny(const PatternPolyType *type, const PatternVarList *bound) {
  PatternVarList *vars = getVarListPatternPolyType(type);
  bool found = false;
  for (const PatternVarList *v = vars; v != nullptr && !found; v = v->next) {
    for (const PatternVarList *b = bound; b != nullptr && !found; b = b->next) {
      // Instance entries of bound are passed over: they stand for an anonymous instance, so no
      // type can refer to them by name.
      found = v->head != nullptr && b->head != nullptr && b->head->instance == 0 &&
              StrEqual(v->head->name, b->head->name);
    }
  }
  finiPatternVarList(vars);
  return found;
}

// Moves the instance entries of *list whose type mentions no EX or ALL
// variable to the end of *hoisted, once.
void Hoist(PatternVarList **list, PatternVarList **hoisted, const StrategySoundness *record) {
  // slot points at the link that leads to the current node, so the first node is unlinked in the
  // same way as a later one and *list is updated without a special case.
  PatternVarList **slot = list;
  while (*slot != nullptr) {
    PatternVarList *node = *slot;
    PatternVarDecl *decl = node->head;
    // An instance over a type bound by EX or ALL has to stay under that quantifier, since at the
    // front of the statement its type would name a variable not yet bound. Plain variables are
    // never moved.
    if (decl == nullptr || decl->instance != 1 || MentionsAny(decl->type, record->existential) ||
        MentionsAny(decl->type, record->rightUniversal)) {
      slot = &node->next;
      continue;
    }
    *slot = node->next;
    // The node is cut off before it is appended or freed. Otherwise the rest of the source list
    // would go along with it, and the free below would destroy entries that are still in use.
    node->next = nullptr;
    if (PatternVarListContains(decl, *hoisted)) {
      finiPatternVarList(node);
    } else {
      *hoisted = PatternVarListAppend(*hoisted, node);
    }
  }
}

// ---- Statement printing ----------------------------------------------------------

std::string Indent(int32_t count) { return std::string(2 * static_cast<size_t>(count), ' '); }

// Two passes put the untyped names first and the typed binders after them, each in list order, for
// example " n (A : Type) (l : list A)". Within the typed ones the order set by Reorder is kept.
// Each binder starts with a space, so the text can follow the quantifier word directly.
std::string CoqBinders(const PatternVarList *vars, SymbolEnv *env) {
  std::string s;
  for (const PatternVarList *v = vars; v != nullptr; v = v->next) {
    if (v->head != nullptr && v->head->type == nullptr) s += std::string(" ") + v->head->name;
  }
  for (const PatternVarList *v = vars; v != nullptr; v = v->next) {
    if (v->head == nullptr || v->head->type == nullptr) continue;
    // An instance is written as _ because nothing in the statement refers to it by name.
    s += std::string(" (") + (v->head->instance ? "_" : v->head->name) + " : " +
         Take(PatternPolyTypeToString(v->head->type, env)) + ")";
  }
  return s;
}

// Expects a decl with a type. For an instance entry Inhabited T is reduced to T, so that in Lean
// the __default_ name is bound as an element of T rather than as an instance.
std::string LeanBinderType(const PatternVarDecl *decl, SymbolEnv *env) {
  const PatternPolyType *type = decl->type;
  if (decl->instance && type->kind == PPT_APP && type->app != nullptr &&
      StrEqual(type->app->name, "Inhabited") && PatternPolyTypeListLength(type->app->args) == 1) {
    type = type->app->args->head;
  }
  return Take(PatternPolyTypeToLeanString(type, env));
}

// Wraps the printer to free its buffer and turn the language choice into the flag it expects. The
// type map is passed on unchanged.
std::string PropGroups(const PatternPropGroupList *groups, int32_t level, charMapping *types,
                       SymbolEnv *env, bool lean) {
  return Take(PatternPropGroupListToString(groups, level, lean ? 1 : 0, types, env));
}

std::string SepGroups(const PatternSepGroupList *groups, int32_t level, charMapping *types,
                      SymbolEnv *env, bool lean) {
  return Take(PatternSepGroupListToString(groups, level, lean ? 1 : 0, types, env));
}

// The checks followed by the old-left prop groups, as one list: the copy
// puts the checks last, so they print first.
PatternPropGroupList *LeftHypotheses(const StrategySoundness *record) {
  // Both parts are deep copies because appending links them into one chain. The record keeps its
  // own lists, and the caller must free the result.
  return PatternPropGroupListAppend(PatternPropGroupListDeepCopy(record->oldLeftProps),
                                    PatternPropGroupListDeepCopy(record->checks));
}

}  // namespace

// ---- Free pattern variables --------------------------------------------------------

PatternVarList *getVarListPatternExpr(const PatternExpr *expr, charMapping *types, SymbolEnv *env) {
  // Every list returned is newly built and belongs to the caller. Constants, names and strings
  // have no variables and give null, which the merging code takes as an empty list.
  if (expr == nullptr) return nullptr;
  switch (static_cast<PatternExprKind>(expr->kind)) {
    case PEXPR_CONST:
    case PEXPR_NAME:
    case PEXPR_STRING:
      return nullptr;
    case PEXPR_PATTERN_VAR:
    case PEXPR_EXISTS_VAR:
    case PEXPR_ATOM_VAR:
      return VariableEntry(expr->name, types);
    case PEXPR_FIELD_ADDR:
      return getVarListPatternExpr(expr->field_addr.base, types, env);
    case PEXPR_BINOP:
      return CombineParts({getVarListPatternExpr(expr->binop.left, types, env),
                           getVarListPatternExpr(expr->binop.right, types, env)});
    case PEXPR_UNOP:
      return getVarListPatternExpr(expr->unop.operand, types, env);
    case PEXPR_INDEX: {
      // An access l[i] may need a default element, so it can add an instance entry on top of the
      // variables of l and i. For a list of Z the entry is null and only those variables remain.
      PatternVarList *defaultEntry = DefaultEntry(expr, types, env);
      return CombineParts({defaultEntry, getVarListPatternExpr(expr->index.list, types, env),
                           getVarListPatternExpr(expr->index.index, types, env)});
    }
    case PEXPR_APP:
      // The head of the application is a fixed name and is not listed. Variables can come from its
      // type arguments and its value arguments.
      return CombineParts({getVarListPatternPolyTypeList(expr->app.types),
                           getVarListPatternExprList(expr->app.args, types, env)});
    case PEXPR_VAR_APP:
      // Here the head is itself a variable, so it is listed with its own type from the map, ahead
      // of the arguments.
      return CombineParts({VariableEntry(expr->var_app.name, types),
                           getVarListPatternExprList(expr->var_app.args, types, env)});
    case PEXPR_SIZEOF:
      return getVarListPatternStoreCType(expr->sizeof_type);
    case PEXPR_POINTER_OFFSET:
      return CombineParts({getVarListPatternStoreCType(expr->pointer_offset.type),
                           getVarListPatternExpr(expr->pointer_offset.pointer, types, env),
                           getVarListPatternExpr(expr->pointer_offset.index, types, env)});
  }
  FatalSymexecError("Not implemented in getVarListPatternExpr()");
}

// Free variables of a type are entries of type Type, or those of a storage type. Constants give
// none, and for an application only the arguments are searched.
PatternVarList *getVarListPatternPolyType(const PatternPolyType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
      return NamedEntry(type->name, "Type");
    case PPT_INDEXED:
      return getVarListPatternStoreCType(type->indexed.arg);
    case PPT_APP:
      return type->app != nullptr ? getVarListPatternPolyTypeList(type->app->args) : nullptr;
    case PPT_ARROW:
      if (type->arrow == nullptr) return nullptr;
      return CombineParts({getVarListPatternPolyType(type->arrow->from),
                           getVarListPatternPolyType(type->arrow->to)});
    case PPT_CONST:
      return nullptr;
    // Not supported in a statement: this kind leaves the switch and ends in the fatal error below.
    case PPT_UVAR:
      break;
  }
  FatalSymexecError("getVarListPatternPolyType: unknown poly type");
}

// A storage-type variable is listed with type front_end_type. A concrete type contributes nothing.
PatternVarList *getVarListPatternStoreCType(const PatternStoreCType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
    case PSCT_CONCRETE:
      return nullptr;
    case PSCT_VAR:
      return NamedEntry(type->var.name, "front_end_type");
    case PSCT_ARRAY:
      // The element type comes first, then the length if it is a variable. The length is entered
      // without a type, and an array without a length variable adds null there.
      return CombineParts({getVarListPatternStoreCType(type->array.element),
                           type->array.length_var != nullptr ? NamedEntry(type->array.length_var, nullptr)
                                                             : nullptr});
  }
  FatalSymexecError("Unknown PatternStoreCType kind");
}

// Follows the structure of the proposition down to its expressions. The type map and env are only
// passed along to the expression level.
PatternVarList *getVarListPatternProp(const PatternProp *prop, charMapping *types, SymbolEnv *env) {
  if (prop == nullptr) return nullptr;
  switch (static_cast<PatternPropKind>(prop->kind)) {
    case PPROP_TRUE:
    case PPROP_FALSE:
      return nullptr;
    case PPROP_UNARY:
      return getVarListPatternProp(prop->unary.operand, types, env);
    case PPROP_BINARY:
      return CombineParts({getVarListPatternProp(prop->binary.left, types, env),
                           getVarListPatternProp(prop->binary.right, types, env)});
    case PPROP_COMPARE:
      return CombineParts({getVarListPatternExpr(prop->compare.left, types, env),
                           getVarListPatternExpr(prop->compare.right, types, env)});
    case PPROP_PRED:
      return CombineParts({getVarListPatternPolyTypeList(prop->pred.types),
                           getVarListPatternExprList(prop->pred.args, types, env)});
    case PPROP_VAR_PRED:
      return CombineParts({VariableEntry(prop->var_pred.name, types),
                           getVarListPatternExprList(prop->var_pred.args, types, env)});
    // A pointer test is not supported here: a rule that has one in its patterns or checks stops
    // with the fatal error below instead of getting a statement.
    case PPROP_PTR_TEST:
      break;
  }
  FatalSymexecError("getVarListPatternProp: unknown prop type");
}

// Parts are taken in the order address, storage type, value. The order in which variables are
// found carries through to the binders of the printed statement.
PatternVarList *getVarListPatternSep(const PatternSep *sep, charMapping *types, SymbolEnv *env) {
  if (sep == nullptr) return nullptr;
  switch (static_cast<PatternSepKind>(sep->kind)) {
    case PSEP_DATA_AT:
      return CombineParts({getVarListPatternExpr(sep->data_at.addr, types, env),
                           getVarListPatternStoreCType(sep->data_at.type),
                           getVarListPatternExpr(sep->data_at.value, types, env)});
    case PSEP_UNDEF_DATA_AT:
      return CombineParts({getVarListPatternExpr(sep->undef_data_at.addr, types, env),
                           getVarListPatternStoreCType(sep->undef_data_at.type)});
    case PSEP_PRED:
      return CombineParts({getVarListPatternPolyTypeList(sep->pred.types),
                           getVarListPatternExprList(sep->pred.args, types, env)});
    case PSEP_VAR_PRED:
      return CombineParts({VariableEntry(sep->var_pred.name, types),
                           getVarListPatternExprList(sep->var_pred.args, types, env)});
    // Array atoms are refused with a message of their own, so no statement is built for a rule
    // that uses one.
    case PSEP_ARR:
      FatalSymexecError("getVarListPatternSep: array type not supported");
  }
  FatalSymexecError("getVarListPatternSep: unknown sep type");
}

// Elements are gathered in order and then combined from the back. An empty list gives no parts and
// therefore null.
PatternVarList *getVarListPatternPolyTypeList(const PatternPolyTypeList *list) {
  std::vector<PatternVarList *> parts;
  for (; list != nullptr; list = list->next) parts.push_back(getVarListPatternPolyType(list->head));
  return CombineParts(parts);
}

PatternVarList *getVarListPatternExprList(const PatternExprList *list, charMapping *types,
                                          SymbolEnv *env) {
  std::vector<PatternVarList *> parts;
  for (; list != nullptr; list = list->next) parts.push_back(getVarListPatternExpr(list->head, types, env));
  return CombineParts(parts);
}

PatternVarList *getVarListPatternPropList(const PatternPropList *list, charMapping *types,
                                          SymbolEnv *env) {
  std::vector<PatternVarList *> parts;
  for (; list != nullptr; list = list->next) parts.push_back(getVarListPatternProp(list->head, types, env));
  return CombineParts(parts);
}

PatternVarList *getVarListPatternPropGroups(const PatternPropGroupList *groups, charMapping *types,
                                            SymbolEnv *env) {
  // Starts from an empty accumulator, so only the variables of these groups are returned.
  return PropGroupsOver(groups, nullptr, types, env);
}

PatternVarList *getVarListPatternSepList(const PatternSepList *list, charMapping *types,
                                         SymbolEnv *env) {
  std::vector<PatternVarList *> parts;
  for (; list != nullptr; list = list->next) parts.push_back(getVarListPatternSep(list->head, types, env));
  return CombineParts(parts);
}

PatternVarList *getVarListPatternSepGroups(const PatternSepGroupList *groups, charMapping *types,
                                           SymbolEnv *env) {
  return SepGroupsOver(groups, nullptr, types, env);
}

// ---- Statements ------------------------------------------------------------------

StrategySoundness *buildStrategySoundness(const StrategyLibRule *rule, SymbolEnv *env) {
  // Built in three stages: the groups seed the old and new lists of both sides, the actions are
  // replayed over them in rule order, and the quantifiers are worked out from the variables left
  // in the result. The caller releases the record with finiStrategySoundness.
  StrategySoundness *r = static_cast<StrategySoundness *>(xmalloc(sizeof(StrategySoundness)));
  // Zeroing makes each list start as null, that is empty, which the cons calls below depend on.
  memset(r, 0, sizeof *r);
  charMapping *types = rule->varTypes;
  for (const StrategyLibCheckList *c = rule->checks; c != nullptr; c = c->next) {
    // Only checks of the infer kind become hypotheses of the statement. The others are skipped and
    // leave no trace in it.
    if (c->check->kind != STRATEGY_CHECK_INFER) continue;
    r->checks = PatternPropGroupListCons(0, PatternPropListCons(PatternPropDeepCopy(c->check->prop), nullptr),
                                         r->checks);
  }
  // Gathered before the groups are read, because the connective of a right-side group depends on
  // whether a later action erases it.
  std::map<int32_t, bool> erased;
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    if (a->action->kind == STRATEGY_ACTION_LEFT_ERASE || a->action->kind == STRATEGY_ACTION_RIGHT_ERASE) {
      erased[a->action->position] = true;
    }
  }
  std::map<int32_t, const StrategyLibPatternList *> remembered;
  for (const StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next) {
    // Erase actions name a group by position only, so its patterns are kept here for the replay.
    // Positions must be unique, since a later group with the same number would take the place of
    // the earlier one.
    remembered[g->position] = g->patterns;
    bool sep = IsSepGroup(g->patterns);
    // The conditional covers the whole or-expression: left groups and right groups that stay get
    // 1, erased right groups get 0. The erase actions below pass the same values, 1 for left and 0
    // for right.
    int32_t oldConnective = g->left || erased.count(g->position) == 0 ? 1 : 0;
    if (sep) {
      // The side picks the pair of lists and the copies are handed over, so the rule's own
      // patterns stay untouched.
      MeetSepGroup(g->left ? &r->oldLeftSeps : &r->oldRightSeps,
                   g->left ? &r->newLeftSeps : &r->newRightSeps, SepCopies(g->patterns), oldConnective);
    } else {
      MeetPropGroup(g->left ? &r->oldLeftProps : &r->oldRightProps,
                    g->left ? &r->newLeftProps : &r->newRightProps, PropCopies(g->patterns), oldConnective);
    }
  }
  Instantiations instantiated;  // they rewrote the right-side groups met before them
  // Rule order has to be kept, because an instantiate changes the atoms added before it but not
  // those added after it.
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    const StrategyLibAction *action = a->action;
    switch (static_cast<StrategyLibActionKind>(action->kind)) {
      case STRATEGY_ACTION_LEFT_ERASE:
      case STRATEGY_ACTION_RIGHT_ERASE: {
        auto it = remembered.find(action->position);
        // An erase whose position no group has cannot be replayed, so building stops here.
        if (it == remembered.end()) FatalSymexecError("Deleting a pattern that is not in the list");
        bool left = action->kind == STRATEGY_ACTION_LEFT_ERASE;
        int32_t connective = left ? 1 : 0;
        // Instantiations rewrite right-side lists only, so a left erase compares the pattern as
        // written. A right erase starts from the unchanged rule pattern and must repeat the
        // replacements first. After x -> n the new groups hold n == 3, and a plain copy x == 3
        // would not be found there and would be added as an old group instead.
        const Instantiations none;
        const Instantiations &done = left ? none : instantiated;
        if (IsSepGroup(it->second)) {
          EraseSepGroup(left ? &r->oldLeftSeps : &r->oldRightSeps, left ? &r->newLeftSeps : &r->newRightSeps,
                        AsInstantiated(SepCopies(it->second), done), connective);
        } else {
          ErasePropGroup(left ? &r->oldLeftProps : &r->oldRightProps,
                         left ? &r->newLeftProps : &r->newRightProps,
                         AsInstantiated(PropCopies(it->second), done), connective);
        }
        continue;
      }
      case STRATEGY_ACTION_LEFT_ADD:
      case STRATEGY_ACTION_RIGHT_ADD: {
        bool left = action->kind == STRATEGY_ACTION_LEFT_ADD;
        // An added atom becomes a group of its own on the new side alone, since it was not there
        // before the rule. Its side field, not the action kind, decides between the separation and
        // the proposition lists.
        const StrategyLibPattern *p = action->pattern;
        if (p->side == STRATEGY_LIB_SPATIAL) {
          PatternSepGroupList **into = left ? &r->newLeftSeps : &r->newRightSeps;
          *into = PatternSepGroupListCons(1, PatternSepListCons(PatternSepDeepCopy(p->sep), nullptr), *into);
        } else {
          PatternPropGroupList **into = left ? &r->newLeftProps : &r->newRightProps;
          *into = PatternPropGroupListCons(1, PatternPropListCons(PatternPropDeepCopy(p->prop), nullptr), *into);
        }
        continue;
      }
      case STRATEGY_ACTION_LEFT_EXIST_ADD:
        // The declaration is copied because the record frees this list, while the action keeps its
        // own.
        r->existential = PatternVarListCons(PatternVarDeclDeepCopy(action->decl), r->existential);
        continue;
      case STRATEGY_ACTION_SUBSTITUTE:
        // Application checks the equality first; the statement assumes it.
        r->checks = PatternPropGroupListCons(
            0, PatternPropListCons(StrategyLibSubstituteEquality(action), nullptr), r->checks);
        continue;
      case STRATEGY_ACTION_INSTANTIATE:
        // The whole target as it stands: the matched groups, erased or
        // kept, and the atoms added so far.
        InstantiateGroups(r->newRightProps, action);
        // Old groups are rewritten along with the new ones so that both sides of the wand speak of
        // the same witness. If a target x == n is erased after x -> n + 1, the old side asks for n
        // + 1 == n, which the rest of the statement would have to supply.
        InstantiateGroups(r->oldRightProps, action);
        InstantiateGroups(r->newRightSeps, action);
        InstantiateGroups(r->oldRightSeps, action);
        // Kept so that later right erases can bring their pattern copies to the same form.
        instantiated.push_back(action);
        continue;
      case STRATEGY_ACTION_RIGHT_EXIST_ADD:
        // Nothing is recorded for this action. A variable that occurs in the right groups, and
        // neither on the left nor among the existentials, ends up in rightUniversal through the
        // subtractions below.
        continue;
    }
    FatalInternalError("buildStrategySoundness: unknown action kind %u", action->kind);
  }
  // Read from the inside out: new left groups, then old left groups, then the checks on top. The
  // separation groups follow as a second list, so both halves are merged in the order in which
  // they are printed.
  PatternVarList *left =
      PropGroupsOver(r->checks, PropGroupsOver(r->oldLeftProps, PropGroupsOver(r->newLeftProps, nullptr, types, env),
                                               types, env),
                     types, env);
  left = PatternVarListUnion(
      left, SepGroupsOver(r->oldLeftSeps, SepGroupsOver(r->newLeftSeps, nullptr, types, env), types, env));
  // Collected after the actions have run, so an existential that was replaced no longer appears,
  // while the variables of its witness do.
  PatternVarList *right =
      PropGroupsOver(r->newRightProps, PropGroupsOver(r->oldRightProps, nullptr, types, env), types, env);
  right = PatternVarListUnion(
      right, SepGroupsOver(r->newRightSeps, SepGroupsOver(r->oldRightSeps, nullptr, types, env), types, env));
  // Example: with left {a, b}, right {b, e, r} and existential {e}, universal is {a, b}, right
  // minus left is {e, r}, and taking e away leaves {r} for ALL. Each variable thus gets a single
  // quantifier, and those shared by both sides are bound by the outer forall.
  r->universal = PatternVarListMinus(left, r->existential);
  PatternVarList *rightOnly = PatternVarListMinus(right, left);
  r->rightUniversal = PatternVarListMinus(rightOnly, r->existential);
  // The subtractions return lists of their own, so the three intermediate ones are released here.
  finiPatternVarList(rightOnly);
  finiPatternVarList(left);
  finiPatternVarList(right);
  // Done last, on the final lists, since it relinks their nodes and puts sorts ahead of the
  // binders that depend on them.
  r->universal = Reorder(r->universal);
  r->rightUniversal = Reorder(r->rightUniversal);
  r->existential = Reorder(r->existential);
  return r;
}

StrategySoundness *buildStrategySoundnessCoq(const StrategyLibRule *rule, SymbolEnv *env) {
  StrategySoundness *r = buildStrategySoundness(rule, env);
  // The three lists share one hoisted list, so an instance needed in several places is written
  // once, ahead of all other quantifiers' scopes. Taking entries out does not affect the tests
  // that follow, because MentionsAny ignores instance entries in the lists it checks against.
  Hoist(&r->universal, &r->hoisted, r);
  Hoist(&r->existential, &r->hoisted, r);
  Hoist(&r->rightUniversal, &r->hoisted, r);
  return r;
}

// Prints checks and old left groups |-- EX ..., (new left groups) ** (ALL ..., new right groups -*
// old right groups). In words: what the rule leaves on the left, together with a proof of the old
// target from the new one, must follow from the old left side. The text is built in full and
// written once. A null stream or record prints nothing.
void printStrategySoundnessCoq(FILE *out, const StrategySoundness *r, charMapping *types,
                               SymbolEnv *env) {
  if (out == nullptr || r == nullptr) return;
  std::string s;
  int32_t a = 1;
  // Hoisted instances alone are enough to require the forall line. With it the body moves from
  // indentation level 1 to 2.
  if (r->universal != nullptr || r->hoisted != nullptr) {
    s += Indent(1) + "forall" + CoqBinders(r->universal, env);
    for (const PatternVarList *v = r->hoisted; v != nullptr; v = v->next) {
      // Written as an anonymous generalized binder, so the instance has no name. Hoist moves only
      // nodes that have a declaration, so head needs no null test here.
      s += " `(" + Take(PatternPolyTypeToString(v->head->type, env)) + ")";
    }
    s += ",\n";
    a = 2;
  }
  // A temporary copy that joins checks and old left groups. It is freed as soon as it has been
  // printed.
  PatternPropGroupList *hypotheses = LeftHypotheses(r);
  s += PropGroups(hypotheses, a, types, env, false);
  finiPatternPropGroupList(hypotheses);
  s += " &&\n" + SepGroups(r->oldLeftSeps, a, types, env, false) + "\n" + Indent(a) + "|--\n";
  int32_t b = a;
  // EX stands before both bracketed parts, so its variables are visible in the new left groups and
  // in the wand alike. Everything below it is one level deeper.
  if (r->existential != nullptr) {
    s += Indent(a) + "EX" + CoqBinders(r->existential, env) + ",\n";
    b = a + 1;
  }
  s += Indent(b) + "(\n" + PropGroups(r->newLeftProps, b, types, env, false) + " &&\n" +
       SepGroups(r->newLeftSeps, b, types, env, false) + "\n" + Indent(b) + ") ** (\n";
  // ALL opens inside the second bracket and so covers only the wand. Its variables do not occur on
  // the left side, so they need no wider scope.
  if (r->rightUniversal != nullptr) {
    s += Indent(b) + "ALL" + CoqBinders(r->rightUniversal, env) + ",\n";
    ++b;
  }
  s += PropGroups(r->newRightProps, b, types, env, false) + " &&\n" +
       SepGroups(r->newRightSeps, b, types, env, false) + " -*\n" +
       PropGroups(r->oldRightProps, b, types, env, false) + " &&\n" +
       SepGroups(r->oldRightSeps, b, types, env, false) + "\n" + Indent(b) + ")";
  fputs(s.c_str(), out);
}

// Same shape as the Coq statement, but hoisted entries are not printed. Pass a record from
// buildStrategySoundness: one from buildStrategySoundnessCoq may have had instances moved to a
// list this function does not read.
void printStrategySoundnessLean(FILE *out, const StrategySoundness *r, charMapping *types,
                                SymbolEnv *env) {
  if (out == nullptr || r == nullptr) return;
  std::string s;
  int32_t a = 1;
  if (r->universal != nullptr) {
    s += Indent(1) + "forall";
    for (const PatternVarList *v = r->universal; v != nullptr; v = v->next) {
      if (v->head != nullptr && v->head->type == nullptr) s += std::string(" ") + v->head->name;
    }
    for (const PatternVarList *v = r->universal; v != nullptr; v = v->next) {
      if (v->head == nullptr || v->head->type == nullptr) continue;
      // Unlike in Coq, an instance entry keeps its __default_ name here and is bound with the
      // unwrapped element type.
      s += std::string(" (") + v->head->name + " : " + LeanBinderType(v->head, env) + ")";
    }
    s += ",\n";
    a = 2;
  }
  // Repeats the quantifier for each variable, as in "EX x : Z, EX y : Z, ", where the Coq form
  // puts all binders after a single word. Sorts still come first, since the list order is kept.
  auto quantified = [&](const char *word, const PatternVarList *vars) {
    std::string q;
    for (const PatternVarList *v = vars; v != nullptr; v = v->next) {
      if (v->head == nullptr) continue;
      q += std::string(word) + " " + v->head->name;
      if (v->head->type != nullptr) q += " : " + LeanBinderType(v->head, env);
      q += ", ";
    }
    return q;
  };
  PatternPropGroupList *hypotheses = LeftHypotheses(r);
  s += PropGroups(hypotheses, a, types, env, true);
  finiPatternPropGroupList(hypotheses);
  s += " &&\n" + SepGroups(r->oldLeftSeps, a, types, env, true) + "\n" + Indent(a) + "|--\n";
  int32_t b = a;
  if (r->existential != nullptr) {
    s += Indent(a) + quantified("EX", r->existential) + "\n";
    b = a + 1;
  }
  s += Indent(b) + "(\n" + PropGroups(r->newLeftProps, b, types, env, true) + " &&\n" +
       SepGroups(r->newLeftSeps, b, types, env, true) + "\n" + Indent(b) + ") ** (\n";
  if (r->rightUniversal != nullptr) {
    s += Indent(b) + quantified("ALL", r->rightUniversal) + "\n";
    ++b;
  }
  // Each side of the wand gets brackets of its own, so the && inside each side groups before the
  // -*.
  s += "(\n" + PropGroups(r->newRightProps, b, types, env, true) + " &&\n" +
       SepGroups(r->newRightSeps, b, types, env, true) + ") -* (\n" +
       PropGroups(r->oldRightProps, b, types, env, true) + " &&\n" +
       SepGroups(r->oldRightSeps, b, types, env, true) + ")\n" + Indent(b) + ")";
  fputs(s.c_str(), out);
}

// Frees the record and all lists it holds, and accepts null. This works because no two lists share
// nodes: groups that are both old and new were copied. A new list field in the record must also be
// released here.
void finiStrategySoundness(StrategySoundness *r) {
  if (r == nullptr) return;
  finiPatternVarList(r->universal);
  finiPatternVarList(r->rightUniversal);
  finiPatternVarList(r->existential);
  finiPatternVarList(r->hoisted);
  finiPatternPropGroupList(r->checks);
  finiPatternPropGroupList(r->oldLeftProps);
  finiPatternPropGroupList(r->newLeftProps);
  finiPatternPropGroupList(r->newRightProps);
  finiPatternPropGroupList(r->oldRightProps);
  finiPatternSepGroupList(r->oldLeftSeps);
  finiPatternSepGroupList(r->newLeftSeps);
  finiPatternSepGroupList(r->newRightSeps);
  finiPatternSepGroupList(r->oldRightSeps);
  free(r);
}

// ---- Names of rule definitions ---------------------------------------------------

std::string strategyRuleNameBase(const char *file) {
  // Each character that is not a letter or digit turns into an underscore, so sll-merge becomes
  // sll_merge and can be part of an identifier. Without a file name the base is "strategy".
  std::string name = file != nullptr ? file : "strategy";
  for (char &c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have for bytes above 127.
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// With the file sll, id 7 gives sll_strategy7 and id -3 gives sll_strategy_post3, so positive and
// negative ids never meet. The caller frees the result.
char *StrategyRuleDefName(const StrategyLibRule *rule) {
  std::string name = strategyRuleNameBase(rule->file);
  if (rule->id < 0) {
    // Widened before the sign is changed, since negating the smallest 32-bit value would overflow.
    name += "_strategy_post" + std::to_string(-static_cast<int64_t>(rule->id));
  } else {
    name += "_strategy" + std::to_string(rule->id);
  }
  return xstrdup(name.c_str());
}

// Cuts at the first dot, not the last, so dir/sll.c.in gives sll, and a name that starts with a
// dot gives an empty string. Null is treated as an empty path. The caller frees the result.
char *strategyFileStem(const char *path) {
  std::string p = path != nullptr ? path : "";
  // Accepts both kinds of slash, so either path style works on any platform.
  size_t slash = p.find_last_of("/\\");
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.erase(dot);
  return xstrdup(base.c_str());
}

// ---- Rule sets of the soundness files ----------------------------------------------

StrategyLibRuleList *StrategyRuleSetOfSource(const char *sourceName, const char *stem) {
  // Collects the rules of one source from all scopes and levels, as copies that carry stem as
  // their file name. Since definition names are formed from that field, they follow stem. Release
  // the set with StrategyRuleSetFree and a nonzero copies argument.
  StrategyLibRuleList *set = newStrategyLibBuckets();
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        if (!StrEqual(n->rule->file, sourceName)) continue;
        StrategyLibRule *copy = static_cast<StrategyLibRule *>(xmalloc(sizeof(StrategyLibRule)));
        *copy = *n->rule;
        // The copy is shallow: only file is replaced by a string of its own, and all other
        // pointers still belong to the library's rule. The copies must therefore not outlive the
        // library or be freed as full rules.
        copy->file = xstrdup(stem);
        addStrategyLibRule(set, copy);
      }
    }
  }
  return set;
}

StrategyLibRuleList *StrategyRuleSetOfAll() {
  // Unlike the set for one source, this one holds the library's own rules, not copies. It must be
  // released with copies set to 0.
  StrategyLibRuleList *set = newStrategyLibBuckets();
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        addStrategyLibRule(set, n->rule);
      }
    }
  }
  return set;
}

// A nonzero copies is right only for a set made by StrategyRuleSetOfSource. For a set from
// StrategyRuleSetOfAll it would free rules that the library still uses. Null is accepted.
void StrategyRuleSetFree(StrategyLibRuleList *set, int32_t copies) {
  if (set == nullptr) return;
  for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
    for (StrategyLibRuleNode *n = set[level].head; n != nullptr;) {
      StrategyLibRuleNode *next = n->next;
      if (copies) {
        // Just the two allocations made for the copy are freed. The rest of the rule is shared
        // with the original.
        free(n->rule->file);
        free(n->rule);
      }
      free(n);
      n = next;
    }
  }
  free(set);
}

// Walks the levels from low to high and keeps each rule whose definition name has not come up yet.
// The result is an array the caller frees, while the rules in it stay owned by the set or the
// library.
const StrategyLibRule **StrategyRuleSetPrintOrder(const StrategyLibRuleList *set) {
  std::vector<const StrategyLibRule *> order;
  std::vector<std::string> names;
  for (int32_t level = 0; set != nullptr && level < kStrategyLibLevels; ++level) {
    for (const StrategyLibRuleNode *n = set[level].head; n != nullptr; n = n->next) {
      std::string name = Take(StrategyRuleDefName(n->rule));
      bool seen = false;
      // When two rules would get the same definition name, the first one in level order is kept,
      // so the output does not define a name twice.
      for (const std::string &other : names) seen = seen || other == name;
      if (seen) continue;
      names.push_back(name);
      order.push_back(n->rule);
    }
  }
  // One extra slot holds the closing null. A null or empty set therefore still gives a valid
  // array, with the terminator alone.
  const StrategyLibRule **array =
      static_cast<const StrategyLibRule **>(xmalloc(sizeof(StrategyLibRule *) * (order.size() + 1)));
  for (size_t i = 0; i < order.size(); ++i) array[i] = order[i];
  array[order.size()] = nullptr;
  return array;
}

// Names a source either by the marker on its first line or, if that is missing or the file cannot
// be opened, by the stem of its path. The caller frees the result.
char *StrategySoundnessSourceName(const char *path) {
  static const char kMarker[] = "// orvo-builtin: ";
  FILE *in = path != nullptr ? PathFopen(path, "rb") : nullptr;
  if (in != nullptr) {
    // One byte more than is read, so the terminator fits even when the full 1024 bytes arrive.
    char line[1025];
    size_t got = fread(line, 1, 1024, in);
    fclose(in);
    line[got] = '\0';
    std::string first(line, got);
    // The file is read in binary mode, so a carriage return can still be there. Cutting at
    // whichever of the two characters comes first handles both line endings.
    size_t end = first.find_first_of("\r\n");
    if (end != std::string::npos) first.erase(end);
    std::string prefix = std::string(kMarker) + "builtin/";
    // The comparison includes "builtin/", but only the marker is cut off. A first line that ends
    // in builtin/list thus yields builtin/list, prefix included.
    if (first.compare(0, prefix.size(), prefix) == 0) return xstrdup(first.substr(strlen(kMarker)).c_str());
  }
  return PathStem(path != nullptr ? path : "");
}

// Adds a slash only where the folder lacks one: out, sll and _goal.v give out/sll_goal.v, and out/
// gives the same. An empty or null folder leaves a relative name. stem and suffix must not be
// null, since they are appended as C strings.
std::string strategySoundnessPath(const char *folder, const char *stem, const char *suffix) {
  std::string path = folder != nullptr ? folder : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += "/";
  return path + stem + suffix;
}
