// The shared routine of the annotation-checking tests: the specification
// session of the name-resolution tests (a prototype parsed with the real
// front end, its parameters as program variables, its With binders as logic
// variables in a scope of their own), the annotation passes on its Require
// and Ensure, then the assertion type checker. Later stages reuse it to get
// checked trees from C text.
//
// Rendering: Checked shows what the checker leaves for the lowering:
// program variables used as lists carry "^list", logic-variable uses their
// type arguments in braces, fields the record that owns them, quantifiers
// the frozen type of their variable.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "assertions/binder.h"
#include "compiler/cpatype.h"
#include "compiler/logic_type.h"
#include "frontend/parse_render.h"
#include "semantics/annot_check.h"
#include "semantics/annot_ctype.h"
#include "semantics/annot_resolve.h"
#include "tests/semantics/annot_support.h"

namespace cpatype_test {

// The text of a type with its unification variables followed.
inline std::string ResolvedText(Atype *type) {
  Atype *t = AtypeResolve(type);
  if (t == nullptr) return "-";
  switch (t->tag) {
    case ATYPE_ARROW:
      return "(" + ResolvedText(t->arrow.from) + " -> " + ResolvedText(t->arrow.to) + ")";
    case ATYPE_APP:
      return "(" + ResolvedText(t->app.function) + " " + ResolvedText(t->app.argument) + ")";
    default:
      return annot_test::AtypeText(t);
  }
}

// The signature body of a logic variable as text (bound references #i).
inline std::string SignatureText(LogicVar *var, SymbolEnv *env) {
  if (var == nullptr || var->signature == nullptr || var->signature->body == nullptr) return "-";
  std::string params;
  for (size_t i = 0; i < ClosedBinderListSize(&var->signature->params); i++) {
    params += std::string(params.empty() ? "" : ",") +
              ClosedBinderListAt(&var->signature->params, i)->name;
  }
  Atype *type = AtypeFromCoreType(var->signature->body, env);
  std::string out = ResolvedText(type);
  AtypeRelease(type);
  return params.empty() ? out : "{" + params + "} " + out;
}

inline std::string TypeArgsText(const TypeParamList *args) {
  if (args == nullptr) return "";
  std::string out = "{";
  for (const TypeParamList *t = args; t != nullptr; t = t->next) {
    out += ResolvedText(t->type) + (t->next != nullptr ? "," : "");
  }
  return out + "}";
}

inline std::string Checked(const ParsedAssertion *a, SymbolEnv *env) {
  if (a == nullptr) return "<null>";
  auto sub = [env](const ParsedAssertion *n) { return Checked(n, env); };
  switch (a->kind) {
    case PA_VAR:
      return std::string(a->name != nullptr ? a->name : "?") + (a->var_mode == 1 ? "^list" : "");
    case PA_LOGIC_VAR:
      return std::string(a->logic_var->name) + TypeArgsText(a->type_args);
    case PA_BINOP:
      return "(" + sub(a->left) + " " + annot_test::BinOpText(a->op) + " " + sub(a->right) + ")";
    case PA_CONNECTIVE:
      return "(" + sub(a->left) + (a->op == 0 ? " => " : " <=> ") + sub(a->right) + ")";
    case PA_APPLY:
      return sub(a->function) + "(" + sub(a->argument) + ")";
    case PA_TYPE_APPLY:
      return sub(a->operand);
    case PA_TYPED:
      return "(" + sub(a->operand) + " : " + ResolvedText(a->written_type) + ")";
    case PA_INDEX:
      return sub(a->operand) + "[" + sub(a->index) + "]";
    case PA_DOT:
      return sub(a->operand) + "." + a->field_name + annot_test::FieldText(a->field);
    case PA_ARROW:
      return sub(a->operand) + "->" + a->field_name + annot_test::FieldText(a->field);
    case PA_QUANT:
      return std::string(a->quantifier == PQ_EXISTS ? "exists " : "forall ") +
             (a->name != nullptr ? a->name : "?") + ":" + SignatureText(a->bound_var, env) + ". " +
             sub(a->body);
    case PA_STORE:
      return "store(" + sub(a->pointer) + ", " + sub(a->value) + ")";
    case PA_UNOP:
      return "(" + std::string(a->op == 2 ? "!" : a->op == 0 ? "-" : "~") + sub(a->operand) + ")";
    default:
      return annot_test::Show(a);
  }
}

// A specification session whose parts go through the checker. Extra logic
// symbols are declared after the prototype, in the scope of its With binders.
class CheckSession {
 public:
  explicit CheckSession(int32_t arch = 32) : spec_(arch) {}

  // The default declarations with a prototype of our own: REQ and ENS are
  // replaced by the texts.
  void Load(const std::string &proto, const std::string &require, const std::string &ensure,
            const std::function<void(SymbolEnv *)> &declare = nullptr,
            const std::string &decls = annot_test::kDecls) {
    std::string text = proto;
    text.replace(text.find("REQ"), 3, require);
    text.replace(text.find("ENS"), 3, ensure);
    spec_.Load(decls, text);
    if (declare) declare(env());
  }

  // The passes before the checker: type names, names, `__return', bounds.
  void Resolve(ParsedAssertion *a) {
    spec_.ResolvePart(a);
    ArrayBoundsEvalInAnnotation(a);
  }
  // Resolves and checks a part as an assertion; returns its checked form.
  std::string CheckAssertion(ParsedAssertion *a) {
    Resolve(a);
    TypeCheckAsrtExpr(a, env());
    return Checked(a, env());
  }
  // Resolves and infers a part in a mode; returns the resolved type text.
  std::string InferType(ParsedAssertion *a, int32_t mode) {
    Resolve(a);
    Atype *type = InferAnnotType(a, mode, 0, env());
    std::string out = ResolvedText(type);
    AtypeRelease(type);
    return out;
  }

  // Every pass a specification part goes through before it is lowered (the
  // function heads' own checking pipeline).
  void Elaborate(ParsedAssertion *a) { CheckSpecAssertion(a, Result(), env()); }

  ParsedFuncSpec *Spec() { return spec_.Spec(); }
  ParsedAssertion *Require() { return spec_.Require(); }
  ParsedAssertion *Ensure() { return spec_.Ensure(); }
  CType *Result() { return spec_.Result(); }
  PtrList *Params() { return spec_.Params(); }
  IdList *WithIds() { return spec_.WithIds(); }
  IdList *TypeParamIds() { return spec_.TypeParamIds(); }
  SymbolEnv *env() { return spec_.env(); }

 private:
  annot_test::SpecSession spec_;
};

}  // namespace cpatype_test
