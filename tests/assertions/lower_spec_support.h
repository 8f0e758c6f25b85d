// Whole specifications and annotations from C text, lowered: the checking
// session of the lowering tests (tests/assertions/lower_support.h: every
// checking pass, its records, globals `g' and `ga' and locals `a' and `k0',
// plus a global `gp' of type int *) with a prototype of the test's own. A
// specification is lowered as a function head lowers it (LowerParsedSpec,
// in a scope of its own, over the written specification), an annotation as
// the statement checks lower it (CheckAssertionAnnotFull). The session owns
// what it lowered. Results are compared as dumps (tests/assertions/dump.h).
#pragma once

#include <cstdint>
#include <string>

#include "SymExec/Paras.h"
#include "assertions/lower_spec.h"
#include "semantics/func_specs.h"
#include "frontend/parse_tree.h"
#include "tests/assertions/lower_support.h"

namespace lower_spec_test {

class LowerSession {
 public:
  LowerSession() { InstallLocalListCallbacks(); }
  ~LowerSession() {
    FuncSpecFree(spec_);
    AssertionListFree(list_);
  }
  LowerSession(const LowerSession &) = delete;
  LowerSession &operator=(const LowerSession &) = delete;

  // proto holds REQ and ENS, replaced by the texts.
  void Load(const std::string &proto, const std::string &require, const std::string &ensure) {
    check_.Load(
        proto, require, ensure,
        [](SymbolEnv *env) {
          lower_test::DeclareLocals(env);
          EnvNewGlobalProgVar("gp", CTypePointer(CTypeBasic(CTYPE_INT)), env);
        },
        lower_test::kDecls);
  }

  // Every checking pass of a specification part, in place.
  void Check(ParsedAssertion *a) { check_.Elaborate(a); }

  SpecBindings *Bindings() { return SpecBindingsNew(check_.Params(), env()); }

  // The written specification (left as it was) checked and lowered, as
  // with --syntax-only: the array strategies it triggers are not loaded.
  FuncSpec *Lower() {
    int32_t syntax_only = ParasSyntaxOnly;
    ParasSyntaxOnly = 1;
    EnvPushScope(env());
    // The lowering consumes what it is given: the session keeps the original.
    ParsedFuncSpec *copy = ParsedFuncSpecCopy(check_.Spec());
    spec_ = LowerParsedSpec(copy, check_.Params(), check_.Result(), env());
    ParsedFuncSpecFree(copy);
    EnvPopScope(env());
    ParasSyntaxOnly = syntax_only;
    return spec_;
  }

  // The Require part lowered as a statement annotation against the states.
  AssertionList *LowerStatement(AssertionList *states = nullptr) {
    list_ = CheckAssertionAnnotFull(Require(), states, env());
    return list_;
  }

  std::string Dump(const FuncSpec *spec) { return DumpFuncSpec(spec, env()); }
  std::string Dump(const AssertionList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) out += DumpAssertion(list->assertion, env());
    return out;
  }

  ParsedAssertion *Require() { return check_.Require(); }
  ParsedAssertion *Ensure() { return check_.Ensure(); }
  IdList *WithIds() { return check_.WithIds(); }
  SymbolEnv *env() { return check_.env(); }

 private:
  cpatype_test::CheckSession check_;
  FuncSpec *spec_ = nullptr;
  AssertionList *list_ = nullptr;
};

}  // namespace lower_spec_test
