// The shared routine of the lowering tests: a prototype with a specification
// parsed from C text, its parts elaborated by every checking pass (names,
// `__return', the assertion checker, store predicates, array bounds, C
// types), then lowered into a fresh target and compared as dumps.
//
// The declarations give records, an enumerator with a negative value,
// and, declared next to the With binders, globals `g' (int) and `ga'
// (int[4]), a local int[4] `a' and a local int `k0'.
// Parameters are locals of the prototype, declared as a function head
// declares them; SpecBindings over them is made on first use.
#pragma once

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/expr_val.h"
#include "assertions/lower.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "semantics/env.h"
#include "tests/assertions/dump.h"
#include "tests/compiler/cpatype_support.h"

namespace lower_test {

inline const char kDecls[] =
    "struct S { int f; int g; };\n"
    "union U { int u; char c; };\n"
    "enum E { E1 = 7, EN = -1 };\n";

inline const char kProto[] =
    "int f(int x, int *p, int *q, int n, int i, struct S *s, struct S v, long *w)\n"
    "/*@ With (l : list Z) (m : Z) Require REQ Ensure ENS */;\n";

// The prototype's parameters in order.
inline const char *const kParams[] = {"x", "p", "q", "n", "i", "s", "v", "w"};

inline void DeclareLocals(SymbolEnv *env) {
  EnvNewLocalProgVar("a", CTypeArray(CTypeBasic(CTYPE_INT), 4), env);
  EnvNewLocalProgVar("k0", CTypeBasic(CTYPE_INT), env);
  EnvNewGlobalProgVar("g", CTypeBasic(CTYPE_INT), env);
  EnvNewGlobalProgVar("ga", CTypeArray(CTypeBasic(CTYPE_INT), 4), env);
}

class LowerSession {
 public:
  explicit LowerSession(int32_t arch = 32) : check_(arch) { InstallLocalListCallbacks(); }
  ~LowerSession() { SpecBindingsFree(bindings_); }
  LowerSession(const LowerSession &) = delete;
  LowerSession &operator=(const LowerSession &) = delete;

  // extra declares further logic symbols next to the locals.
  void Load(const std::string &require, const std::string &ensure = "emp",
            const std::function<void(SymbolEnv *)> &extra = nullptr) {
    check_.Load(
        kProto, require, ensure,
        [&extra](SymbolEnv *env) {
          DeclareLocals(env);
          if (extra) extra(env);
        },
        kDecls);
  }
  // The parts after every checking pass.
  ParsedAssertion *Require() {
    if (!require_done_) check_.Elaborate(check_.Require());
    require_done_ = true;
    return check_.Require();
  }
  ParsedAssertion *Ensure() {
    if (!ensure_done_) check_.Elaborate(check_.Ensure());
    ensure_done_ = true;
    return check_.Ensure();
  }
  // Over the parameters as the head declared them, in order.
  SpecBindings *Bindings() {
    if (bindings_ == nullptr) bindings_ = SpecBindingsNew(check_.Params(), env());
    return bindings_;
  }
  ProgVar *Var(const char *name) { return EnvLookupProgVar(name, env()); }
  LogicVar *ParamVar(const char *name) { return SpecParamBindingLookup(Bindings(), Var(name), env()); }
  CType *Result() { return check_.Result(); }
  SymbolEnv *env() { return check_.env(); }

 private:
  cpatype_test::CheckSession check_;
  bool require_done_ = false;
  bool ensure_done_ = false;
  SpecBindings *bindings_ = nullptr;
};

// One lowering into a fresh target that is also the source.
class Lowering {
 public:
  Lowering(LowerSession *s, int32_t mode, AssertionList *states = nullptr,
           ReturnBinding *ret = nullptr, int32_t postcondition = 0)
      : env_(s->env()), target_(AssertionNew()) {
    LoweringContextInit(&ctx_, ret, target_, target_, states, env_,
                        mode == 1 ? s->Bindings() : nullptr, mode, postcondition);
  }
  ~Lowering() {
    LoweringContextDispose(&ctx_);
    AssertionFree(target_);
  }
  Lowering(const Lowering &) = delete;
  Lowering &operator=(const Lowering &) = delete;

  LoweringContext *ctx() { return &ctx_; }
  Assertion *target() { return target_; }
  // A term's value followed by what the target gained.
  std::string Value(ParsedAssertion *term) {
    ExprVal *v = LowerValue(term, &ctx_);
    std::string out = DumpExprVal(v, env_) + "--\n" + Target();
    ExprValFree(v);
    return out;
  }
  std::string Address(ParsedAssertion *term) {
    ExprVal *v = LowerAddress(term, &ctx_);
    std::string out = DumpExprVal(v, env_) + "--\n" + Target();
    ExprValFree(v);
    return out;
  }
  std::string Atom(ParsedAssertion *term) {
    LowerAtom(term, &ctx_);
    return Target();
  }
  std::string Target() { return DumpAssertion(target_, env_) + Created(); }
  // The created existentials by name, in the order of their ids.
  std::string Created() {
    std::string out;
    for (const HashMapEntry *e = Oldest(); e != nullptr; e = e->newer) {
      LogicVar *var = EnvFindLogicVarById(static_cast<int32_t>(HashKeyToInt(e->key)), env_);
      out += std::string(out.empty() ? "created:" : "") + " " +
             (var != nullptr && var->name != nullptr ? var->name : "?");
    }
    return out.empty() ? out : out + "\n";
  }

 private:
  const HashMapEntry *Oldest() {
    const HashMapEntry *e = ctx_.created != nullptr ? ctx_.created->newest : nullptr;
    while (e != nullptr && e->older != nullptr) e = e->older;
    return e;
  }
  SymbolEnv *env_;
  Assertion *target_;
  LoweringContext ctx_;
};

// e[k] as the checker leaves it, built from an elaborated comparison `*e ==
// k` whose two sides it takes over (name resolution refuses to index a
// program variable, so no annotation text reaches this form): the index node
// is typed as the dereference and sits at its location. The caller frees it.
inline ParsedAssertion *IndexFromDeref(ParsedAssertion *cmp) {
  ParsedAssertion *deref = cmp->left;
  ParsedAssertion *node = ParsedAssertionIndex(deref->operand, cmp->right);
  deref->operand = nullptr;
  cmp->right = nullptr;
  node->ctype = deref->ctype;
  node->ctype->references++;
  ParsedAssertionSetLocationFrom(node, deref->loc);
  return node;
}

// Declares an extern logic symbol of type Z -> ... -> Z -> result (arity Zs).
inline LogicVar *DeclarePredicate(const char *name, int32_t arity, Atype *result,
                                  SymbolEnv *env) {
  Atype *type = result;
  for (int32_t k = 0; k < arity; k++) type = AtypeNewArrow(EnvPolyTypeZ(&env->tables), type);
  return EnvDeclareExternLogicVar(name, nullptr, type, env);
}

// The one-element state list of a new assertion with the given branch name.
inline AssertionList *StateNamed(const char *branch) {
  InstallLocalListCallbacks();
  Assertion *a = AssertionNew();
  a->branch_name = branch != nullptr ? strdup(branch) : nullptr;
  return AssertionListPrepend(a, nullptr);
}

}  // namespace lower_test
