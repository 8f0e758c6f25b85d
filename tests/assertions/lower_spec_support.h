// Checked specifications from C text, lowered: a prototype with one
// specification goes through the annotation passes of a specification
// (names, `__return', the checker, store predicates, array bounds, C types),
// then LowerFuncSpec; statement annotations go through the same passes
// without `__return' and are lowered by LowerAssertionAnnotation. Results
// are compared as dumps (tests/assertions/dump.h).
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/lower_spec.h"
#include "common/list.h"
#include "compiler/cpatype.h"
#include "semantics/annot_ctype.h"
#include "tests/assertions/dump.h"
#include "tests/semantics/annot_support.h"

namespace lower_spec_test {

// The declarations every session starts from: a global int g, a global
// pointer gp, a struct and an enum.
inline const char kDecls[] =
    "int g;\n"
    "int *gp;\n"
    "struct S { int f; int h; };\n"
    "enum E { E1 = 7, NEG = -1 };\n";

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
            std::initializer_list<const char *> params, const std::string &decls = kDecls) {
    std::string text = proto;
    text.replace(text.find("REQ"), 3, require);
    text.replace(text.find("ENS"), 3, ensure);
    spec_session_.Load(decls, text);
    // The shared session declares file-scope objects as locals.
    for (const char *name : {"g", "gp"}) {
      ProgVar *var = EnvLookupProgVar(name, env());
      if (var != nullptr) var->kind = PROGVAR_GLOBAL;
    }
    for (const char *name : params) {
      params_ = PtrListAppend(EnvLookupProgVar(name, env()), params_);
    }
  }

  // The passes of a specification part.
  void Check(ParsedAssertion *a) {
    spec_session_.ResolvePart(a);
    TypeCheckAsrtExpr(a, env());
    AsrtRewriteStorePredicates(a, env());
    ArrayBoundsEvalInAnnotation(a);
    AsrtComputeCTypes(a);
  }

  SpecBindings *Bindings() { return SpecBindingsNew(params_, env()); }

  // Checks both parts and lowers the specification under the name.
  FuncSpec *Lower(const char *name = "s") {
    Check(Require());
    Check(Ensure());
    spec_ = LowerFuncSpec(IdListCopy(spec_session_.TypeParamIds()),
                          IdListCopy(spec_session_.WithIds()), Require(), Ensure(), Bindings(),
                          name, spec_session_.Result(), env());
    return spec_;
  }

  // Checks the Require part and lowers it as a statement annotation.
  AssertionList *LowerStatement(AssertionList *states = nullptr) {
    ParsedAssertion *a = Require();
    AsrtConvertTypeNames(a);
    ResolveAnnotationNames(a, env());
    TypeCheckAsrtExpr(a, env());
    AsrtRewriteStorePredicates(a, env());
    ArrayBoundsEvalInAnnotation(a);
    AsrtComputeCTypes(a);
    list_ = LowerAssertionAnnotation(a, states, env());
    return list_;
  }

  std::string Dump(const FuncSpec *spec) { return DumpFuncSpec(spec, env()); }
  std::string Dump(const AssertionList *list) {
    std::string out;
    for (; list != nullptr; list = list->next) out += DumpAssertion(list->assertion, env());
    return out;
  }

  ParsedAssertion *Require() { return spec_session_.Require(); }
  ParsedAssertion *Ensure() { return spec_session_.Ensure(); }
  IdList *WithIds() { return spec_session_.WithIds(); }
  PtrList *Params() { return params_; }
  SymbolEnv *env() { return spec_session_.env(); }

 private:
  annot_test::SpecSession spec_session_;
  PtrList *params_ = nullptr;
  FuncSpec *spec_ = nullptr;
  AssertionList *list_ = nullptr;
};

}  // namespace lower_spec_test
