// The rule compiler (see rule_compile.h).
#include "strategy/rule_compile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/settings.h"
#include "assertions/lower.h"
#include "assertions/prop.h"
#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "assertions/mapping.h"
#include "common/memory.h"
#include "common/trace.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "strategy/lang_tree.h"
#include "strategy/match.h"
#include "strategy/pattern.h"
#include "strategy/rule_infer.h"
#include "strategy/rule_validate.h"
#include "strategy/strategy_fatal.h"
#include "strategy/strategy_lib.h"

namespace {

// Set by the first reported error and cleared only in RuleCompileReset. While it is set,
// CompileExpr, CompileProp, CompileSinglePattern, CompileAction and CompileCheck return null at
// once, so one bad term stops the rest of the rule; buildStrategyLibRule turns it into a fatal
// error after each stage.
bool g_latch = false;
// Nonzero while addParsedStrategyRule builds a builtin rule. findRecordForStrategy then skips the
// tag and typedef lookups and goes straight to the scan over all records.
int32_t g_builtin = 0;
// Owned here only while a rule is being built: buildStrategyLibRule nulls it before handing the
// map to the finished rule. A non-null value outside a build is left over from an aborted one and
// is freed by RuleCompileReset.
charMapping *g_vars = nullptr;  // the rule's varTypes under construction
// The environment the helpers below read instead of taking a parameter. findRecordForStrategy
// swaps it for a moment, because DisplayName depends on it.
SymbolEnv *g_env = nullptr;
// Plain names compiled as environment names in this rule: they stay so.
std::set<std::string> g_env_names;

// Records an error hint and sets the latch. It returns normally, so a caller must still return
// null itself after calling it.
void Hint(const char *format, ...) ORVO_PRINTF(1, 2);
void Hint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = xvformat(format, args);
  va_end(args);
  AddErrorHint("%s", text);
  free(text);
  g_latch = true;
}

bool Registered(const char *name) { return g_vars != nullptr && charMappingFind(name, g_vars) != nullptr; }

// Enters name in varTypes: a type replaces the entry, no type adds an untyped
// entry only when the name is new. Takes type.
void Register(const char *name, PatternPolyType *type) {
  if (type != nullptr) {
    charMappingInsert(name, mappingValueOfPatternPolyType(type, 1), g_vars);
  } else if (!Registered(name)) {
    charMappingInsert(name, mappingValueOfPatternPolyType(nullptr, 1), g_vars);
  }
}

// An earlier occurrence of the name was already compiled to an environment name. Letting a later
// one become a pattern variable would give a single name two meanings within the rule, so this is
// reported as an error.
bool ClashesWithEnvName(const char *name) {
  if (g_env_names.count(name) == 0) return false;
  Hint("Pattern variable %s has the name of a C variable used earlier in the rule.", name);
  return true;
}

// Type names declared in the environment denote its types, not type variables.
PatternPolyType *ResolveType(const PatternPolyType *type) {
  // The result is a fresh tree owned by the caller; the input is never consumed or shared. Null
  // means "no annotation" and stays null, which Register then treats as an untyped entry.
  if (type == nullptr) return nullptr;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
      if (g_env != nullptr && EnvLookupAtype(type->name, g_env) != nullptr) {
        return PatternPolyTypeConst(xstrdup(type->name));
      }
      return PatternPolyTypeDeepCopy(type);
    case PPT_INDEXED:
      // This is the one indexed family the rule language accepts; another name is fatal here
      // rather than a latched hint.
      if (!StrEqual(type->indexed.family, "front_end_type_value")) {
        FatalDslSyntaxError("Unknown C-indexed type family %s",
                            type->indexed.family != nullptr ? type->indexed.family : "<null>");
      }
      return PatternPolyTypeDeepCopy(type);
    case PPT_APP: {
      if (type->app == nullptr) return PatternPolyTypeDeepCopy(type);
      PatternPolyTypeList *args = nullptr;
      // The tail pointer is the address of the slot to fill next, so arguments are appended in
      // written order without a special case for the first one. The other list builders here use
      // the same scheme.
      PatternPolyTypeList **tail = &args;
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        *tail = PatternPolyTypeListCons(ResolveType(l->head), nullptr);
        tail = &(*tail)->next;
      }
      return PatternPolyTypeApp(xstrdup(type->app->name), args);
    }
    case PPT_ARROW:
      if (type->arrow == nullptr) return PatternPolyTypeDeepCopy(type);
      return PatternPolyTypeArrow(ResolveType(type->arrow->from), ResolveType(type->arrow->to));
    case PPT_CONST:
    case PPT_UVAR:
      return PatternPolyTypeDeepCopy(type);
  }
  return PatternPolyTypeDeepCopy(type);
}

PatternPolyTypeList *ResolveTypes(const PatternPolyTypeList *types) {
  PatternPolyTypeList *out = nullptr;
  PatternPolyTypeList **tail = &out;
  for (; types != nullptr; types = types->next) {
    *tail = PatternPolyTypeListCons(ResolveType(types->head), nullptr);
    tail = &(*tail)->next;
  }
  return out;
}

// ---- Records ---------------------------------------------------------------

std::vector<RecordInfo *> g_collected;

// The callback receives no context of its own from RecordsOf, so the results go through the global
// g_collected.
void CollectRecord(void *, void *value) { g_collected.push_back(static_cast<RecordInfo *>(value)); }

std::vector<RecordInfo *> RecordsOf(HashMap *map) {
  g_collected.clear();
  if (map != nullptr) HashMapForEach(map, CollectRecord);
  std::vector<RecordInfo *> records = g_collected;
  g_collected.clear();
  // Sorting by id makes the result independent of the order in which the hash map visits its
  // entries, so searches that take the first match give the same answer from run to run.
  std::sort(records.begin(), records.end(),
            [](const RecordInfo *a, const RecordInfo *b) { return a->id < b->id; });
  return records;
}

// Structs come first, then unions, each part in id order. A first-match search such as the one in
// findRecordForStrategy therefore prefers a struct to a union of the same name.
std::vector<RecordInfo *> AllRecords(SymbolEnv *env) {
  std::vector<RecordInfo *> all = RecordsOf(env->tables.structs);
  std::vector<RecordInfo *> unions = RecordsOf(env->tables.unions);
  all.insert(all.end(), unions.begin(), unions.end());
  return all;
}

// Copies the C string and frees it, so callers own nothing. The name is computed against g_env,
// which must be the environment the record belongs to.
std::string DisplayName(const RecordInfo *record) {
  char *name = RecordDisplayName(record, g_env);
  std::string s = name != nullptr ? name : "";
  free(name);
  return s;
}

// ---- Storage types ---------------------------------------------------------

// A copy with record names resolved to ids; array length variables registered.
PatternStoreCType *CompileStoreType(const PatternStoreCType *type) {
  // Every array level is visited, so an array of length n whose elements are arrays of length m
  // registers both n and m. They enter untyped, and a type recorded earlier for either name is
  // kept.
  for (const PatternStoreCType *t = type; t != nullptr && t->kind == PSCT_ARRAY; t = t->array.element) {
    if (t->array.length_var != nullptr) Register(t->array.length_var, nullptr);
  }
  // The parse tree is left as written and only the copy is changed: addParsedStrategyRule compiles
  // the same command again for each of its priorities and needs the record names still in place.
  PatternStoreCType *copy = PatternStoreCTypeDeepCopy(type);
  PatternStoreCType *element = copy;
  while (element != nullptr && element->kind == PSCT_ARRAY) element = element->array.element;
  if (element == nullptr || element->kind != PSCT_CONCRETE || element->concrete == nullptr) return copy;
  StoreCType *c = element->concrete;
  // Only a struct or union written by name has anything to resolve; other storage types are
  // returned as copied.
  if ((c->kind != SCT_STRUCT && c->kind != SCT_UNION) || c->record.name == nullptr) return copy;
  if (strcmp(c->record.name, "anonymous") == 0) {
    finiPatternStoreCType(copy);
    FatalDslSyntaxError(
        "Cannot infer an anonymous record in strategy parser; use a typedef or generated record name");
  }
  RecordInfo *record = findRecordForStrategy(c->record.name, g_env);
  if (record == nullptr) return copy;
  // The keyword written in the rule must agree with the record found: naming a union where the
  // rule says struct, or the reverse, is a latched error. The copy is still returned so that the
  // caller can free it.
  if ((record->is_union != 0) != (c->kind == SCT_UNION)) {
    Hint("Record kind mismatch for %s", c->record.name);
    return copy;
  }
  // RecordOfStore prefers a name over an id, so the name is cleared once the id is known; from
  // here on the record is identified by id alone.
  free(c->record.name);
  c->record.name = nullptr;
  c->record.id = record->id;
  return copy;
}

// Works on both forms CompileStoreType can return: a name it could not resolve is looked up again,
// and an id is searched in the table that fits the storage kind, since structs and unions have
// separate lookups. Null means that no record is known.
RecordInfo *RecordOfStore(const StoreCType *c) {
  if (g_env == nullptr) return nullptr;
  if (c->record.name != nullptr) return findRecordForStrategy(c->record.name, g_env);
  return c->kind == SCT_UNION ? EnvFindUnionById(c->record.id, g_env) : EnvFindStructById(c->record.id, g_env);
}

PatternExpr *CompileExpr(const lang_expr *term);

PatternExprList *CompileExprList(const lang_expr_list *list) {
  PatternExprList *out = nullptr;
  PatternExprList **tail = &out;
  for (; list != nullptr; list = list->next) {
    *tail = PatternExprListCons(CompileExpr(list->expr), nullptr);
    tail = &(*tail)->next;
  }
  return out;
}

// Doubles as a test and an accessor: null says the term is not a plain variable node, whatever
// marker the name carries.
const char *VarName(const lang_expr *e) {
  return e != nullptr && e->kind == LANG_EXPR_VAR ? e->var.name : nullptr;
}

// Names a predicate or function symbol of the environment by its id.
char *SymbolName(int32_t id) {
  LogicVar *var = g_env != nullptr ? EnvFindLogicVarById(id, g_env) : nullptr;
  return xstrdup(var != nullptr ? var->name : "");
}

// data_at / undef_data_at by their storage type.
PatternSep *CompileMemory(const lang_expr *term, bool withValue) {
  // Chooses the most specific form for a memory cell: an array predicate for arrays whose element
  // type has one, the record's own predicate for structs and unions, and otherwise a plain typed
  // cell. Each branch either hands p, v and type to the new node or frees them.
  const lang_expr *addr = withValue ? term->data_at.addr : term->undef_data_at.addr;
  const PatternStoreCType *written = withValue ? term->data_at.type : term->undef_data_at.type;
  PatternStoreCType *type = CompileStoreType(written);
  // CompileStoreType may have latched an error while still returning a copy. With the latch set
  // CompileExpr would yield null operands, so the type is freed and the cell given up here.
  if (g_latch) {
    finiPatternStoreCType(type);
    return nullptr;
  }
  PatternExpr *p = CompileExpr(addr);
  PatternExpr *v = withValue ? CompileExpr(term->data_at.value) : nullptr;
  // Releases the parts built so far before a fatal error, which does not come back to this
  // function.
  auto drop = [&] {
    finiPatternExpr(p);
    finiPatternExpr(v);
    finiPatternStoreCType(type);
  };
  // An array cell becomes a predicate over address, length and, when there is one, value. A fixed
  // length of 10 gives the arguments (p, 10, v), a length variable n gives (p, n, v), and the
  // undefined form stops after the length.
  if (type->kind == PSCT_ARRAY && type->array.element != nullptr &&
      type->array.element->kind == PSCT_CONCRETE && g_env != nullptr) {
    CType *ctype = StoreCTypeToCType(type->array.element->concrete, g_env);
    int32_t id = -1;
    if (ctype != nullptr) {
      // The reference taken here is paired with CTypeRelease below, so the temporary type is held
      // during the id lookup and given up afterwards.
      ctype->references++;
      id = withValue ? ArrayPredIdForElemType(ctype) : UndefArrayPredIdForElemType(ctype);
      CTypeRelease(ctype);
    }
    // A negative id means the element type has no array predicate; control then falls through to
    // the generic typed cell at the end.
    if (id >= 0) {
      PatternExpr *length = type->array.length_var != nullptr
                                ? PatternExprPatternVar(xstrdup(type->array.length_var))
                                : PatternExprConst(static_cast<uint64_t>(type->array.length));
      PatternExprList *args =
          PatternExprListCons(p, PatternExprListCons(length, withValue ? PatternExprListCons(v, nullptr) : nullptr));
      // The predicate form keeps no storage type, so the compiled type is freed here. p, v and
      // length now belong to args.
      finiPatternStoreCType(type);
      PatternSep *sep = PatternSepPred(SymbolName(id), nullptr, args);
      sep->pred.id = id;
      return sep;
    }
  }
  if (type->kind == PSCT_CONCRETE && type->concrete != nullptr) {
    StoreCType *c = type->concrete;
    if (c->kind == SCT_VOID) {
      drop();
      FatalDslSyntaxError("void cannot be used as a storage object");
    }
    if (c->kind == SCT_STRUCT || c->kind == SCT_UNION) {
      // Only the form with a value is refused for a union. An undefined union cell goes on to the
      // record's undefined predicate, which takes the address alone.
      if (c->kind == SCT_UNION && withValue) {
        drop();
        FatalDslSyntaxError(
            "typed store for union is deferred until union active-branch semantics are finalized");
      }
      RecordInfo *record = RecordOfStore(c);
      if (record != nullptr) {
        // The pattern refers to the record's predicate by name, so the record is marked as used
        // and its definitions are generated before the name is taken. This happens for the
        // undefined form as well.
        RecordMarkValuesUsed(record);
        RecordGenerateDefinitions(record, g_env);
        char *name = withValue ? RecordPredName(record, g_env) : RecordUndefPredName(record, g_env);
        finiPatternStoreCType(type);
        return PatternSepPred(name, nullptr,
                              PatternExprListCons(p, withValue ? PatternExprListCons(v, nullptr) : nullptr));
      }
    }
    if (c->kind == SCT_ENUM) {
      // The cell of an enum holds its compatible type, as the program's cells do.
      const EnumInfo *info = nullptr;
      // The lookup must come before StoreCTypeFree, because it reads the tag name or id stored in
      // c.
      if (g_env != nullptr) {
        info = c->record.name != nullptr ? EnvLookupEnumTag(c->record.name, g_env)
                                         : EnvFindEnumById(c->record.id, g_env);
      }
      StoreCTypeFree(c);
      type->concrete = StoreCTypeInt32(EnumCompatibleKind(info) == CTYPE_UINT);
    }
  }
  // Reached by scalar cells, by arrays without a predicate of their own and by records that could
  // not be found. The node takes over p, type and v.
  return withValue ? PatternSepDataAt(p, type, v) : PatternSepUndefDataAt(p, type);
}

// ---- Expressions -----------------------------------------------------------

PatternExpr *CompileVariable(const lang_expr *term) {
  // Marked variables are registered together with their annotation at the end of the function. A
  // plain name must resolve to something already known, so whether it compiles depends on what the
  // rule mentioned before it.
  const char *name = term->var.name;
  PatternExpr *node = nullptr;
  switch (term->var.kind) {
    case LANG_PATTERN_VAR:
      if (ClashesWithEnvName(name)) return nullptr;
      node = PatternExprPatternVar(xstrdup(name));
      break;
    case LANG_EXISTS_VAR:
      node = PatternExprExistsVar(xstrdup(name));
      break;
    case LANG_ATOM_VAR:
      node = PatternExprAtomVar(xstrdup(name));
      break;
    case LANG_NORMAL_VAR:
      // This test must stay ahead of Registered: the first use of a program variable also enters
      // it in varTypes with type Z, so a second use would otherwise be compiled as a pattern
      // variable instead of an environment name.
      if (g_env_names.count(name) != 0) return PatternExprName(xstrdup(name));
      // A name introduced earlier in the rule may be repeated without its marker and still denotes
      // the same pattern variable.
      if (Registered(name)) {
        node = PatternExprPatternVar(xstrdup(name));
        break;
      }
      if (g_env != nullptr && strategyGlobalProgVar(name, g_env) != nullptr) {
        // A name that is a file-scope program variable (whatever logic
        // variable shares it) is the address the matcher looks up, typed Z.
        g_env_names.insert(name);
        Register(name, PatternPolyTypeConst(xstrdup("Z")));
        return PatternExprName(xstrdup(name));
      }
      // The name exists, but as a logic symbol and not a variable. The hint tells the rule's
      // author to write an application, so that c becomes c().
      if (g_env != nullptr && EnvLookupLogicVar(name, g_env) != nullptr) {
        Hint("Logic constant %s must be written as an application: %s()", name, name);
        return nullptr;
      }
      Hint("Cannot find variable %s in the pattern variable and in environment.", name);
      return nullptr;
    default:
      Hint("Unrecognized variable:%s", name);
      return nullptr;
  }
  // A later occurrence with an annotation replaces the recorded type; one without an annotation
  // leaves it alone.
  Register(name, ResolveType(term->var.type));
  return node;
}

// i * sizeof(T) (either order) gives i and T.
bool ScaledIndex(const lang_expr *e, const lang_expr **index, const PatternStoreCType **type) {
  // The outputs point into the parsed term, are not owned by the caller, and are written only when
  // the result is true. The right operand is tried first, so for sizeof(A) * sizeof(B) the type is
  // B and the index is sizeof(A).
  if (e == nullptr || e->kind != LANG_EXPR_BINOP || e->binop.op != LANG_MULT) return false;
  if (e->binop.right != nullptr && e->binop.right->kind == LANG_EXPR_SIZEOF) {
    *index = e->binop.left;
    *type = e->binop.right->type;
    return true;
  }
  if (e->binop.left != nullptr && e->binop.left->kind == LANG_EXPR_SIZEOF) {
    *index = e->binop.right;
    *type = e->binop.left->type;
    return true;
  }
  return false;
}

// Gives the operator number PatternExprBinop takes. Comparisons, projection and the other
// non-arithmetic operators give -1, which CompileBinop reports as an error.
int32_t ExprBinop(int32_t code) {
  switch (code) {
    case LANG_PLUS: return 0;
    case LANG_MINUS: return 1;
    case LANG_MULT: return 2;
    case LANG_DIV: return 3;
    case LANG_MOD: return 4;
    case LANG_BAND: return 5;
    case LANG_BOR: return 6;
    case LANG_BXOR: return 7;
    case LANG_SHL: return 8;
    case LANG_SHR: return 9;
    default: return -1;
  }
}

PatternExpr *CompileBinop(const lang_expr *term) {
  int32_t code = term->binop.op;
  // A projection x.f is compiled as the application of f to x, so the right operand is a name to
  // look up and is never compiled as a variable.
  if (code == LANG_PROJ) {
    const char *field = VarName(term->binop.right);
    if (field == nullptr || g_env == nullptr || EnvLookupProjection(field, g_env) == nullptr) {
      Hint("Cannot find projection %s in the environment.", field != nullptr ? field : "");
      return nullptr;
    }
    PatternExpr *base = CompileExpr(term->binop.left);
    return PatternExprApp(xstrdup(field), nullptr, PatternExprListCons(base, nullptr));
  }
  const lang_expr *index = nullptr;
  const PatternStoreCType *type = nullptr;
  // p + i * sizeof(T) is recognised as a typed pointer offset before it can become ordinary
  // arithmetic: it yields base p, index i and type T. The scaled part may stand on either side of
  // the plus; the right side is tried first.
  if (code == LANG_PLUS) {
    const lang_expr *base = nullptr;
    if (ScaledIndex(term->binop.right, &index, &type)) {
      base = term->binop.left;
    } else if (ScaledIndex(term->binop.left, &index, &type)) {
      base = term->binop.right;
    }
    if (base != nullptr) {
      PatternStoreCType *t = CompileStoreType(type);
      PatternExpr *p = CompileExpr(base);
      return PatternExprPointerOffset(p, CompileExpr(index), t);
    }
  }
  // p - i * sizeof(T) becomes an offset by the negated index. Only the right operand is examined,
  // as subtraction does not commute; i * sizeof(T) - p stays a plain subtraction.
  if (code == LANG_MINUS && ScaledIndex(term->binop.right, &index, &type)) {
    PatternStoreCType *t = CompileStoreType(type);
    PatternExpr *p = CompileExpr(term->binop.left);
    return PatternExprPointerOffset(p, PatternExprUnop(0, CompileExpr(index)), t);
  }
  int32_t op = ExprBinop(code);
  if (op < 0) {
    Hint("Invalid Binop Expr Case");
    return nullptr;
  }
  // The left operand is compiled in a statement of its own because C++ does not fix the evaluation
  // order of call arguments, and the order matters: a name introduced on the left may be used
  // without its marker on the right.
  PatternExpr *left = CompileExpr(term->binop.left);
  return PatternExprBinop(op, left, CompileExpr(term->binop.right));
}

// Resolves the written types of an application head; false when refused.
bool FuncExprValidCheck(const lang_expr *term) {
  // Checks the shape only and registers nothing. After it returns true the callee is known to be a
  // variable node, which IsPatternHead relies on. This first case adds a hint without setting the
  // latch, so callers set g_latch themselves on false.
  if (term == nullptr || term->kind != LANG_EXPR_FUNC) {
    AddErrorHint("Invalid input of FuncExpr_ValidCheck.");
    return false;
  }
  const lang_expr *head = term->func.callee;
  if (head == nullptr || head->kind != LANG_EXPR_VAR) {
    Hint("Invalid Function Name Type.");
    return false;
  }
  if (head->var.type != nullptr && term->func.types != nullptr) {
    Hint("Invalid Function Structure (x : f){A}.");
    return false;
  }
  return true;
}

// The head must already be known to be a variable node. An unmarked head counts as a pattern
// variable as soon as its name is in varTypes, and this is asked before the environment, so the
// rule's own name hides a symbol of the same name.
bool IsPatternHead(const lang_expr *head) {
  return head->var.kind == LANG_PATTERN_VAR || Registered(head->var.name);
}

// Pattern-variable head: registered with its annotation.
void RegisterHead(const lang_expr *head) { Register(head->var.name, ResolveType(head->var.type)); }


// Whether the environment function or predicate name yields Prop (pure)
// rather than anything else (spatial); *found is false when the name is
// neither a logic variable nor a projection.
bool HeadIsProp(const char *name, bool *found) {
  *found = false;
  if (g_env == nullptr) return false;
  LogicVar *var = EnvLookupLogicVar(name, g_env);
  if (var == nullptr) {
    // A record projection may also be used as a head; its underlying logic variable then supplies
    // the signature.
    ProjectionInfo *proj = EnvLookupProjection(name, g_env);
    if (proj != nullptr) var = proj->var;
  }
  if (var == nullptr) return false;
  *found = true;
  // The signature's own result decides, not an instance of it: a polymorphic
  // symbol (should_be_equal : forall A. A -> A -> Prop) has no instance
  // without type arguments, and must not pass for a spatial one.
  const CoreType *result = var->signature != nullptr ? var->signature->body : nullptr;
  while (result != nullptr && result->tag == CORE_TYPE_ARROW) result = result->arrow.to;
  // The built-in logic type of id 6 is Prop.
  return result != nullptr && result->tag == CORE_TYPE_FREE_REF && result->free.id == 6;
}

// The type recorded in varTypes decides, and this occurrence's annotation is used only when none
// is recorded. The arrows are followed to the final result, so Z -> Z -> Assertion is spatial; a
// head without a type, or with another result, counts as pure.
bool PatternHeadIsSpatial(const lang_expr *head) {
  const PatternPolyType *t = nullptr;
  if (MappingValue *v = g_vars != nullptr ? charMappingFind(head->var.name, g_vars) : nullptr) {
    t = static_cast<const PatternPolyType *>(v->payload);
  }
  if (t == nullptr) t = head->var.type;
  while (t != nullptr && t->kind == PPT_ARROW && t->arrow != nullptr) t = t->arrow->to;
  return t != nullptr && t->kind == PPT_CONST && StrEqual(t->name, "Assertion");
}

PatternExpr *CompileFieldAddr(const lang_expr *term);

PatternExpr *CompileApplication(const lang_expr *term) {
  const lang_expr *head = term->func.callee;
  // A projection used as a head puts its base in front of the arguments: x.f(a, b) becomes f
  // applied to (x, a, b). An annotation on the field is likewise put in front of the written type
  // arguments.
  if (head != nullptr && head->kind == LANG_EXPR_BINOP) {
    if (head->binop.op != LANG_PROJ || VarName(head->binop.right) == nullptr) {
      Hint("Invalid Function name Type.");
      return nullptr;
    }
    const lang_expr *field = head->binop.right;
    PatternPolyTypeList *types = ResolveTypes(term->func.types);
    if (field->var.type != nullptr) types = PatternPolyTypeListCons(ResolveType(field->var.type), types);
    PatternExpr *base = CompileExpr(head->binop.left);
    PatternExprList *args = PatternExprListCons(base, CompileExprList(term->func.args));
    return PatternExprApp(xstrdup(field->var.name), types, args);
  }
  const char *name = VarName(head);
  // Handled before the general path because two of its arguments are record and field names, which
  // would fail if compiled as ordinary expressions.
  if (StrEqual(name, "field_addr")) return CompileFieldAddr(term);
  if (StrEqual(name, "sizeof")) {
    Hint("Wrong parser result of sizeof.");
    return nullptr;
  }
  if (!FuncExprValidCheck(term)) {
    g_latch = true;
    return nullptr;
  }
  if (IsPatternHead(head)) {
    if (ClashesWithEnvName(name)) return nullptr;
    RegisterHead(head);
    return PatternExprVarApp(xstrdup(name), CompileExprList(term->func.args));
  }
  bool found = false;
  // Called only to learn whether the name exists; inside an expression it makes no difference
  // whether the result is a proposition.
  HeadIsProp(name, &found);
  if (!found) {
    Hint("Cannot find function %s in the environment.", name);
    return nullptr;
  }
  return PatternExprApp(xstrdup(name), ResolveTypes(term->func.types), CompileExprList(term->func.args));
}

// A null result means the latch is set or the term was null. Callers may pass such nulls on into
// larger nodes, because the latch makes buildStrategyLibRule abandon the rule after the current
// stage.
PatternExpr *CompileExpr(const lang_expr *term) {
  if (g_latch || term == nullptr) return nullptr;
  switch (static_cast<LangExprKind>(term->kind)) {
    case LANG_EXPR_CONST:
      return PatternExprConst(term->value);
    case LANG_EXPR_NULL:
      return PatternExprConst(0);
    case LANG_EXPR_VAR:
      return CompileVariable(term);
    case LANG_EXPR_INDEX: {
      PatternExpr *list = CompileExpr(term->index.list);
      return PatternExprIndex(list, CompileExpr(term->index.index));
    }
    case LANG_EXPR_BINOP:
      return CompileBinop(term);
    case LANG_EXPR_UNOP:
      // The parser's unary codes 0 and 2 map to pattern codes 0 and 1. Code 1 is logical negation,
      // which makes a proposition and is accepted by CompileProp instead.
      if (term->unop.op == 0) return PatternExprUnop(0, CompileExpr(term->unop.operand));
      if (term->unop.op == 2) return PatternExprUnop(1, CompileExpr(term->unop.operand));
      Hint("Invalid Unop Expr Case");
      return nullptr;
    case LANG_EXPR_FUNC:
      return CompileApplication(term);
    case LANG_EXPR_SIZEOF:
      return PatternExprSizeof(CompileStoreType(term->type));
    case LANG_EXPR_POINTER_OFFSET: {
      PatternExpr *p = CompileExpr(term->pointer_offset.pointer);
      PatternExpr *i = CompileExpr(term->pointer_offset.index);
      return PatternExprPointerOffset(p, i, CompileStoreType(term->pointer_offset.type));
    }
    case LANG_EXPR_STRING:
      return PatternExprString(xstrdup(term->text));
    // Memory cells are assertions and not values. CompileSinglePattern compiles them; inside an
    // expression they fall through to the hint below.
    case LANG_EXPR_DATA_AT:
    case LANG_EXPR_UNDEF_DATA_AT:
      break;
  }
  Hint("Unrecognized PatternExpr,ExprType = %d", term->kind);
  return nullptr;
}

// ---- field_addr and record names ---------------------------------------------

std::string RecordArgumentName(const lang_expr *arg) {
  // Returns the display name of a known record and the written name of an unknown one. The bare
  // word anonymous is returned unchanged, as a signal for CompileFieldAddr to search by field.
  const char *name = VarName(arg);
  if (name != nullptr && strcmp(name, "anonymous") != 0) {
    RecordInfo *record = findRecordForStrategy(name, g_env);
    return record != nullptr ? DisplayName(record) : std::string(name);
  }
  if (name != nullptr) {
    // "anonymous": the one record that has the field (see the caller).
    return "anonymous";
  }
  // anonymous(s.u) names a record through the path of fields that leads to it. The path must end
  // at a field, and the record reached must really be unnamed: a null name or one beginning with
  // '<' counts as unnamed, and a proper name is refused.
  if (arg != nullptr && arg->kind == LANG_EXPR_FUNC && StrEqual(VarName(arg->func.callee), "anonymous") &&
      arg->func.arg_count == 1) {
    const lang_expr *path = arg->func.args->expr;
    int32_t isField = 0;
    RecordInfo *record = resolveAnonymousRecordPath(path, g_env, &isField);
    char *text = anonymousRecordPathText(path);
    std::string pathText = text;
    free(text);
    if (!isField) FatalDslSyntaxError("anonymous(%s) must end at an owner field", pathText.c_str());
    if (record->name != nullptr && record->name[0] != '<') {
      FatalDslSyntaxError("anonymous(%s) resolves to a named record; use the record name directly",
                          pathText.c_str());
    }
    return DisplayName(record);
  }
  FatalDslSyntaxError("field_addr record argument must be a record name or anonymous(<record.field.path>)");
}

// Finds the owner by field name alone, so exactly one struct or union in the whole environment may
// have that field: none and more than one are both fatal. The search covers named records too.
std::string AnonymousOwner(const char *field) {
  if (g_env == nullptr) return "anonymous";
  RecordInfo *found = nullptr;
  int32_t count = 0;
  for (RecordInfo *r : AllRecords(g_env)) {
    for (FieldInfo *f = r->fields; f != nullptr; f = f->next) {
      if (StrEqual(f->name, field)) {
        if (found != r) ++count;
        found = r;
        // Leaving the field loop at the first hit makes a record count once, so count is the
        // number of records and not of matching fields.
        break;
      }
    }
  }
  if (count == 0) {
    FatalDslSyntaxError(
        "Cannot infer `anonymous` record for field `%s` in strategy parser; use a typedef or generated "
        "record name",
        field);
  }
  if (count > 1) {
    FatalDslSyntaxError(
        "Anonymous record field `%s` is ambiguous in strategy parser; use a typedef or generated record "
        "name",
        field);
  }
  return DisplayName(found);
}

PatternExpr *CompileFieldAddr(const lang_expr *term) {
  const lang_expr_list *args = term->func.args;
  if (term->func.arg_count != 3) {
    Hint("Invalid Function name Type.");
    return nullptr;
  }
  // The arguments are base, record and field, in that order. The count of three was checked above,
  // which makes this walk along the list valid. Only the base is compiled, so record and field
  // names are never registered as variables.
  const char *field = VarName(args->next->next->expr);
  if (field == nullptr) {
    Hint("Incorrect field name type for field_addr. Only Name expected.");
    return nullptr;
  }
  std::string record = RecordArgumentName(args->next->expr);
  // The second test separates the bare word anonymous from a record whose display name happens to
  // be that same text; only the bare word starts the search by field.
  if (record == "anonymous" && StrEqual(VarName(args->next->expr), "anonymous")) record = AnonymousOwner(field);
  PatternExpr *base = CompileExpr(args->expr);
  return PatternExprFieldAddr(base, xstrdup(record.c_str()), xstrdup(field));
}

// ---- Patterns ----------------------------------------------------------------

int32_t PropCompare(int32_t code) {
  // The result -1 also serves as a test: CompileSinglePattern uses it to tell relations, which can
  // stand as a pattern, from arithmetic and other operators, which cannot.
  switch (code) {
    case LANG_EQ: return PROP_EQ;
    case LANG_NEQ: return PROP_NEQ;
    case LANG_LE: return PROP_LE;
    case LANG_GE: return PROP_GE;
    case LANG_LT: return PROP_LT;
    case LANG_GT: return PROP_GT;
    default: return -1;
  }
}

StrategyLibPattern *CompileComparison(const lang_expr *term) {
  int32_t op = PropCompare(term->binop.op);
  if (op < 0) {
    if (term->binop.op == LANG_MAPSTO) {
      Hint("Invalid case -> for strategy BinOp in Get_Expr_BinOP");
    } else if (term->binop.op == LANG_ALT) {
      Hint("Invalid case || for strategy BinOp in Get_Expr_BinOP");
    } else {
      Hint("This Case Not Support for strategy BinOp in Get_Expr_BinOP");
    }
    return nullptr;
  }
  PatternExpr *left = CompileExpr(term->binop.left);
  PatternExpr *right = CompileExpr(term->binop.right);
  return newStrategyLibPropPattern(PatternPropCompare(op, left, right));
}

// Builds pure propositions only: comparisons, negations and predicate applications. Checks use it
// directly, and a negated pattern reaches it through CompileSinglePattern; a memory cell falls
// into the default case and is refused.
PatternProp *CompileProp(const lang_expr *term) {
  if (g_latch || term == nullptr) return nullptr;
  switch (term->kind) {
    case LANG_EXPR_BINOP: {
      int32_t op = PropCompare(term->binop.op);
      if (op < 0) {
        Hint("Invalid type for PatternProp(exprType:BinOp -%d)", term->binop.op);
        return nullptr;
      }
      PatternExpr *left = CompileExpr(term->binop.left);
      return PatternPropCompare(op, left, CompileExpr(term->binop.right));
    }
    case LANG_EXPR_UNOP:
      if (term->unop.op != 1) {
        Hint("Invalid type for PatternProp(exprType:UnOp -%d)", term->unop.op);
        return nullptr;
      }
      return PatternPropUnary(PROP_NOT, CompileProp(term->unop.operand));
    case LANG_EXPR_FUNC: {
      if (!FuncExprValidCheck(term)) {
        g_latch = true;
        return nullptr;
      }
      const lang_expr *head = term->func.callee;
      if (IsPatternHead(head)) {
        if (ClashesWithEnvName(head->var.name)) return nullptr;
        RegisterHead(head);
        return PatternPropVarPred(xstrdup(head->var.name), CompileExprList(term->func.args));
      }
      return PatternPropPred(xstrdup(head->var.name), ResolveTypes(term->func.types),
                             CompileExprList(term->func.args));
    }
    default:
      Hint("Invalid type:%d for PatternProp in getPatternProp", term->kind);
      return nullptr;
  }
}

// An application in a pattern line or an add action: pure or spatial by its head.
StrategyLibPattern *CompileAppPattern(const lang_expr *term) {
  if (!FuncExprValidCheck(term)) {
    g_latch = true;
    return nullptr;
  }
  const lang_expr *head = term->func.callee;
  const char *name = head->var.name;
  if (IsPatternHead(head)) {
    if (ClashesWithEnvName(name)) return nullptr;
    // Decided before RegisterHead, which may replace the recorded type with this occurrence's
    // annotation. A type from an earlier occurrence therefore settles the question when there is
    // one.
    bool spatial = PatternHeadIsSpatial(head);
    RegisterHead(head);
    PatternExprList *args = CompileExprList(term->func.args);
    if (spatial) return newStrategyLibSepPattern(PatternSepVarPred(xstrdup(name), args));
    return newStrategyLibPropPattern(PatternPropVarPred(xstrdup(name), args));
  }
  // For an environment symbol the result type of its signature chooses the kind of pattern: a
  // symbol yielding Prop is matched against the pure part, another against the spatial part.
  bool found = false;
  bool pure = HeadIsProp(name, &found);
  if (!found) {
    Hint("Cannot find function %s in the environment.", name);
    return nullptr;
  }
  PatternPolyTypeList *types = ResolveTypes(term->func.types);
  PatternExprList *args = CompileExprList(term->func.args);
  if (pure) return newStrategyLibPropPattern(PatternPropPred(xstrdup(name), types, args));
  return newStrategyLibSepPattern(PatternSepPred(xstrdup(name), types, args));
}

// Shared by pattern lines and add actions. Both accept the same forms; inAction affects only the
// wording of the hints.
StrategyLibPattern *CompileSinglePattern(const lang_expr *term, bool inAction) {
  if (g_latch || term == nullptr) return nullptr;
  switch (static_cast<LangExprKind>(term->kind)) {
    case LANG_EXPR_BINOP:
      if (PropCompare(term->binop.op) >= 0) return CompileComparison(term);
      if (inAction) {
        Hint("Invalid type for LibPattern(exprType:BinOp -%d)", term->binop.op);
      } else {
        Hint("Invalid LibPattern Type: single BinOp expression.");
      }
      return nullptr;
    case LANG_EXPR_UNOP:
      if (term->unop.op == 1) return newStrategyLibPropPattern(CompileProp(term));
      if (inAction) {
        Hint("Invalid type for LibPattern(exprType:UnOp -%d)", term->unop.op);
      } else {
        Hint("Invalid LibPattern Type: single unary expression.");
      }
      return nullptr;
    case LANG_EXPR_FUNC:
      return CompileAppPattern(term);
    case LANG_EXPR_DATA_AT:
    case LANG_EXPR_UNDEF_DATA_AT: {
      // Null comes back only after an error has been latched, so no second hint is added.
      PatternSep *sep = CompileMemory(term, term->kind == LANG_EXPR_DATA_AT);
      return sep != nullptr ? newStrategyLibSepPattern(sep) : nullptr;
    }
    case LANG_EXPR_CONST:
    case LANG_EXPR_VAR:
    case LANG_EXPR_INDEX:
    case LANG_EXPR_NULL:
    case LANG_EXPR_SIZEOF:
    case LANG_EXPR_POINTER_OFFSET:
    case LANG_EXPR_STRING:
      break;
  }
  if (inAction) {
    Hint("Invalid type for LibPattern(exprType: %d)", term->kind);
    return nullptr;
  }
  switch (term->kind) {
    case LANG_EXPR_CONST:
      Hint("Invalid LibPattern Type: single Const Value %llu.", static_cast<unsigned long long>(term->value));
      break;
    case LANG_EXPR_VAR:
      Hint("Invalid LibPattern Type: single Var %s.", term->var.name);
      break;
    case LANG_EXPR_INDEX:
      Hint("Invalid LibPattern Type: single Array Index.");
      break;
    case LANG_EXPR_NULL:
      Hint("Invalid LibPattern Type: single Token.");
      break;
    case LANG_EXPR_SIZEOF:
      Hint("Invalid LibPattern Type: single Sizeof.");
      break;
    case LANG_EXPR_POINTER_OFFSET:
      Hint("Invalid LibPattern Type: single pointer_offset.");
      break;
    default:
      Hint("Invalid LibPattern Type: UnSupport Type.");
      break;
  }
  return nullptr;
}

// Flattens nested alternatives into one list in written order: (a || b) || c and a || (b || c)
// both give a, b, c.
StrategyLibPatternList *CompileAlternatives(const lang_expr *term) {
  if (g_latch || term == nullptr) return nullptr;
  if (term->kind == LANG_EXPR_BINOP && term->binop.op == LANG_ALT) {
    StrategyLibPatternList *left = CompileAlternatives(term->binop.left);
    return StrategyLibPatternListConcat(left, CompileAlternatives(term->binop.right));
  }
  StrategyLibPattern *p = CompileSinglePattern(term, false);
  return p != nullptr ? StrategyLibPatternListCons(p, nullptr) : nullptr;
}

// Makes one group per pattern line, in written order. Side 1 is the source (left) and side 0 the
// target (right); p->at is the position by which the erase actions later name the matched atom.
StrategyLibPatternGroup *CompileGroups(const lang_pattern_list *patterns) {
  StrategyLibPatternGroup *first = nullptr;
  StrategyLibPatternGroup **tail = &first;
  for (; patterns != nullptr && !g_latch; patterns = patterns->next) {
    const lang_pattern *p = patterns->pattern;
    if (p->side != 0 && p->side != 1) {
      Hint("Unexpected unknown pattern type in cmd_pattern_to_LList.");
      break;
    }
    StrategyLibPatternList *alts = CompileAlternatives(p->expr);
    *tail = newStrategyLibPatternGroup(alts, nullptr, p->at, p->side == 1 ? 1 : 0);
    tail = &(*tail)->next;
  }
  return first;
}

// ---- Actions and checks -------------------------------------------------------

bool NameIs(const char *name, std::initializer_list<const char *> names) {
  for (const char *n : names) {
    if (StrEqual(name, n)) return true;
  }
  return false;
}

// Accepts several spellings for the erase and add actions. The prop and sep variants compile to
// the same action as the short name; for an add, the pattern itself decides whether the atom is
// pure or spatial.
StrategyLibAction *CompileAction(const lang_action *action) {
  if (g_latch) return nullptr;
  const char *name = action->name;
  const lang_expr *arg = action->arg;
  bool leftErase = NameIs(name, {"left_erase", "left_prop_erase", "left_sep_erase"});
  if (leftErase || NameIs(name, {"right_erase", "right_sep_erase", "right_prop_erase"})) {
    // An erase names a position and not an atom, so its argument must be a literal number.
    if (arg == nullptr || arg->kind != LANG_EXPR_CONST) {
      Hint("Incorrect Parameters Type for action:%s.", name);
      return nullptr;
    }
    return newStrategyLibEraseAction(leftErase ? STRATEGY_ACTION_LEFT_ERASE : STRATEGY_ACTION_RIGHT_ERASE,
                                     static_cast<int32_t>(arg->value));
  }
  bool leftAdd = NameIs(name, {"left_add", "left_prop_add", "left_sep_add"});
  if (leftAdd || NameIs(name, {"right_add", "right_prop_add", "right_sep_add"})) {
    StrategyLibPattern *p = CompileSinglePattern(arg, true);
    if (p == nullptr) return nullptr;
    return newStrategyLibAddAction(leftAdd ? STRATEGY_ACTION_LEFT_ADD : STRATEGY_ACTION_RIGHT_ADD, p);
  }
  bool leftExist = StrEqual(name, "left_exist_add");
  if (leftExist || StrEqual(name, "right_exist_add")) {
    // The new variable must be written as a plain name, without a pattern or exists marker.
    if (arg == nullptr || arg->kind != LANG_EXPR_VAR || arg->var.kind != LANG_NORMAL_VAR) {
      Hint("Incorrect Parameters Type for action:%s.", name);
      return nullptr;
    }
    if (ClashesWithEnvName(arg->var.name)) return nullptr;
    PatternPolyType *type = ResolveType(arg->var.type);
    // Register takes ownership of the type it is given, so varTypes receives a copy and the
    // declaration keeps the original. Entering the name here lets later actions use it unmarked,
    // which is why the order of the actions matters.
    Register(arg->var.name, PatternPolyTypeDeepCopy(type));
    return newStrategyLibExistAddAction(
        leftExist ? STRATEGY_ACTION_LEFT_EXIST_ADD : STRATEGY_ACTION_RIGHT_EXIST_ADD,
        PatternVarDeclNew(xstrdup(arg->var.name), type));
  }
  bool instantiate = StrEqual(name, "instantiate");
  if (instantiate || StrEqual(name, "substitute")) {
    // The argument has the form x -> e. The left side is kept as a name and is neither compiled
    // nor registered; only e goes through CompileExpr.
    if (arg == nullptr || arg->kind != LANG_EXPR_BINOP || arg->binop.op != LANG_MAPSTO ||
        VarName(arg->binop.left) == nullptr) {
      Hint("Incorrect Parameters Type for action:%s.", name);
      return nullptr;
    }
    PatternExpr *e = CompileExpr(arg->binop.right);
    if (e == nullptr) return nullptr;
    return newStrategyLibPairAction(instantiate ? STRATEGY_ACTION_INSTANTIATE : STRATEGY_ACTION_SUBSTITUTE,
                                    xstrdup(VarName(arg->binop.left)), e);
  }
  Hint("Invalid action type: %s", name);
  return nullptr;
}

StrategyLibCheck *CompileCheck(const lang_action *check) {
  if (g_latch) return nullptr;
  int32_t kind = StrEqual(check->name, "absense") ? STRATEGY_CHECK_ABSENSE
                 : StrEqual(check->name, "infer") ? STRATEGY_CHECK_INFER
                                                  : -1;
  if (kind < 0) {
    Hint("Invalid check type: %s", check->name);
    return nullptr;
  }
  // Both kinds of check take a pure proposition, so a spatial cell cannot be checked for.
  PatternProp *prop = CompileProp(check->arg);
  if (prop == nullptr) return nullptr;
  return newStrategyLibCheck(kind, prop);
}

bool TraceOn() { return TraceEnabled() && QuietOutput == 0; }

}  // namespace

// ---- Public operations ---------------------------------------------------------

RecordInfo *findRecordForStrategy(const char *name, SymbolEnv *env) {
  if (env == nullptr || name == nullptr) return nullptr;
  // For rules that are not builtin, a record tag wins over a typedef, and a typedef counts only if
  // it resolves to a struct or union. If neither fits, the scan below compares stored names and
  // display names.
  if (!g_builtin) {
    if (RecordInfo *tag = EnvLookupRecordTag(name, env)) return tag;
    if (TypeAliasInfo *alias = EnvLookupTypeAlias(name, env)) {
      CType *t = CTypeResolveAlias(alias->ctype);
      if (t != nullptr && (t->tag == CTYPE_STRUCT || t->tag == CTYPE_UNION) && t->record != nullptr) {
        return t->record;
      }
    }
  }
  // DisplayName reads g_env, which may be null or another environment when this is called from
  // outside a build. It is set for the scan and restored before returning.
  SymbolEnv *saved = g_env;
  g_env = env;
  RecordInfo *found = nullptr;
  for (RecordInfo *r : AllRecords(env)) {
    if (StrEqual(r->name, name) || DisplayName(r) == name) {
      found = r;
      break;
    }
  }
  g_env = saved;
  return found;
}

// Works from the outermost field inwards by recursion. For s.u.v it resolves s as a record, then
// takes the record type of its field u, then that of v. *isField ends as 1 for such a path and
// stays 0 for a bare record name; failures are fatal, so the result is not null.
RecordInfo *resolveAnonymousRecordPath(const lang_expr *path, SymbolEnv *env, int32_t *isField) {
  *isField = 0;
  char *text = anonymousRecordPathText(path);
  std::string pathText = text;
  free(text);
  if (path != nullptr && path->kind == LANG_EXPR_VAR) {
    RecordInfo *record = findRecordForStrategy(path->var.name, env);
    if (record == nullptr) {
      FatalDslSyntaxError("Cannot resolve record `%s` in anonymous record path", path->var.name);
    }
    return record;
  }
  if (path == nullptr || path->kind != LANG_EXPR_BINOP || path->binop.op != LANG_PROJ) {
    FatalDslSyntaxError("Invalid anonymous record path `%s`", pathText.c_str());
  }
  const char *field = VarName(path->binop.right);
  if (field == nullptr) FatalDslSyntaxError("Invalid field name in anonymous record path `%s`", pathText.c_str());
  // The inner call's flag says nothing about the whole path, so it goes to a throwaway variable.
  int32_t ignored = 0;
  RecordInfo *owner = resolveAnonymousRecordPath(path->binop.left, env, &ignored);
  for (FieldInfo *f = owner->fields; f != nullptr; f = f->next) {
    if (!StrEqual(f->name, field)) continue;
    // Typedefs are followed first, so a field declared through an alias of a struct or union is
    // accepted as well.
    CType *t = CTypeResolveAlias(f->ctype);
    if (t == nullptr || (t->tag != CTYPE_STRUCT && t->tag != CTYPE_UNION) || t->record == nullptr) {
      FatalDslSyntaxError("Field `%s` in anonymous record path `%s` is not a struct/union field", field,
                          pathText.c_str());
    }
    *isField = 1;
    return t->record;
  }
  FatalDslSyntaxError("Field `%s` not found in record `%s` while resolving anonymous record path `%s`",
                      field, owner->name != nullptr ? owner->name : "", pathText.c_str());
}

// Rebuilds the dotted text for messages, such as s.u.v. It accepts malformed paths and puts a
// placeholder where the shape is wrong, so it can be called before the path has been checked. The
// caller frees the result.
char *anonymousRecordPathText(const lang_expr *path) {
  if (path != nullptr && path->kind == LANG_EXPR_VAR) return xstrdup(path->var.name);
  if (path != nullptr && path->kind == LANG_EXPR_BINOP && path->binop.op == LANG_PROJ &&
      VarName(path->binop.right) != nullptr) {
    char *left = anonymousRecordPathText(path->binop.left);
    char *text = xformat("%s.%s", left, path->binop.right->var.name);
    free(left);
    return text;
  }
  return xstrdup("<invalid path>");
}

StrategyLibRule *buildStrategyLibRule(const lang_cmd *cmd, const char *fileName, int32_t level,
                                      SymbolEnv *env) {
  // Compiles patterns, then checks, then actions. The order is needed because names enter varTypes
  // as they are met: checks and actions may use unmarked the variables that the patterns
  // introduced.
  if (g_latch) return nullptr;
  g_env = env;
  g_vars = charMappingNew(1);
  g_env_names.clear();
  // A second handle on the map, needed because g_vars is cleared before the map is passed to the
  // finished rule.
  charMapping *vars = g_vars;
  // Partial results are kept until the stage check, so that a fatal error
  // leaves nothing unreachable behind.
  StrategyLibPatternGroup *groups = CompileGroups(cmd->patterns);
  if (g_latch) {
    FatalStrategyError("Error occur in patten list (left and right), file:%s, rule:%d.", fileName,
                       static_cast<int32_t>(cmd->id));
  }
  StrategyLibCheckList *checks = nullptr;
  StrategyLibCheckList **ctail = &checks;
  for (const lang_action_list *c = cmd->checks; c != nullptr && !g_latch; c = c->next) {
    StrategyLibCheck *check = CompileCheck(c->action);
    if (check == nullptr) break;
    *ctail = StrategyLibCheckListCons(check, nullptr);
    ctail = &(*ctail)->next;
  }
  if (g_latch) FatalStrategyError("Error occur in check.");
  StrategyLibActionList *actions = nullptr;
  StrategyLibActionList **atail = &actions;
  for (const lang_action_list *a = cmd->actions; a != nullptr && !g_latch; a = a->next) {
    StrategyLibAction *action = CompileAction(a->action);
    if (action == nullptr) break;
    *atail = StrategyLibActionListCons(action, nullptr);
    atail = &(*atail)->next;
  }
  if (g_latch) FatalStrategyError("Error occur in action list.");
  // From here the rule owns the map through vars. Clearing the global first keeps a later
  // RuleCompileReset from freeing a map that a live rule still uses.
  g_vars = nullptr;
  g_env_names.clear();
  StrategyLibRule *rule = newStrategyLibRule(static_cast<int32_t>(cmd->id), level, xstrdup(fileName),
                                             groups, actions, checks, vars);
  // Type inference runs last, when varTypes holds the entries from all three stages.
  return inferStrategyRuleTypes(rule, env);
}

void addParsedStrategyRule(const lang_cmd *cmd, const char *fileName, SymbolEnv *env,
                           int32_t builtin, const char *messageFile,
                           const RecordInfo *recordOrigin) {
  if (TraceOn()) printf("Start to parse rule %d in file %s\n", static_cast<int32_t>(cmd->id), fileName);
  // The command is compiled afresh for each priority, since a rule carries a single level and is
  // added to a single scope. Two priorities give two independent rules; a command without
  // priorities adds none.
  for (const lang_priority_list *p = cmd->priorities; p != nullptr; p = p->next) {
    const lang_priority *prio = p->priority;
    if (prio == nullptr || prio->scope == nullptr) {
      FatalStrategyError("Empty priority in rule %d", static_cast<int32_t>(cmd->id));
    }
    // Levels from 20 upwards are reserved for builtin rules: 19 is accepted from any rule, 20 only
    // from a builtin one.
    if (!builtin && prio->level >= 20) {
      FatalStrategyError("Priority value too large:%d in scope %s for rule %d.", prio->level, prio->scope,
                         static_cast<int32_t>(cmd->id));
    }
    // The flag covers the build alone and is then put back, so record lookups made outside it are
    // not affected by this rule.
    int32_t saved = g_builtin;
    g_builtin = builtin;
    StrategyLibRule *rule = buildStrategyLibRule(cmd, fileName, prio->level, env);
    g_builtin = saved;
    if (rule == nullptr || g_latch) FatalStrategyError("Fail to generate rule %d.", static_cast<int32_t>(cmd->id));
    rule->recordOrigin = recordOrigin;
    // Validation comes before the rule is added to its scope and after recordOrigin is set, so the
    // validator sees the complete rule.
    validateStrategyRule(rule, messageFile, cmd->first_line, cmd->first_column);
    addStrategyLibRule(getStrategyLibScope(prio->scope, 0), rule);
  }
}

// Returns the compiler to its initial state after an aborted build, whose latch would otherwise
// make the next buildStrategyLibRule return null at once. After a completed build g_vars is
// already null, so no rule loses its map.
void RuleCompileReset() {
  g_latch = false;
  g_builtin = 0;
  charMappingFree(g_vars);
  g_vars = nullptr;
  g_env = nullptr;
  g_env_names.clear();
}
