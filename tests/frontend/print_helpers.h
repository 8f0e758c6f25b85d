// Test helper for the printer tests: short builders of parse trees and a
// capture of what a stream printer writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "common/list.h"
#include "common/memory.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_program.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace print_helpers {

// What write(stream) writes, as a string.
template <typename Write>
std::string Capture(Write write) {
  // The stream updates data and size only on a flush or close, so fclose has to run before the
  // string is built. The buffer comes from malloc and is freed here once its bytes are copied.
  // Building the string from pointer and length keeps even zero bytes.
  char *data = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&data, &size);
  write(stream);
  fclose(stream);
  std::string text(data, size);
  free(data);
  return text;
}

// Takes over a rendered string; null becomes "<null>".
inline std::string Take(char *text) {
  // The text is copied before the buffer is freed. Passing null on to free is harmless, so both
  // cases share one path.
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

// Makes a heap copy, so that no tree built here points at a string literal.
inline char *S(const char *s) { return xstrdup(s); }

inline StringList *Names(std::initializer_list<const char *> names) {
  StringList *list = StringListNew();
  for (const char *n : names) StringListAppend(xstrdup(n), list);
  return list;
}

// ---------------------------------------------------------------------------
// C trees

inline ParsedExpr *V(const char *name) { return ParsedExprVar(S(name)); }
inline ParsedExpr *I(uint64_t value) { return ParsedExprIntLiteral(value, 0, 0, 0); }
inline ParsedExpr *Bin(int32_t op, ParsedExpr *a, ParsedExpr *b) {
  return ParsedExprBinary(op, a, b);
}

// A null name is passed on as null instead of being copied, which gives a declarator without an
// identifier.
inline ParsedDeclarator *Id(const char *name) {
  return ParsedDeclaratorIdent(name != nullptr ? S(name) : nullptr);
}
inline ParsedDeclarator *Ptr(ParsedDeclarator *inner) { return ParsedDeclaratorPointer(inner); }
inline ParsedDeclarator *Arr(ParsedDeclarator *inner, ParsedExpr *size) {
  return ParsedDeclaratorArray(inner, size);
}

inline ParsedTypeName *TN(int32_t basic, ParsedDeclarator *d) {
  return ParsedTypeNameNew(ParsedTypeSpecBasic(basic), d);
}

// A parameter list from type names, in order.
inline ParsedVarDeclList *Params(std::initializer_list<ParsedTypeName *> types) {
  // The tail points at the link to fill next: first head itself, then the next field of the newest
  // node. Two types a and b therefore come out as a, b without a reversal, and an empty list
  // returns null.
  ParsedVarDeclList *head = nullptr;
  ParsedVarDeclList **tail = &head;
  for (ParsedTypeName *t : types) {
    *tail = ParsedVarDeclListCons(ParsedVarDeclNew(t), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

inline ParsedDeclarator *Fn(ParsedDeclarator *inner, ParsedVarDeclList *params) {
  return ParsedDeclaratorFunction(inner, params);
}

// `int name(params)` as a type name.
inline ParsedTypeName *IntFn(const char *name, ParsedVarDeclList *params) {
  return TN(PBT_INT, Fn(Id(name), params));
}

// ---------------------------------------------------------------------------
// Annotation trees

inline ParsedAssertion *AV(const char *name) { return ParsedAssertionVar(S(name)); }
inline ParsedAssertion *AI(uint64_t value) { return ParsedAssertionIntLiteral(value); }
inline ParsedAssertion *AB(int32_t op, ParsedAssertion *a, ParsedAssertion *b) {
  return ParsedAssertionBinary(op, a, b);
}
inline ParsedAssertion *Implies(ParsedAssertion *a, ParsedAssertion *b) {
  return ParsedAssertionConnective(0, a, b);
}
// Folds the arguments from the left, one application node each: App(f, {a, b}) builds
// Apply(Apply(f, a), b). With no arguments it returns f itself.
inline ParsedAssertion *App(ParsedAssertion *f, std::initializer_list<ParsedAssertion *> args) {
  for (ParsedAssertion *a : args) f = ParsedAssertionApply(f, a);
  return f;
}
inline ParsedAssertion *Forall(const char *name, ParsedAssertion *body) {
  return ParsedAssertionQuantifier(PQ_FORALL, 0, S(name), nullptr, nullptr, body);
}
inline ParsedAssertion *Exists(const char *name, ParsedAssertion *body) {
  return ParsedAssertionQuantifier(PQ_EXISTS, 0, S(name), nullptr, nullptr, body);
}

// Logic type constants declared by the tests (the environment owns them in
// the program; here they are static).
inline atype *AtypeDecl(const char *name) {
  // Being static, each declaration keeps one address for the whole run, so repeated calls return
  // the same pointer. The names are string literals behind a const_cast and must not be written to
  // or freed.
  static atype z{1, const_cast<char *>("Z"), 1, nullptr};
  static atype list{1, const_cast<char *>("list"), 2, nullptr};
  static atype nameless{1, nullptr, 3, nullptr};
  if (name == nullptr) return &nameless;
  // The name is compared by content, not by pointer. Every name other than "Z" ends up at the list
  // declaration, so a new type constant needs its own branch here.
  return std::string(name) == "Z" ? &z : &list;
}
inline Atype *TZ() { return AtypeNewConst(AtypeDecl("Z")); }
inline Atype *TList(Atype *arg) { return AtypeNewApp(AtypeNewConst(AtypeDecl("list")), arg); }

// Holds one reference on an Atype for the length of a test.
struct AtypeRef {
  // Gives up one reference instead of destroying the type outright, so a type that is also
  // referenced elsewhere outlives the holder.
  void operator()(Atype *t) const { AtypeRelease(t); }
};
using HeldAtype = std::unique_ptr<Atype, AtypeRef>;

struct AssertionDeleter {
  void operator()(ParsedAssertion *a) const { ParsedAssertionFree(a); }
};
using HeldAssertion = std::unique_ptr<ParsedAssertion, AssertionDeleter>;

// The holder must be the only owner of the item. Tests that keep raw item pointers call
// PartialProgramFree themselves instead.
struct ItemDeleter {
  void operator()(PartialProgram *p) const { PartialProgramFree(p); }
};
using HeldItem = std::unique_ptr<PartialProgram, ItemDeleter>;

}  // namespace print_helpers
