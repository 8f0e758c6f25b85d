/*
 * Turns propositions, expressions and types of the assertion language into the terms and atoms
 * that the SMT stages work on. PropTransSmtProp walks the connectives down to comparisons and
 * predicates, whose operands go through TransTerm; type arguments become ordinary term arguments.
 * What has no arithmetic or floating-point form becomes an application of a name, so
 * SmtProgramName keeps program symbols apart from the names the solver uses itself. Quantified
 * propositions are replaced by numbered names held in a SmtQuantRegistry, which must be
 * initialised first and shared by propositions that are to be compared. A null result means the
 * proposition has no translation, and the connectives pass it upwards.
 */
#include "smt/prop_translate.h"

#include <cstdlib>
#include <cstring>

#include "assertions/binder.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/nameless.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "assertions/type_infer.h"
#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "compiler/logic_type.h"
#include "compiler/real_lit.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

// These names fall under the reserved prefix orvo$, so a program symbol spelled the same is
// renamed and cannot be mistaken for them.
const char *const kSmtFltMinName = "orvo$FLT_MIN";
const char *const kSmtDblMinName = "orvo$DBL_MIN";
const char *const kSmtFpOtherLe = "orvo$fp_le";
const char *const kSmtFpOtherGe = "orvo$fp_ge";
const char *const kSmtFpOtherLt = "orvo$fp_lt";
const char *const kSmtFpOtherGt = "orvo$fp_gt";
const char *const kSmtFpOtherEq = "orvo$fp_eq";
const char *const kSmtProgramNamePrefix = "prog$";

namespace {

// The number the next registry will take. It is global state, so the generated quantifier names
// depend on how many registries were initialised before.
uint64_t g_namespace_next = 0;

// Prelude ids (fixed by the prelude).
constexpr int32_t kIdFltMax = 22;
constexpr int32_t kIdFltMin = 23;
constexpr int32_t kIdDblMax = 24;
constexpr int32_t kIdDblMin = 25;
// Ids 29 to 31 are the three roundings; the offset from 29 is the format index that RealToFloat
// expects.
constexpr int32_t kIdFp32Round = 29;
constexpr int32_t kIdFp128Round = 31;
constexpr int32_t kIdFp32Finite = 35;
constexpr int32_t kIdFp64Finite = 36;
// Ids 38 to 41 are binary operators translated by their offset, so their order must match the
// solver operators that start at SMT_FP32_ADD. Ids 43 to 46 pair with SMT_FP64_ADD in the same
// way.
constexpr int32_t kIdFp32Add = 38;
constexpr int32_t kIdFp32Neg = 42;
constexpr int32_t kIdFp64Add = 43;
constexpr int32_t kIdFp64Neg = 47;
// Ids 53 to 58 are the fp32 comparisons and 59 to 64 the fp64 ones, six of each in the same order.
constexpr int32_t kIdFp32Lt = 53;
constexpr int32_t kIdFp64Ne = 64;
// The last id the prelude fixes; its symbols keep their names.
constexpr int32_t kIdPreludeLastFixed = 117;

constexpr int32_t kAtypeZ = 1;
constexpr int32_t kAtypeList = 4;
// The floating types have ids 10, 11 and 12, so the id minus 10 gives the format index 0, 1 or 2.
constexpr int32_t kAtypeFp32 = 10;
constexpr int32_t kAtypeFp128 = 12;

// ---- Names ------------------------------------------------------------------

bool DigitsFrom(const char *s, size_t start) {
  // Accepts an optional minus sign followed by one or more digits up to the end of the string.
  // From index 2, "x_12" and "x_-3" match, while "x_" and "x_1a" do not.
  size_t i = start;
  if (s[i] == '-') i++;
  if (s[i] == '\0') return false;
  for (; s[i] != '\0'; i++) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

bool StartsWith(const char *s, const char *prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

// Names the solver reserves, interprets or generates.
bool SmtNameReserved(const char *name) {
  // Whole names with a meaning of their own in the solver's terms. A new fixed name produced by
  // this translation belongs here or under a reserved prefix; otherwise a program symbol with that
  // spelling would become the same term.
  static const char *const kExact[] = {
      "IS_NULL",      "True",          "False",         "true",          "UF",
      "LINDEX",       "Vfield_address", "Onint",        "Onot",          "Odiv",
      "Omod",         "Oand",          "Oor",           "Oxor",          "Oshl",
      "Oshr",         "real2float32",  "real2float64",  "real2float128", "fp128_le",
      "fp128_ge",     "fp128_lt",      "fp128_gt",      "vTime_cost",    "vString",
      "arrow_type",   "SMT_INT8_MAX",  "SMT_INT16_MAX", "SMT_INT32_MAX", "SMT_INT64_MAX",
      "FLOAT32_MAX",  "FLOAT32_MIN",   "FLOAT64_MAX",   "FLOAT64_MIN",   "inf",
      "nan",          "Z_to_fp32",     "Z_to_fp64",     "fp32_to_fp64",
  };
  for (const char *r : kExact) {
    if (strcmp(name, r) == 0) return true;
  }
  // These prefixes cover the numbered names generated here for bound variables and quantified
  // propositions, and the orvo$ constants above.
  static const char *const kPrefixes[] = {"$orvo.bound.", "ORVO$QUANT$", "orvo$"};
  for (const char *p : kPrefixes) {
    if (StartsWith(name, p)) return true;
  }
  if (StartsWith(name, "v_a") && DigitsFrom(name, 3)) return true;
  if (StartsWith(name, "f_e") && DigitsFrom(name, 3)) return true;
  // x_ followed by an id is what the translation generates for local variables and for constants
  // without arguments, so a program symbol really called x_12 has to be renamed.
  if (StartsWith(name, "x_") && DigitsFrom(name, 2)) return true;
  return false;
}

// Symbols up to id 117 keep their spelling even when it is reserved, so that they reach the solver
// under the name it interprets. The caller frees the result.
char *SymbolName(const LogicVar *var) {
  if (var->id <= kIdPreludeLastFixed) return xstrdup(var->name);
  return SmtProgramName(var->name);
}

// ---- Term helpers -----------------------------------------------------------

SmtTerm *Var(const char *name) { return SmtTermVar(name); }

// Takes over a heap-allocated name and frees it once the variable is made, so the term must hold
// its own copy.
SmtTerm *VarOwned(char *name) {
  SmtTerm *t = SmtTermVar(name);
  free(name);
  return t;
}

SmtTerm *Lia(int32_t op, SmtTerm *l, SmtTerm *r) { return SmtTermBin(SMT_LiaBTerm, op, l, r); }

SmtTerm *App1(const char *name, SmtTerm *a) { return SmtTermApp(SmtUFAppNew(name, 1, a)); }
SmtTerm *App2(const char *name, SmtTerm *a, SmtTerm *b) {
  return SmtTermApp(SmtUFAppNew(name, 2, a, b));
}

SmtTerm *Unary(int32_t kind, int32_t op, SmtTerm *operand) {
  return SmtTermNew(kind, op, 0, nullptr, nullptr, operand, nullptr);
}

// limit + k or limit - k, k >= 0.
SmtTerm *Around(SmtTerm *limit, bool plus, uint64_t k) {
  return Lia(plus ? SMT_ADD : SMT_MINUS, limit, SmtTermConst(k));
}

SmtTerm *Twice(const char *limit) { return Lia(SMT_MULT, Var(limit), SmtTermConst(2)); }

// Writes a constant close to an integer type limit relative to that limit's symbol, which lets the
// arithmetic stages treat the limits symbolically. 2147483648 becomes SMT_INT32_MAX + 1, 65535
// becomes 2 * SMT_INT16_MAX + 1, and 5 stays 5.
SmtTerm *IntConstTerm(uint64_t v) {
  struct Window {
    uint64_t limit;
    const char *name;
    bool twice;
  };
  // Only the exact value is replaced; 126 and 128 stay plain numbers.
  if (v == 127) return Var("SMT_INT8_MAX");
  // The top of the unsigned range is handled apart: 2^64 - 2 is twice SMT_INT64_MAX and just one
  // value lies above it. Below it, 18446744073709551612 becomes 2 * SMT_INT64_MAX - 2.
  if (v == 18446744073709551614ull) return Twice("SMT_INT64_MAX");
  if (v == 18446744073709551615ull) return Around(Twice("SMT_INT64_MAX"), true, 1);
  if (v >= 18446744073709551515ull && v <= 18446744073709551613ull) {
    return Around(Twice("SMT_INT64_MAX"), false, 18446744073709551614ull - v);
  }
  // The windows reach 100 to each side and do not overlap, so the order of the entries does not
  // matter.
  static const Window kWindows[] = {
      {32767, "SMT_INT16_MAX", false},
      {2147483647, "SMT_INT32_MAX", false},
      {9223372036854775807ull, "SMT_INT64_MAX", false},
      {65534, "SMT_INT16_MAX", true},
      {4294967294ull, "SMT_INT32_MAX", true},
  };
  for (const Window &w : kWindows) {
    // Comparing before subtracting keeps the unsigned difference from wrapping. An exact hit gives
    // an offset of zero, so 32767 is written SMT_INT16_MAX + 0.
    if (v >= w.limit && v - w.limit <= 100) {
      return Around(w.twice ? Twice(w.name) : Var(w.name), true, v - w.limit);
    }
    if (v < w.limit && w.limit - v <= 100) {
      return Around(w.twice ? Twice(w.name) : Var(w.name), false, w.limit - v);
    }
  }
  return SmtTermConst(v);
}

// 2 * 2147483647 + 1 = 4294967295 for 32 bits. A width other than 64 is treated as 32.
SmtTerm *UnsignedMaxTerm(int32_t width) {
  return Around(Twice(width == 64 ? "SMT_INT64_MAX" : "SMT_INT32_MAX"), true, 1);
}

// (-M) - 1
SmtTerm *SignedMinTerm(const char *limit) {
  // With SMT_INT32_MAX this is -2147483647 - 1 = -2147483648.
  return Around(Unary(SMT_LiaUTerm, SMT_NEG, Var(limit)), false, 1);
}

// Formats 0, 1 and 2 pick the names in order; an index out of range falls back to the 128-bit one.
SmtTerm *RealToFloat(int32_t format, SmtTerm *t) {
  static const char *const kNames[] = {"real2float32", "real2float64", "real2float128"};
  return App1(kNames[format < 0 || format > 2 ? 2 : format], t);
}

// The atype id of a constant type, else -1.
int32_t AtypeConstIdOf(const Atype *type) {
  type = AtypeFollow(type);
  if (type == nullptr || type->tag != ATYPE_CONST || type->cn.decl == nullptr) return -1;
  return type->cn.decl->id;
}

// The type's constant id is not known yet.
constexpr int32_t kTypeIdUnknown = INT32_MIN;

// The atype id of e's inferred type when it is a constant, else -1.
int32_t TypeIdOf(const ExprVal *e, SymbolEnv *env, const LexicalScope *scope) {
  // The inferred type belongs to this function, so the id is read out before the type is released.
  Atype *type = ExprValInferType(e, env, scope);
  int32_t id = AtypeConstIdOf(type);
  AtypeRelease(type);
  return id;
}

// ExprValTransSmtTerm with e's type id when already known (kTypeIdUnknown
// otherwise). An operator's operands have its type id, so the id found once
// at the top of an arithmetic chain serves the whole chain: inferring it
// again at every level made a chain of n operations cost n^2.
SmtTerm *TransTerm(const ExprVal *e, SymbolEnv *env, const LexicalScope *scope, int32_t type_id);

// Whether list infers the type list Z.
bool IsZList(const ExprVal *list, SymbolEnv *env, const LexicalScope *scope) {
  Atype *type = ExprValInferType(list, env, scope);
  const Atype *t = AtypeFollow(type);
  // True for the list constructor applied to Z. Both parts are compared by id, and a part that is
  // not a constant gives -1, which matches neither.
  bool yes = t != nullptr && t->tag == ATYPE_APP && AtypeConstIdOf(t->app.function) == kAtypeList &&
             AtypeConstIdOf(t->app.argument) == kAtypeZ;
  AtypeRelease(type);
  return yes;
}

// n counts from 0; an index past the end or a missing list gives null.
const ExprVal *ArgAt(const ExprVal *app, int32_t n) {
  const ExprValListNode *node = app->app.args != nullptr ? app->app.args->head : nullptr;
  for (; node != nullptr && n > 0; n--) node = node->next;
  return node != nullptr ? node->value : nullptr;
}

int32_t ArgCount(const ExprVal *app) { return ExprValListLength(app->app.args); }

bool HasTypeArgs(const PolyTypeList *types) { return !PolyTypeListIsEmpty(types); }

SmtTermList *AppendTypeArgs(SmtTermList *list, const PolyTypeList *types, SymbolEnv *env) {
  if (types == nullptr) return list;
  for (const PolyTypeListNode *n = types->head; n != nullptr; n = n->next) {
    list = SmtListAppend(list, PolyTypeTransSmtTerm(n->type, env));
  }
  return list;
}

SmtTermList *AppendArgs(SmtTermList *list, const ExprValList *args, SymbolEnv *env,
                        const LexicalScope *scope) {
  if (args == nullptr) return list;
  for (const ExprValListNode *n = args->head; n != nullptr; n = n->next) {
    list = SmtListAppend(list, ExprValTransSmtTerm(n->value, env, scope));
  }
  return list;
}

// Type arguments come before value arguments, so f with type argument A and values x, y becomes
// f(A, x, y). Two instances of a polymorphic symbol at different types are therefore different
// terms.
SmtTerm *NamedApp(const char *name, const PolyTypeList *types, const ExprValList *args,
                  SymbolEnv *env, const LexicalScope *scope) {
  SmtTermList *list = AppendTypeArgs(nullptr, types, env);
  list = AppendArgs(list, args, env, scope);
  return SmtTermApp(SmtUFAppFromList(name, list));
}

// A bound reference is local even without a scope; a free one is local only if the scope declares
// its id.
bool IsLocalRef(LogicVarRef ref, const LexicalScope *scope) {
  if (ref.kind == LOGIC_REF_BOUND) return true;
  return scope != nullptr && LexicalScopeFindDecl(scope, static_cast<int32_t>(ref.value)) != nullptr;
}

// A local without type or value arguments becomes a plain variable, otherwise an application under
// the same generated name. The name comes from the index or id and not from the source spelling,
// so locals with equal spellings stay apart.
SmtTerm *LocalAppTransSmtTerm(LogicVarRef ref, const PolyTypeList *types, const ExprValList *args,
                              SymbolEnv *env, const LexicalScope *scope) {
  char *name;
  if (ref.kind == LOGIC_REF_BOUND) {
    LexicalScopeBoundTerm(scope, ref.value);  // stops when the scope does not bind it
    name = xformat("$orvo.bound.%zu", static_cast<size_t>(ref.value));
  } else {
    name = xformat("x_%d", static_cast<int32_t>(ref.value));
  }
  if (!HasTypeArgs(types) && ExprValListIsEmpty(args)) return VarOwned(name);
  SmtTerm *t = NamedApp(name, types, args, env, scope);
  free(name);
  return t;
}

// -1 lies outside the prelude ranges tested by the callers, so a reference that is not free
// matches none of them.
int32_t FreeId(LogicVarRef ref) {
  return ref.kind == LOGIC_REF_FREE ? static_cast<int32_t>(ref.value) : -1;
}

// The tests go from special to general: locals, prelude ids with a solver operator, Znth on
// integer lists, named limits, and last a generic application. Locals must come first, because a
// local id is not to be read as a prelude id.
SmtTerm *AppTransSmtTerm(const ExprVal *e, SymbolEnv *env, const LexicalScope *scope) {
  LogicVarRef ref = e->app.ref;
  if (IsLocalRef(ref, scope)) {
    return LocalAppTransSmtTerm(ref, e->app.type_args, e->app.args, env, scope);
  }
  int32_t id = FreeId(ref);
  int32_t argc = ArgCount(e);
  bool typed = HasTypeArgs(e->app.type_args);
  if (id >= kIdFp32Round && id <= kIdFp128Round) {
    if (argc != 1 || typed) FatalSymexecError("Floating-point round expects exactly one term argument");
    // Id 30 gives format 1, which is real2float64.
    return RealToFloat(id - kIdFp32Round, ExprValTransSmtTerm(ArgAt(e, 0), env, scope));
  }
  if ((id >= kIdFp32Add && id < kIdFp32Neg) || (id >= kIdFp64Add && id < kIdFp64Neg)) {
    if (argc != 2 || typed) FatalSymexecError("Floating-point binary op expects exactly two term arguments");
    bool f32 = id < kIdFp32Neg;
    // Id 39 is offset 1 from kIdFp32Add and so becomes SMT_FP32_ADD + 1.
    int32_t op = f32 ? SMT_FP32_ADD + (id - kIdFp32Add) : SMT_FP64_ADD + (id - kIdFp64Add);
    // Translated in its own statement, since C++ leaves open the order in which call arguments are
    // evaluated.
    SmtTerm *l = ExprValTransSmtTerm(ArgAt(e, 0), env, scope);
    return SmtTermBin(f32 ? SMT_Fp32Term : SMT_Fp64Term, op, l,
                      ExprValTransSmtTerm(ArgAt(e, 1), env, scope));
  }
  if (id == kIdFp32Neg || id == kIdFp64Neg) {
    if (argc != 1 || typed) FatalSymexecError("Floating-point unary op expects exactly one term argument");
    bool f32 = id == kIdFp32Neg;
    return Unary(f32 ? SMT_Fp32Term : SMT_Fp64Term, f32 ? SMT_FP32_NEG : SMT_FP64_NEG,
                 ExprValTransSmtTerm(ArgAt(e, 0), env, scope));
  }
  switch (id) {
    case kIdFltMax: return Var("FLOAT32_MAX");
    case kIdDblMax: return Var("FLOAT64_MAX");
    // Whether the logic's FLT_MIN is C's smallest positive normal is not
    // settled; the stages must not read it as -FLT_MAX.
    case kIdFltMin: return Var(kSmtFltMinName);
    case kIdDblMin: return Var(kSmtDblMinName);
    default: break;
  }
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->name == nullptr) {
    FatalSymexecError("Unknown logic variable id in SMT term translation: %d", id);
  }
  const ExprVal *list = nullptr;
  const ExprVal *index = nullptr;
  // Gives the same LINDEX(list, index) term as an EXPR_VAL_INDEX expression, so the solver sees
  // both spellings as one. Znth takes the index first; the order is switched here.
  if (ExprValZnthParts(e, env, scope, &list, &index) == 1) {
    SmtTerm *l = ExprValTransSmtTerm(list, env, scope);
    return App2("LINDEX", l, ExprValTransSmtTerm(index, env, scope));
  }
  // Named limits are written with the symbols IntConstTerm uses, so INT_MAX and a literal near it
  // refer to the same SMT_INT32_MAX.
  if (argc == 0 && !typed) {
    if (LogicVarIsBuiltinNamed(var, env, "INT_MAX")) return Var("SMT_INT32_MAX");
    if (LogicVarIsBuiltinNamed(var, env, "INT_MIN")) return SignedMinTerm("SMT_INT32_MAX");
    if (LogicVarIsBuiltinNamed(var, env, "INT64_MAX")) return Var("SMT_INT64_MAX");
    if (LogicVarIsBuiltinNamed(var, env, "INT64_MIN")) return SignedMinTerm("SMT_INT64_MAX");
    if (LogicVarIsBuiltinNamed(var, env, "UINT_MAX")) return UnsignedMaxTerm(32);
    if (LogicVarIsBuiltinNamed(var, env, "UINT64_MAX")) return UnsignedMaxTerm(64);
    // These depend on the target: twice SMT_INT64_MAX plus 1 when ParasArch is 64, otherwise the
    // 32-bit value.
    if (LogicVarIsBuiltinNamed(var, env, "SIZE_MAX") || LogicVarIsBuiltinNamed(var, env, "PTR_MAX") ||
        LogicVarIsBuiltinNamed(var, env, "ADDR_MAX")) {
      return UnsignedMaxTerm(ParasArch == 64 ? 64 : 32);
    }
    // Other constants without arguments are named by id, in the same form as local variables.
    return VarOwned(xformat("x_%d", id));
  }
  char *name = SymbolName(var);
  SmtTerm *t = NamedApp(name, e->app.type_args, e->app.args, env, scope);
  free(name);
  return t;
}

// Whether a type id is fp32 or fp64, with the format (0 or 1).
bool IdIsFp(int32_t id, int32_t *format) {
  // Covers ids 10 and 11 only; fp128 with id 12 answers false. *format is written only on success.
  if (id < kAtypeFp32 || id > kAtypeFp32 + 1) return false;
  *format = id - kAtypeFp32;
  return true;
}

// ---- Quantified propositions --------------------------------------------------

struct Abstraction {
  SymbolEnv *env;
  const LexicalScope *scope;
  // terms[i] is the translated form of the i-th term lifted out, and the i-th entry of types is
  // its type. Both grow together and must stay in step.
  SmtTerm **terms;
  uint32_t count;
  uint32_t capacity;
  PolyTypeList *types;
};

void AbstractionPush(Abstraction *a, SmtTerm *t) {
  if (a->count == a->capacity) {
    a->capacity = a->capacity == 0 ? 4 : a->capacity * 2;
    a->terms = static_cast<SmtTerm **>(xrealloc(a->terms, sizeof(SmtTerm *) * a->capacity));
  }
  a->terms[a->count++] = t;
}

// Replaces each largest subterm without loose bound variables by a placeholder and collects its
// translation. In "for all i, i < n + 1" the term n + 1 becomes placeholder -1, so the same
// formula over m + 1 has the same body and differs only in the argument. Consumes e, so the caller
// must store the returned pointer.
ExprVal *ExprValAbstractClosedTerms(ExprVal *e, Abstraction *a) {
  if (e == nullptr) return nullptr;
  if (ExprValIsLocallyClosed(e)) {
    Atype *type = ExprValInferType(e, a->env, a->scope);
    PolyTypeListAppend(AnnotTypeToPolyType(type), a->types);
    AtypeRelease(type);
    AbstractionPush(a, ExprValTransSmtTerm(e, a->env, a->scope));
    ExprValFree(e);
    // The push has already raised count, so the placeholders are numbered -1, -2 and so on in the
    // order found.
    return ExprValNewVar(-static_cast<int32_t>(a->count));
  }
  ExprValChildWalk walk =
      ExprValVisitChildren(e, [&](ExprVal *&child) { child = ExprValAbstractClosedTerms(child, a); });
  // The walk result marks an application, and its arguments are replaced here node by node.
  if (walk == EXPR_VAL_WALK_APP && e->app.args != nullptr) {
    for (ExprValListNode *n = e->app.args->head; n != nullptr; n = n->next) {
      n->value = ExprValAbstractClosedTerms(n->value, a);
    }
  }
  return e;
}

// Rewrites p in place, so it is to be called on a copy. Operands are visited left to right; this
// order fixes the placeholder numbers and must stay the same for equal propositions to match in
// the registry.
void PropAbstractClosedTerms(Prop *p, Abstraction *a) {
  if (p == nullptr) return;
  switch (static_cast<PropKind>(p->tag)) {
    case PROP_KIND_TRUE:
    case PROP_KIND_FALSE:
      return;
    case PROP_KIND_UNARY:
      PropAbstractClosedTerms(p->unary.operand, a);
      return;
    case PROP_KIND_BINARY:
      PropAbstractClosedTerms(p->binary.left, a);
      PropAbstractClosedTerms(p->binary.right, a);
      return;
    case PROP_KIND_PTR:
      p->ptr.term = ExprValAbstractClosedTerms(p->ptr.term, a);
      return;
    case PROP_KIND_COMPARE:
      p->compare.left = ExprValAbstractClosedTerms(p->compare.left, a);
      p->compare.right = ExprValAbstractClosedTerms(p->compare.right, a);
      return;
    // The body is searched for closed terms while the quantifier itself stays; a term that uses
    // its bound variable is not closed and is kept, with its parts searched in turn.
    case PROP_KIND_QUANT:
      PropAbstractClosedTerms(p->quant.body, a);
      return;
    case PROP_KIND_PRED:
      if (p->pred.args != nullptr) {
        for (ExprValListNode *n = p->pred.args->head; n != nullptr; n = n->next) {
          n->value = ExprValAbstractClosedTerms(n->value, a);
        }
      }
      return;
  }
  FatalInternalError("PropAbstractClosedTerms: unknown Prop tag %u", p->tag);
}

// Makes an atom from a truth-valued term by equating it with the variable true, so the equality
// reasoning can handle it.
SmtProp *EqTrueVar(SmtTerm *t) { return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, t, Var("true")); }

// Gives the atom NAME(arguments) = true, where NAME stands for the quantified shape and the
// arguments are the closed terms lifted out. Two propositions of one shape get the same name, so
// equal arguments make the atoms equal by congruence.
SmtProp *QuantTransSmtProp(const Prop *p, SymbolEnv *env, const LexicalScope *scope,
                           SmtQuantRegistry *registry) {
  Abstraction a{env, scope, nullptr, 0, 0, PolyTypeListNew()};
  // The abstraction overwrites subterms, so it works on a copy and p stays intact.
  Prop *copy = PropDeepCopy(p);
  PropAbstractClosedTerms(copy, &a);
  // The length means "not found" and is also the index a newly pushed entry will get, so found is
  // right for the name in both cases.
  size_t found = vec_length(&registry->entries);
  for (size_t i = 0; i < vec_length(&registry->entries); i++) {
    auto *entry = static_cast<SmtQuantEntry *>(vec_at(&registry->entries, i));
    // The types are compared too, because placeholders with the same number may stand for terms of
    // different types.
    if (PolyTypeListEqual(entry->types, a.types) && PropositionCheckEqual(entry->prop, copy)) {
      found = i;
      break;
    }
  }
  // For a known shape the copy and its types are released; for a new one the registry takes
  // ownership and frees them in SmtQuantRegistryFree.
  if (found < vec_length(&registry->entries)) {
    PropFree(copy);
    PolyTypeListFree(a.types);
  } else {
    SmtQuantEntry entry{copy, a.types};
    vec_push(&registry->entries, &entry);
  }
  // Namespace 3 and entry 0 give ORVO$QUANT$3$0. The namespace keeps entries with the same index
  // in different registries apart.
  char *name = xformat("ORVO$QUANT$%llu$%zu", static_cast<unsigned long long>(registry->ns), found);
  // Built by hand because the arguments are already an array; the application takes over both the
  // name and a.terms.
  SmtUFApp *uf = static_cast<SmtUFApp *>(xmalloc(sizeof(SmtUFApp)));
  uf->name = name;
  uf->count = static_cast<int32_t>(a.count);
  uf->args = a.terms;
  if (a.count == 0) {
    free(a.terms);
    uf->args = nullptr;
  }
  return EqTrueVar(SmtTermApp(uf));
}

// ---- Comparisons and predicates ------------------------------------------------

SmtProp *CompareTransSmtProp(const Prop *p, SymbolEnv *env, const LexicalScope *scope) {
  int32_t op = p->compare.op;
  // Other operators have no translation and give null. The value also indexes the operator tables
  // below, so the order operators must be 0 to 3 in the order LE, GE, LT, GT.
  if (op < PROP_LE || op > PROP_NEQ) return nullptr;
  // Both sides are simplified into separate expressions that are released after translation; p is
  // not changed.
  ExprVal *ls = ExprValSimplify(p->compare.left, env);
  ExprVal *rs = ExprValSimplify(p->compare.right, env);
  int32_t fl = -1, fr = -1;
  // The type id found here is passed on to TransTerm, which saves inferring it a second time. A
  // null side keeps the unknown id and is translated as 0.
  int32_t lid = ls != nullptr ? TypeIdOf(ls, env, scope) : kTypeIdUnknown;
  int32_t rid = rs != nullptr ? TypeIdOf(rs, env, scope) : kTypeIdUnknown;
  bool lf = ls != nullptr && lid >= kAtypeFp32 && lid <= kAtypeFp128;
  bool rf = rs != nullptr && rid >= kAtypeFp32 && rid <= kAtypeFp128;
  if (lf) fl = lid - kAtypeFp32;
  if (rf) fr = rid - kAtypeFp32;
  SmtTerm *l = TransTerm(ls, env, scope, lid);
  SmtTerm *r = TransTerm(rs, env, scope, rid);
  ExprValFree(ls);
  ExprValFree(rs);
  // True for fp32 against fp32 or fp64 against fp64. Other pairs with a floating side, such as
  // fp32 against fp64 or two fp128 values, count as other_floating.
  bool same_atom_format = fl == fr && (fl == 0 || fl == 1);
  bool other_floating = !same_atom_format && (lf || rf);
  SmtProp *result = nullptr;
  if (op == PROP_EQ || op == PROP_NEQ) {
    if (same_atom_format) {
      result = SmtPropAtom(SMTAT_PROP_EQ, fl == 0 ? SMT_FP32_EQ : SMT_FP64_EQ, l, r);
    } else if (other_floating) {
      // IEEE equality is not Leibniz equality: keep it uninterpreted.
      result = SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, App2(kSmtFpOtherEq, l, r), SmtTermApp(SmtUFAppTrue()));
    } else {
      result = SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, l, r);
    }
    // Inequality is the negation of the equality atom, so both share one atom shape.
    return op == PROP_NEQ ? SmtPropNot(result) : result;
  }
  static const int32_t kInt[] = {SMT_LE, SMT_GE, SMT_LT, SMT_GT};
  static const int32_t kFp32[] = {SMT_FP32_LE, SMT_FP32_GE, SMT_FP32_LT, SMT_FP32_GT};
  static const int32_t kFp64[] = {SMT_FP64_LE, SMT_FP64_GE, SMT_FP64_LT, SMT_FP64_GT};
  static const char *const kFp128[] = {"fp128_le", "fp128_ge", "fp128_lt", "fp128_gt"};
  static const char *const kOther[] = {kSmtFpOtherLe, kSmtFpOtherGe, kSmtFpOtherLt, kSmtFpOtherGt};
  if (same_atom_format) return SmtPropAtom(SMTAT_PROP_LIA, (fl == 0 ? kFp32 : kFp64)[op], l, r);
  // Must come before the other_floating test, which is also true for two fp128 values and would
  // choose the generic names.
  if (fl == 2 && fr == 2) {
    return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, App2(kFp128[op], l, r), SmtTermApp(SmtUFAppTrue()));
  }
  if (other_floating) {
    return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, App2(kOther[op], l, r), SmtTermApp(SmtUFAppTrue()));
  }
  return SmtPropAtom(SMTAT_PROP_LIA, kInt[op], l, r);
}

// Id 60 gives f32 false, since 60 is not below 59, and which = 7 % 6 = 1, so it is the fp64 "less
// or equal".
SmtProp *FpCmpPredTransSmtProp(const Prop *p, int32_t id, SymbolEnv *env, const LexicalScope *scope) {
  if (ExprValListLength(p->pred.args) != 2) {
    FatalSymexecError("Floating-point compare expects exactly two term arguments");
  }
  bool f32 = id < kIdFp32Lt + 6;
  int32_t which = (id - kIdFp32Lt) % 6;  // lt le gt ge eq ne
  SmtTerm *l = ExprValTransSmtTerm(p->pred.args->head->value, env, scope);
  SmtTerm *r = ExprValTransSmtTerm(p->pred.args->head->next->value, env, scope);
  static const int32_t kFp32[] = {SMT_FP32_LT, SMT_FP32_LE, SMT_FP32_GT, SMT_FP32_GE};
  static const int32_t kFp64[] = {SMT_FP64_LT, SMT_FP64_LE, SMT_FP64_GT, SMT_FP64_GE};
  // The first four are order relations and become arithmetic atoms; the last two are an equality
  // atom and its negation.
  if (which < 4) return SmtPropAtom(SMTAT_PROP_LIA, (f32 ? kFp32 : kFp64)[which], l, r);
  SmtProp *eq = SmtPropAtom(SMTAT_PROP_EQ, f32 ? SMT_FP32_EQ : SMT_FP64_EQ, l, r);
  return which == 4 ? eq : SmtPropNot(eq);
}

// Finite is expressed as a range: MIN <= x and x <= MAX in the format's own order.
SmtProp *FpFinitePredTransSmtProp(const Prop *p, int32_t id, SymbolEnv *env,
                                  const LexicalScope *scope) {
  if (ExprValListLength(p->pred.args) != 1) {
    FatalSymexecError("Floating-point finite predicate expects exactly one term argument");
  }
  bool f32 = id == kIdFp32Finite;
  int32_t le = f32 ? SMT_FP32_LE : SMT_FP64_LE;
  const ExprVal *arg = p->pred.args->head->value;
  // The argument is translated once for each bound, because each atom owns its terms and the two
  // cannot share one.
  SmtProp *low = SmtPropAtom(SMTAT_PROP_LIA, le, Var(f32 ? "FLOAT32_MIN" : "FLOAT64_MIN"),
                             ExprValTransSmtTerm(arg, env, scope));
  SmtProp *high = SmtPropAtom(SMTAT_PROP_LIA, le, ExprValTransSmtTerm(arg, env, scope),
                              Var(f32 ? "FLOAT32_MAX" : "FLOAT64_MAX"));
  return SmtPropBin(SMT_AND, low, high);
}

// Locals are tested before prelude ids, as in AppTransSmtTerm. A predicate without a special form
// becomes an application equated with true.
SmtProp *PredTransSmtProp(const Prop *p, SymbolEnv *env, const LexicalScope *scope) {
  LogicVarRef ref = p->pred.ref;
  if (IsLocalRef(ref, scope)) {
    return EqTrueVar(LocalAppTransSmtTerm(ref, p->pred.type_args, p->pred.args, env, scope));
  }
  int32_t id = FreeId(ref);
  if (id >= kIdFp32Lt && id <= kIdFp64Ne) return FpCmpPredTransSmtProp(p, id, env, scope);
  if (id == kIdFp32Finite || id == kIdFp64Finite) return FpFinitePredTransSmtProp(p, id, env, scope);
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr || var->name == nullptr) {
    FatalSymexecError("Unknown logic variable id in SMT proposition translation: %d", id);
  }
  // This predicate puts no constraint on the solver: it becomes the constant true and its
  // arguments are not translated.
  if (LogicVarIsBuiltinNamed(var, env, "should_be_equal")) return SmtPropConst(true);
  // The simplified arguments are a separate list that is needed only until the application is
  // built.
  ExprValList *args = ExprValListSimplify(p->pred.args, env);
  char *name = SymbolName(var);
  SmtTerm *app = NamedApp(name, p->pred.type_args, args, env, scope);
  free(name);
  ExprValListFree(args);
  return EqTrueVar(app);
}

}  // namespace

// ---- Registry -------------------------------------------------------------------

void SmtQuantRegistryInit(SmtQuantRegistry *registry) {
  // Stopping at the largest value keeps the counter from wrapping to 0 and handing out a namespace
  // twice.
  if (g_namespace_next == UINT64_MAX) {
    FatalSymexecError("Quantified proposition namespace identifiers exhausted");
  }
  vec_init(&registry->entries, sizeof(SmtQuantEntry));
  registry->ns = g_namespace_next++;
}

// Releases the propositions and types that QuantTransSmtProp handed over. The namespace number is
// not given back.
void SmtQuantRegistryFree(SmtQuantRegistry *registry) {
  for (size_t i = 0; i < vec_length(&registry->entries); i++) {
    auto *entry = static_cast<SmtQuantEntry *>(vec_at(&registry->entries, i));
    PropFree(entry->prop);
    PolyTypeListFree(entry->types);
  }
  vec_free(&registry->entries);
}

// Reads the counter without taking a number; together with the setter it allows the state to be
// saved and restored.
uint64_t SmtQuantNamespaceNext() { return g_namespace_next; }
// Setting a lower value makes later registries repeat names already generated, so terms from
// before and after must not be mixed.
void SmtQuantNamespaceSet(uint64_t next) { g_namespace_next = next; }
void SmtQuantNamespaceReset() { g_namespace_next = 0; }

// ---- Names ----------------------------------------------------------------------

char *SmtProgramName(const char *name) {
  if (name == nullptr) return nullptr;
  // "Oand" becomes "prog$Oand". A name that already starts with the prefix gets it again,
  // "prog$Oand" becoming "prog$prog$Oand", so two different program names do not end up as one.
  // The caller frees the result.
  if (SmtNameReserved(name) || StartsWith(name, kSmtProgramNamePrefix)) {
    return xformat("%s%s", kSmtProgramNamePrefix, name);
  }
  return xstrdup(name);
}

// Answers 1 for a free Znth with exactly three arguments, index, list and default, where the
// default is the constant 0 and the list holds Z. The outputs point into e, so they last no longer
// than e, and they are written only on success.
int32_t ExprValZnthParts(const ExprVal *e, SymbolEnv *env, const LexicalScope *scope,
                         const ExprVal **list, const ExprVal **index) {
  if (e == nullptr || env == nullptr || e->tag != EXPR_VAL_APP || e->app.ref.kind != LOGIC_REF_FREE) {
    return 0;
  }
  if (ArgCount(e) != 3 || ArgAt(e, 0) == nullptr || ArgAt(e, 1) == nullptr) return 0;
  LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(e->app.ref.value), env);
  if (!LogicVarIsBuiltinNamed(var, env, "Znth")) return 0;
  const ExprVal *d = ArgAt(e, 2);
  // LINDEX has no place for a default value, so an access with a default other than 0 must stay a
  // Znth application.
  if (d->tag != EXPR_VAL_CONST || d->const_value != 0) return 0;
  // Without a scope the type of a list under a binder cannot be inferred.
  if (scope == nullptr && !ExprValIsLocallyClosed(ArgAt(e, 1))) return 0;
  if (!IsZList(ArgAt(e, 1), env, scope)) return 0;
  *list = ArgAt(e, 1);
  *index = ArgAt(e, 0);
  return 1;
}

// Unlike IdIsFp this also accepts fp128, as format 2. *format is left alone when the answer is 0.
int32_t ExprValFpFormat(const ExprVal *expr, SymbolEnv *env, const LexicalScope *scope,
                        int32_t *format) {
  if (expr == nullptr) return 0;
  int32_t id = TypeIdOf(expr, env, scope);
  if (id < kAtypeFp32 || id > kAtypeFp128) return 0;
  *format = id - kAtypeFp32;
  return 1;
}

// ---- Translation ----------------------------------------------------------------

SmtProp *PropTransSmtProp(const Prop *p, SymbolEnv *env, const LexicalScope *scope,
                          SmtQuantRegistry *registry) {
  // A missing proposition counts as true, so it adds no constraint.
  if (p == nullptr) return SmtPropConst(true);
  switch (static_cast<PropKind>(p->tag)) {
    case PROP_KIND_TRUE:
      return SmtPropConst(true);
    case PROP_KIND_FALSE:
      return SmtPropConst(false);
    case PROP_KIND_UNARY: {
      SmtProp *operand = PropTransSmtProp(p->unary.operand, env, scope, registry);
      if (operand == nullptr) return nullptr;
      // The operator is found by offset, so the proposition's unary operators must be numbered in
      // the order that starts at SMT_NOT. The binary case does the same from SMT_AND.
      return SmtPropNew(SMTU_PROP, SMT_NOT + p->unary.op, operand, nullptr, nullptr, nullptr, 0);
    }
    case PROP_KIND_BINARY: {
      SmtProp *l = PropTransSmtProp(p->binary.left, env, scope, registry);
      if (l == nullptr) return nullptr;
      SmtProp *r = PropTransSmtProp(p->binary.right, env, scope, registry);
      if (r == nullptr) {
        // The left side is already built and has no other owner, so it is released before null is
        // passed up.
        SmtPropFree(l);
        return nullptr;
      }
      return SmtPropBin(SMT_AND + p->binary.op, l, r);
    }
    case PROP_KIND_PTR: {
      int32_t op = p->ptr.op;
      // "Maybe null" says nothing about the pointer, hence true.
      if (op == PROP_MAYBE_NULL) return SmtPropConst(true);
      if (op != PROP_IS_NULL && op != PROP_NOT_NULL) return nullptr;
      // Null and not-null become IS_NULL(t) = true and IS_NULL(t) = false, so the two contradict
      // each other through the same term.
      SmtTerm *t = App1("IS_NULL", ExprValTransSmtTerm(p->ptr.term, env, scope));
      SmtUFApp *side = op == PROP_IS_NULL ? SmtUFAppTrue() : SmtUFAppFalse();
      return SmtPropAtom(SMTAT_PROP_EQ, SMT_EQ, t, SmtTermApp(side));
    }
    case PROP_KIND_COMPARE:
      return CompareTransSmtProp(p, env, scope);
    case PROP_KIND_QUANT:
      return QuantTransSmtProp(p, env, scope, registry);
    case PROP_KIND_PRED:
      return PredTransSmtProp(p, env, scope);
  }
  FatalSymexecError("PropTransSmtProp: unhandled proposition case: %d", static_cast<int32_t>(p->tag));
}

SmtProp *PropTransSmtPropNoScope(const Prop *prop, SymbolEnv *env, SmtQuantRegistry *registry) {
  return PropTransSmtProp(prop, env, nullptr, registry);
}

SmtTerm *ExprValTransSmtTerm(const ExprVal *e, SymbolEnv *env, const LexicalScope *scope) {
  return TransTerm(e, env, scope, kTypeIdUnknown);
}

namespace {

// type_id describes e itself. Arithmetic and unary operators hand it to their operands, while
// calls through ExprValTransSmtTerm start again with an unknown id because the type may change
// there. A null expression becomes 0.
SmtTerm *TransTerm(const ExprVal *e, SymbolEnv *env, const LexicalScope *scope, int32_t type_id) {
  if (e == nullptr) return SmtTermConst(0);
  switch (static_cast<ExprValTag>(e->tag)) {
    case EXPR_VAL_CONST:
      return IntConstTerm(e->const_value);
    case EXPR_VAL_FLOAT_CONST: {
      FloatLit lit;
      FloatLitFromValue(&lit, &e->float_value);
      // A floating constant is written as its real value in text, wrapped in the rounding for its
      // format, for example real2float32(value).
      SmtTerm *value = VarOwned(RealLitText(lit.real));
      FloatLitDispose(&lit);
      int32_t format = e->float_value.kind == FP_KIND_FP32 ? 0 : e->float_value.kind == FP_KIND_FP64 ? 1 : 2;
      return RealToFloat(format, value);
    }
    case EXPR_VAL_REAL_LIT:
      if (e->real == nullptr) FatalSymexecError("Unexpected NULL real literal in SMT translation");
      return Var(e->real->text);
    case EXPR_VAL_SIZEOF: {
      // A size is left symbolic: a variable named after the type's text, so sizes of the same type
      // are the same term.
      char *text = StoreCTypeToString(e->size_type, env);
      SmtTerm *t = VarOwned(SmtProgramName(text));
      free(text);
      return t;
    }
    case EXPR_VAL_FIELD_ADDR: {
      FieldInfo *field = EnvFindFieldById(e->field_addr.field_id, env);
      // Checked before use, because the term is built from both the field's name and its owner's
      // name.
      if (field == nullptr || field->name == nullptr || field->owner == nullptr ||
          field->owner->name == nullptr) {
        FatalSymexecError("Unknown field id in SMT field-address translation: %d", e->field_addr.field_id);
      }
      SmtTerm *base = ExprValTransSmtTerm(e->field_addr.base, env, scope);
      SmtTerm *record = VarOwned(SmtProgramName(field->owner->name));
      SmtTerm *name = VarOwned(SmtProgramName(field->name));
      return SmtTermApp(SmtUFAppNew("Vfield_address", 3, base, record, name));
    }
    case EXPR_VAL_PTR_OFFSET: {
      // The offset is first rewritten into a new expression without this form, which belongs to
      // this case and is freed after its translation.
      ExprVal *lowered = ExprValLowerPtrOffset(e, env);
      SmtTerm *t = ExprValTransSmtTerm(lowered, env, scope);
      ExprValFree(lowered);
      return t;
    }
    case EXPR_VAL_UNOP: {
      SmtTerm *operand = TransTerm(e->unop.operand, env, scope, type_id);
      switch (e->unop.op) {
        case EXPR_UNOP_NEG: {
          int32_t format = -1;
          // Inferred only when no caller supplied it. An id of -1 is a real answer, "not a
          // constant type", and is not inferred again.
          if (type_id == kTypeIdUnknown) type_id = TypeIdOf(e, env, scope);
          if (IdIsFp(type_id, &format)) {
            return Unary(format == 0 ? SMT_Fp32Term : SMT_Fp64Term, format == 0 ? SMT_FP32_NEG : SMT_FP64_NEG,
                         operand);
          }
          return Unary(SMT_LiaUTerm, SMT_NEG, operand);
        }
        case EXPR_UNOP_BNOT:
          return App1("Onint", operand);
        case EXPR_UNOP_NOT:
          return App1("Onot", operand);
        default:
          break;
      }
      SmtTermFree(operand);
      FatalSymexecError("ExprValTransSmtTerm: unknown unary operator %d", e->unop.op);
    }
    case EXPR_VAL_BINOP: {
      int32_t op = e->binop.op;
      int32_t format = -1;
      // The range ADD to DIV covers the operators that exist in floating point. For the others no
      // type is inferred here, so an unknown id is passed on and the operands find their own.
      bool arithmetic = op >= EXPR_BINOP_ADD && op <= EXPR_BINOP_DIV;
      if (arithmetic && type_id == kTypeIdUnknown) type_id = TypeIdOf(e, env, scope);
      bool fp = arithmetic && IdIsFp(type_id, &format);
      // The operands are translated with the id found above, so a chain such as a + b + c + d
      // infers its type once, at the top.
      SmtTerm *l = TransTerm(e->binop.left, env, scope, type_id);
      SmtTerm *r = TransTerm(e->binop.right, env, scope, type_id);
      if (fp) {
        // The operator is an offset from ADD, so the expression operators ADD to DIV must be
        // numbered 0 to 3 in the solver's order.
        return SmtTermBin(format == 0 ? SMT_Fp32Term : SMT_Fp64Term,
                          (format == 0 ? SMT_FP32_ADD : SMT_FP64_ADD) + op, l, r);
      }
      switch (op) {
        case EXPR_BINOP_ADD: return Lia(SMT_ADD, l, r);
        case EXPR_BINOP_SUB: return Lia(SMT_MINUS, l, r);
        case EXPR_BINOP_MUL: return Lia(SMT_MULT, l, r);
        // From here on the operators become named applications; addition, subtraction and
        // multiplication alone are given to linear arithmetic.
        case EXPR_BINOP_DIV: return App2("Odiv", l, r);
        case EXPR_BINOP_MOD: return App2("Omod", l, r);
        case EXPR_BINOP_AND: return App2("Oand", l, r);
        case EXPR_BINOP_OR: return App2("Oor", l, r);
        case EXPR_BINOP_XOR: return App2("Oxor", l, r);
        case EXPR_BINOP_SHL: return App2("Oshl", l, r);
        case EXPR_BINOP_SHR: return App2("Oshr", l, r);
        default: break;
      }
      SmtTermFree(l);
      SmtTermFree(r);
      FatalSymexecError("ExprValTransSmtTerm: unknown binary operator %d", op);
    }
    case EXPR_VAL_APP:
      return AppTransSmtTerm(e, env, scope);
    case EXPR_VAL_INDEX: {
      SmtTerm *l = ExprValTransSmtTerm(e->index.list, env, scope);
      return App2("LINDEX", l, ExprValTransSmtTerm(e->index.index, env, scope));
    }
    case EXPR_VAL_TIME_COST:
      return SmtTermApp(SmtUFAppNew("vTime_cost", 0));
    case EXPR_VAL_STRING_LIT:
      // The text serves as a variable name inside vString, so equal literals give equal terms. A
      // literal such as "true" becomes prog$true and is not confused with the solver's own true; a
      // null text counts as empty.
      return App1("vString", VarOwned(SmtProgramName(e->string_text != nullptr ? e->string_text : "")));
  }
  FatalSymexecError("ExprValTransSmtTerm: unknown expression tag %u", e->tag);
}

}  // namespace

SmtTerm *ExprValTransSmtTermNoScope(const ExprVal *expr, SymbolEnv *env) {
  return ExprValTransSmtTerm(expr, env, nullptr);
}

// Types are encoded as terms, so they can stand as arguments of polymorphic applications. A null
// type becomes 0.
SmtTerm *PolyTypeTransSmtTerm(const PolyType *type, SymbolEnv *env) {
  if (type == nullptr) return SmtTermConst(0);
  switch (static_cast<PolyTypeTag>(type->tag)) {
    case POLY_TYPE_ARROW: {
      SmtTerm *from = PolyTypeTransSmtTerm(type->arrow.from, env);
      return App2("arrow_type", from, PolyTypeTransSmtTerm(type->arrow.to, env));
    }
    case POLY_TYPE_APP:
    case POLY_TYPE_REF: {
      bool app = type->tag == POLY_TYPE_APP;
      int32_t id = static_cast<int32_t>(type->head.value);
      // Only free references can be looked up by id; another kind leaves decl null and ends in the
      // error below.
      atype *decl = type->head.kind == LOGIC_REF_FREE ? EnvFindAtypeById(id, env) : nullptr;
      if (decl == nullptr || decl->name == nullptr) {
        if (app) FatalSymexecError("Unknown type constructor id in SMT type translation: %d", id);
        FatalSymexecError("Unknown type variable id in SMT type translation: %d", id);
      }
      char *name = SmtProgramName(decl->name);
      SmtTermList *args = nullptr;
      // Only an application has type arguments; a plain reference becomes an application with
      // none.
      if (app) args = AppendTypeArgs(nullptr, type->args, env);
      SmtTerm *t = SmtTermApp(SmtUFAppFromList(name, args));
      free(name);
      return t;
    }
  }
  return nullptr;
}

// Keeps order and length. An entry that cannot be translated is kept with a null prop, so users of
// the result must check for it.
SmtPropList *PropListTransSmtPropList(const PropList *list, SymbolEnv *env,
                                      SmtQuantRegistry *registry) {
  SmtPropList *head = nullptr;
  SmtPropList **tail = &head;
  for (; list != nullptr; list = list->next) {
    SmtPropList *node = static_cast<SmtPropList *>(xmalloc(sizeof(SmtPropList)));
    node->prop = PropTransSmtProp(list->prop, env, nullptr, registry);
    node->next = nullptr;
    *tail = node;
    // tail addresses the link to fill next, first head and then the last node's next, so the first
    // entry needs no special case.
    tail = &node->next;
  }
  return head;
}

// Returns a heap string that the caller frees, or null for a null type. Pointers and functions are
// named without their target or signature, so all pointer types share one name.
char *NimbratypeToStr(const Nimbratype *type) {
  if (type == nullptr) return nullptr;
  switch (type->t) {
    case NT_VOID: return xstrdup("type_void");
    case NT_BOOL: return xstrdup("type_bool");
    case NT_INT8: return xstrdup(type->is_unsigned ? "type_u8" : "type_i8");
    case NT_INT16: return xstrdup(type->is_unsigned ? "type_u16" : "type_i16");
    case NT_INT32: return xstrdup(type->is_unsigned ? "type_uint" : "type_int");
    case NT_INT64: return xstrdup(type->is_unsigned ? "type_uint64" : "type_int64");
    case NT_INT128: return xstrdup(type->is_unsigned ? "type_uint128" : "type_int128");
    case NT_FLOAT: return xstrdup("type_f32");
    case NT_DOUBLE: return xstrdup("type_f64");
    case NT_LONGDOUBLE: return xstrdup("type_long_double");
    case NT_POINTER: return xstrdup("type_pointer");
    case NT_ARRAY: {
      // The element's text is built recursively and freed once included: an array of unsigned
      // 8-bit values gives type_array_type_u8. The array length is not part of the name.
      char *element = NimbratypeToStr(type->array.element);
      char *text = xformat("type_array_%s", element);
      free(element);
      return text;
    }
    case NT_FUNCTION: return xstrdup("type_function");
    // Structs, unions and enums are told apart by id and not by name, so id 7 gives type_struct_7.
    case NT_STRUCT: return xformat("type_struct_%d", type->id);
    case NT_UNION: return xformat("type_union_%d", type->id);
    case NT_ENUM: return xformat("type_enum_%d", type->id);
  }
  FatalSymexecError("NimbratypeToStr: unhandled C type: %d", static_cast<int32_t>(type->t));
}
