// The shared routine of the semantic tests: C text parsed with the real
// parser, its declarations entered into a fresh environment, and the
// expression `EXPR` of a last line `int __probe = EXPR;` handed through the
// expression passes (conversion, name resolution, array bounds, typing).
//
// Struct, union and enum definitions and tag declarations go through the
// aggregate operations; typedefs, objects and functions are resolved like a
// declarator and entered into the environment directly (the declaration
// checks proper belong to a later module).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "common/diag.h"
#include "common/memory.h"
#include "frontend/parse_render.h"
#include "semantics/const_eval.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "semantics/resolve.h"
#include "semantics/typecheck.h"
#include "tests/common/child_run.h"
#include "tests/frontend/parser_support.h"

namespace sem_test {

inline std::string Take(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  free(s);
  return out;
}

inline std::string TypeText(CType *type) { return Take(CTypeToString(type)); }

// The fatal line without its location, followed by the hints.
inline std::string WithoutLocation(const std::string &err) {
  size_t eol = err.find('\n');
  std::string first = err.substr(0, eol);
  size_t at = first.rfind(" in t.c:");
  if (at != std::string::npos) first = first.substr(0, at);
  const std::string prefix = "fatal error: ";
  if (first.compare(0, prefix.size(), prefix) == 0) first = first.substr(prefix.size());
  std::string hints = eol == std::string::npos ? "" : err.substr(eol + 1);
  return hints.empty() ? first : first + "\n" + hints;
}

class Session {
 public:
  explicit Session(int32_t arch = 32) : saved_arch_(ParasArch) {
    PlainOutput = 1;
    ParasArch = arch;
    EnvInitBuiltin(&env);
  }
  ~Session() {
    ParsedExprFree(probe_);
    EnvFree(&env);
    ParasArch = saved_arch_;
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Parses and declares text; a `__probe` declarator with an initializer is
  // kept and checked. Returns the probe (owned by the session) or null.
  ParsedExpr *Run(const std::string &text) {
    parser_test::Recorder rec;
    parser_test::ParseOk(text, &rec);
    for (const parser_test::Received &r : rec.items) Declare(r.item);
    if (probe_ != nullptr) {
      ExprConvertTypeNames(probe_);
      ResolveExprNames(probe_, &env);
      ArrayBoundsEvalInExpr(probe_);
      TypeCheckExpr(probe_);
    }
    return probe_;
  }

  // The type of the probe expression `expr` after the declarations.
  std::string ProbeType(const std::string &decls, const std::string &expr) {
    ParsedExpr *e = Run(decls + "\nint __probe = " + expr + ";\n");
    return TypeText(e->type);
  }
  // The checked tree of the probe, implicit casts included.
  std::string ProbeTree(const std::string &decls, const std::string &expr) {
    ParsedExpr *e = Run(decls + "\nint __probe = " + expr + ";\n");
    return Take(ParsedExprToString(e));
  }

  // The type of a declared object, function or typedef name.
  std::string DeclaredType(const char *name) {
    EnvBinding *b = EnvLookupBinding(name, &env);
    if (b == nullptr) return "<unbound>";
    if (b->kind == ENV_BIND_PROGVAR) return TypeText(b->progvar->ctype);
    if (b->kind == ENV_BIND_TYPEALIAS) return TypeText(b->alias->ctype);
    return "<other>";
  }

  // The probe's slot, for passes that replace its top node.
  ParsedExpr **ProbeSlot() { return &probe_; }

  SymbolEnv env{};

 private:
  void DeclareTypeName(ParsedTypeName *type_name, bool is_typedef, ParsedInitializer **init) {
    char *name = const_cast<char *>(ParsedTypeNameConvert(type_name));
    ParsedType *type = type_name->type;
    if (name != nullptr && strcmp(name, "__probe") == 0 && init != nullptr && *init != nullptr) {
      probe_ = (*init)->expr;
      (*init)->expr = nullptr;
      free(name);
      return;
    }
    ResolveTypeNames(type, &env);
    AdjustArrayParams(type);
    CheckObjectType(type);
    ArrayBoundsEvalInType(type);
    CType *ctype = ParsedTypeToCType(type);
    if (is_typedef) {
      EnvAddTypeAlias(xstrdup(name), ctype, &env);
    } else if (ParsedTypeIsFunction(type)) {
      EnvNewFunctionProgVar(name, ctype, nullptr, &env);
    } else {
      EnvNewLocalProgVar(name, ctype, &env);
    }
    free(name);
  }

  void Declare(PartialProgram *item) {
    switch (item->kind) {
      case PP_STRUCT_DEF:
        DefineStruct(item->record.tag, item->record.fields, item->record.field_strategy, &env);
        return;
      case PP_UNION_DEF:
        DefineUnion(item->record.tag, item->record.fields, &env);
        return;
      case PP_ENUM_DEF:
        DefineEnum(item->enum_def.tag, item->enum_def.enumerators, &env);
        return;
      case PP_STRUCT_DECL:
        DeclareStructTag(item->tag, &env);
        return;
      case PP_UNION_DECL:
        DeclareUnionTag(item->tag, &env);
        return;
      case PP_ENUM_DECL:
        DeclareEnumTag(item->tag, &env);
        return;
      case PP_FUNC_DECL:
        DeclareTypeName(item->func.type_name, false, nullptr);
        return;
      case PP_DECLARATION:
        for (ParsedInitDeclarator *d = item->declaration.declarators; d != nullptr; d = d->next) {
          ParsedTypeName *type_name = ParsedTypeNameNew(ParsedTypeSpecCopy(item->declaration.spec),
                                                        ParsedDeclaratorCopy(d->declarator));
          DeclareTypeName(type_name, item->declaration.is_typedef != 0, &d->init);
          ParsedTypeNameFree(type_name);
        }
        return;
      default:
        return;
    }
  }

  int32_t saved_arch_;
  ParsedExpr *probe_ = nullptr;
};

// Keeps a tree reachable until a fatal path ends the child process, so the
// leak check at exit does not count it.
template <typename T>
T *Kept(T *tree) {
  // Never destroyed: static destructors run before the leak check.
  static auto *kept = new std::vector<void *>;
  kept->push_back(tree);
  return tree;
}

// Runs body in a child process; the fatal message and hints without the
// location, or "<exit N>" with the captured error when it did not stop with 1.
template <typename F>
std::string FatalOf(F body) {
  ChildResult r = RunInChild([&] {
    PlainOutput = 1;
    body();
  });
  if (r.exitCode != 1) return "<exit " + std::to_string(r.exitCode) + ">" + r.err;
  return WithoutLocation(r.err);
}

// The location of a fatal error ("t.c:L:C"), or the whole output.
template <typename F>
std::string FatalLocation(F body) {
  ChildResult r = RunInChild([&] {
    PlainOutput = 1;
    body();
  });
  size_t at = r.err.find(" in t.c:");
  size_t eol = r.err.find('\n');
  if (at == std::string::npos || eol == std::string::npos) return r.err;
  return r.err.substr(at + 4, eol - at - 4);
}

}  // namespace sem_test
