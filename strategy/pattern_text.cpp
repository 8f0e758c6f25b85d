// Texts of patterns: the debug forms and the identifier encoding of types used
// in generated names.
#include <cstdio>
#include <cstdlib>

#include "common/diag.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"
#include "strategy/pattern.h"

// Returns a new string the caller frees, and fails on a null type. A variable prints as "?T", or
// as "T" when bare. An array prints its element first and then the length, so an array of 3 over
// the variable T reads "?T[3]".
char *PatternStoreCTypeDebugText(const PatternStoreCType *type) {
  if (type == nullptr) FatalSymexecError("Missing PatternStoreCType");
  switch (static_cast<PatternStoreCTypeKind>(type->kind)) {
    case PSCT_CONCRETE:
      return StoreCTypeToString(type->concrete, nullptr);
    case PSCT_VAR:
      return xformat("%s%s", type->var.bare ? "" : "?", type->var.name ? type->var.name : "<null>");
    case PSCT_ARRAY: {
      char *element = PatternStoreCTypeDebugText(type->array.element);
      // A length variable takes precedence over the numeric length, which is printed when
      // length_var is null.
      char *text = type->array.length_var != nullptr
                       ? xformat("%s[%s]", element, type->array.length_var)
                       : xformat("%s[%d]", element, type->array.length);
      free(element);
      return text;
    }
  }
  FatalSymexecError("Unknown PatternStoreCType kind");
}

void PatternStoreCTypeDebugPrint(const PatternStoreCType *type) {
  char *text = PatternStoreCTypeDebugText(type);
  fputs(text, stdout);
  free(text);
}

namespace {

const char *OrNull(const char *name) { return name != nullptr ? name : "<null>"; }

// Appends the debug form recursively. A null type adds nothing, a null name prints as "<null>" and
// a missing app or arrow payload prints a marker, so a half-built type can still be shown. An
// indexed type with a null argument still fails, inside PatternStoreCTypeDebugText.
void AppendPolyType(StrBuf *out, const PatternPolyType *type) {
  if (type == nullptr) return;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
      StrBufAppend(out, OrNull(type->name));
      return;
    case PPT_INDEXED:
      StrBufAppendF(out, "(%s ", OrNull(type->indexed.family));
      StrBufAppendOwned(out, PatternStoreCTypeDebugText(type->indexed.arg));
      StrBufAppend(out, ")");
      return;
    case PPT_APP:
      if (type->app == nullptr) {
        StrBufAppend(out, "(<malformed-app>)");
        return;
      }
      StrBufAppendF(out, "(%s ", OrNull(type->app->name));
      // The opening text already ends in a blank, so blanks are added between arguments and not
      // after the last: list over a gives "(list a)", and an empty argument list gives "(list )".
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        AppendPolyType(out, l->head);
        if (l->next != nullptr) StrBufAppend(out, " ");
      }
      StrBufAppend(out, ")");
      return;
    case PPT_ARROW:
      if (type->arrow == nullptr) {
        StrBufAppend(out, "(<malformed-arrow>)");
        return;
      }
      StrBufAppend(out, "(");
      AppendPolyType(out, type->arrow->from);
      StrBufAppend(out, " -> ");
      AppendPolyType(out, type->arrow->to);
      StrBufAppend(out, ")");
      return;
    // The three named leaves stay distinguishable in the output: a variable prints as a, a
    // constant as <a> and an unknown as ?a.
    case PPT_CONST:
      StrBufAppendF(out, "<%s>", OrNull(type->name));
      return;
    case PPT_UVAR:
      StrBufAppendF(out, "?%s", OrNull(type->name));
      return;
  }
  FatalSymexecError("Unknown pattern poly type tag %d in PatternPolyTypeDebugPrint", type->kind);
}

}  // namespace

char *PatternPolyTypeDebugText(const PatternPolyType *type) {
  StrBuf out = StrBufNew();
  AppendPolyType(&out, type);
  return StrBufDetach(&out);
}

void PatternPolyTypeDebugPrint(FILE *out, const PatternPolyType *type) {
  char *text = PatternPolyTypeDebugText(type);
  fputs(text, out);
  free(text);
}

// Writes to stdout, unlike PatternPolyTypeDebugPrint, which takes a stream. Two variables a and b
// print as "PatternPolyTypeList(a,b)", and a null list prints empty parentheses.
void PatternPolyTypeListDebugPrint(const PatternPolyTypeList *list) {
  StrBuf out = StrBufNew();
  StrBufAppend(&out, "PatternPolyTypeList(");
  for (; list != nullptr; list = list->next) {
    AppendPolyType(&out, list->head);
    if (list->next != nullptr) StrBufAppend(&out, ",");
  }
  StrBufAppend(&out, ")");
  fputs(StrBufCStr(&out), stdout);
  StrBufFree(&out);
}

// Encodes a type with underscores in place of brackets and blanks, for use inside identifiers.
// Unlike the debug form it tolerates no malformed type. A null type gives null, which the
// recursive calls below turn into a failure. The caller frees the result.
char *PatternPolyTypeToChar(const PatternPolyType *type) {
  if (type == nullptr) return nullptr;
  switch (static_cast<PatternPolyTypeKind>(type->kind)) {
    case PPT_VAR:
    case PPT_CONST:
      if (type->name == nullptr) FatalSymexecError("Malformed pattern poly type: missing type name");
      return xstrdup(type->name);
    case PPT_INDEXED:
      // The argument must be a storage type variable, because its name becomes part of the result.
      // Concrete and array arguments are refused here.
      if (type->indexed.arg == nullptr || type->indexed.arg->kind != PSCT_VAR) {
        FatalSymexecError("Cannot encode unreduced indexed type %s", OrNull(type->indexed.family));
      }
      return xformat("indexed_%s_%s", OrNull(type->indexed.family),
                     OrNull(type->indexed.arg->var.name));
    case PPT_APP: {
      if (type->app == nullptr) {
        FatalSymexecError("Malformed application type in PatternPolyTypeToChar: missing app payload");
      }
      StrBuf out = StrBufNew();
      // The argument count goes in front of the encoded arguments: two variables a and b give
      // "app2_a_b".
      StrBufAppendF(&out, "app%d", PatternPolyTypeListLength(type->app->args));
      for (const PatternPolyTypeList *l = type->app->args; l != nullptr; l = l->next) {
        if (l->head == nullptr) {
          StrBufFree(&out);
          FatalSymexecError("Malformed application type in PatternPolyTypeToChar");
        }
        char *arg = PatternPolyTypeToChar(l->head);
        if (arg == nullptr) {
          StrBufFree(&out);
          FatalSymexecError("Malformed application type in PatternPolyTypeToChar: null type name");
        }
        StrBufAppend(&out, "_");
        StrBufAppendOwned(&out, arg);
      }
      return StrBufDetach(&out);
    }
    case PPT_ARROW: {
      if (type->arrow == nullptr) {
        FatalSymexecError("Malformed arrow type in PatternPolyTypeToChar: missing arrow payload");
      }
      // Both ends are encoded before either is tested, so one failure branch can free both; free
      // accepts the null one. An arrow from a to b gives "arrow_a_b".
      char *from = PatternPolyTypeToChar(type->arrow->from);
      char *to = PatternPolyTypeToChar(type->arrow->to);
      if (from == nullptr || to == nullptr) {
        free(from);
        free(to);
        FatalSymexecError("Malformed arrow type in PatternPolyTypeToChar: null endpoint");
      }
      char *text = xformat("arrow_%s_%s", from, to);
      free(from);
      free(to);
      return text;
    }
    // An unknown has no settled type to encode, so reaching one here is an error.
    case PPT_UVAR:
      FatalSymexecError("Unknown type ?%s should not appear in PatternPolyTypeToChar",
                        OrNull(type->name));
  }
  FatalSymexecError("Unknown pattern poly type tag in PatternPolyTypeToChar");
}
