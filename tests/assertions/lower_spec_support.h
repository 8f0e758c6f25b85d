// Whole specifications and annotations from C text, lowered: the checking
// session of the lowering tests (tests/assertions/lower_support.h: every
// checking pass, its records, globals `g' and `ga' and locals `a' and `k0',
// plus a global `gp' of type int *) with a prototype of the test's own,
// then LowerFuncSpec or LowerAssertionAnnotation. The session owns what it
// lowered. Results are compared as dumps (tests/assertions/dump.h).
#pragma once

#include <initializer_list>
#include <string>

#include "assertions/lower_spec.h"
#include "tests/assertions/lower_support.h"

namespace lower_spec_test {

class LowerSession {
 public:
  LowerSession() { InstallLocalListCallbacks(); }
  ~LowerSession() {
    FuncSpecFree(spec_);
    AssertionListFree(list_);
    PtrListFree(params_);
  }
  LowerSession(const LowerSession &) = delete;
  LowerSession &operator=(const LowerSession &) = delete;

  // proto holds REQ and ENS, replaced by the texts; params names the
  // parameters in order.
  void Load(const std::string &proto, const std::string &require, const std::string &ensure,
            std::initializer_list<const char *> params) {
    check_.Load(
        proto, require, ensure,
        [](SymbolEnv *env) {
          lower_test::DeclareLocals(env);
          EnvNewGlobalProgVar("gp", CTypePointer(CTypeBasic(CTYPE_INT)), env);
        },
        lower_test::kDecls);
    for (const char *name : params) {
      params_ = PtrListAppend(EnvLookupProgVar(name, env()), params_);
    }
  }

  // Every checking pass of a specification part.
  void Check(ParsedAssertion *a) { check_.Elaborate(a); }

  SpecBindings *Bindings() { return SpecBindingsNew(params_, env()); }

  // Checks both parts and lowers the specification under the name.
  FuncSpec *Lower(const char *name = "s") {
    Check(Require());
    Check(Ensure());
    spec_ = LowerFuncSpec(IdListCopy(check_.TypeParamIds()), IdListCopy(check_.WithIds()),
                          Require(), Ensure(), Bindings(), name, check_.Result(), env());
    return spec_;
  }

  // Checks the Require part and lowers it as a statement annotation.
  AssertionList *LowerStatement(AssertionList *states = nullptr) {
    Check(Require());
    list_ = LowerAssertionAnnotation(Require(), states, env());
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
  PtrList *params_ = nullptr;
  FuncSpec *spec_ = nullptr;
  AssertionList *list_ = nullptr;
};

}  // namespace lower_spec_test
