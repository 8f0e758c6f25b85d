// Nimbratype printers: C-like declarations built from the inside out.
#include "semantics/nimbratype_print.h"

#include <cstdlib>
#include <string>

#include "assertions/record_names.h"
#include "common/memory.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Copies the heap text from xformat into a std::string and frees it, so callers can concatenate
// results without tracking ownership. The format must hold exactly one %d, since a single int32_t
// is passed.
std::string Format(const char *format, int32_t value) {
  char *text = xformat(format, value);
  std::string s(text);
  free(text);
  return s;
}

// "struct list", "struct <anonymous struct 2>", "struct <unknown:7>", "struct 7".
std::string RecordWord(const Nimbratype *type, SymbolEnv *env, int32_t resolve) {
  const bool is_union = type->t == NT_UNION;
  const std::string word = is_union ? "union " : "struct ";
  // Ids are printed before the environment is looked at, so a null env is fine when resolve is
  // clear. With resolve set and env null, the record stays null and id 7 prints as "struct
  // <unknown:7>".
  if (!resolve) return word + Format("%d", type->id);
  RecordInfo *record = nullptr;
  if (env != nullptr) {
    record = is_union ? EnvFindUnionById(type->id, env) : EnvFindStructById(type->id, env);
  }
  if (record == nullptr || record->name == nullptr) return word + Format("<unknown:%d>", type->id);
  // A stored name starting with '<' is not printed as it stands; RecordDisplayName supplies the
  // text, which is wrapped in angle brackets and then freed.
  if (record->name[0] != '<') return word + record->name;
  char *display = RecordDisplayName(record, env);
  std::string s = word + "<" + display + ">";
  free(display);
  return s;
}

// Follows the same id and unknown rules as RecordWord, but a name is printed as stored, with no
// special case for a leading '<'.
std::string EnumWord(const Nimbratype *type, SymbolEnv *env, int32_t resolve) {
  if (!resolve) return Format("enum %d", type->id);
  EnumInfo *info = env != nullptr ? EnvFindEnumById(type->id, env) : nullptr;
  if (info == nullptr || info->name == nullptr) return Format("enum <unknown:%d>", type->id);
  return std::string("enum ") + info->name;
}

// The base word of a type that is neither pointer, array nor function.
std::string BaseWord(const Nimbratype *type, SymbolEnv *env, int32_t resolve) {
  switch (type->t) {
    case NT_VOID:
      return "void";
    case NT_BOOL:
      return "_Bool";
    case NT_INT8:
      return type->is_unsigned ? "U8" : "I8";
    case NT_INT16:
      return type->is_unsigned ? "uint16" : "int16";
    case NT_INT32:
      return type->is_unsigned ? "uint" : "int";
    case NT_INT64:
      return type->is_unsigned ? "uint64" : "int64";
    case NT_INT128:
      return type->is_unsigned ? "uint128" : "int128";
    case NT_FLOAT:
      return "float";
    case NT_DOUBLE:
      return "double";
    case NT_LONGDOUBLE:
      return "long double";
    case NT_STRUCT:
    case NT_UNION:
      return RecordWord(type, env, resolve);
    case NT_ENUM:
      return EnumWord(type, env, resolve);
    case NT_POINTER:
    case NT_ARRAY:
    case NT_FUNCTION:
      break;  // declarator layers, handled by the caller
  }
  // Reached by a tag outside the enum as well as by the three declarator tags; a tag value of 42
  // gives "<unknown type:42>".
  return Format("<unknown type:%d>", static_cast<int32_t>(type->t));
}

bool IsDeclaratorLayer(const Nimbratype *type) {
  return type != nullptr && (type->t == NT_ARRAY || type->t == NT_FUNCTION);
}

// Declared ahead because ToText and ParamsText call each other: a parameter may itself be a
// function type.
std::string ToText(const Nimbratype *type, std::string declarator, SymbolEnv *env,
                   int32_t resolve);

std::string ParamsText(const NimbratypeList *params, SymbolEnv *env, int32_t resolve) {
  std::string s;
  // A missing parameter list gives the same text as an empty one, so both print as "()".
  if (params == nullptr) return s;
  for (const NimbratypeListNode *n = params->head; n != nullptr; n = n->next) {
    if (n != params->head) s += ", ";
    s += ToText(n->data, "", env, resolve);
  }
  return s;
}

// Declarator layers are unwound in a loop; only parameter lists recurse.
std::string ToText(const Nimbratype *type, std::string declarator, SymbolEnv *env,
                   int32_t resolve) {
  // Each pass peels one layer off the type and wraps its text around the declarator. A pointer to
  // an array of 3 int goes "" to "(*)" to "(*)[3]" and ends as "int (*)[3]"; an array of 3
  // pointers goes "[3]" to "*[3]" and ends as "int *[3]".
  for (;;) {
    // A null type inside a tree is printed, not followed: a pointer with a null pointee gives
    // "NULL *".
    if (type == nullptr) return declarator.empty() ? "NULL" : "NULL " + declarator;
    switch (type->t) {
      case NT_POINTER:
        declarator = "*" + declarator;
        // Postfix [] and () bind tighter than the prefix *, so parentheses are needed when the
        // next layer is an array or function. Without them a pointer to an array would read as an
        // array of pointers.
        if (IsDeclaratorLayer(type->pointee)) declarator = "(" + declarator + ")";
        type = type->pointee;
        continue;
      case NT_ARRAY:
        // Appending keeps the outer dimension first: 2 arrays of 3 int become "[2]", then
        // "[2][3]".
        declarator += Format("[%d]", type->array.length);
        type = type->array.element;
        continue;
      case NT_FUNCTION:
        declarator += "(" + ParamsText(type->function.params, env, resolve) + ")";
        type = type->function.result;
        continue;
      default:
        // Leaves only the switch; the base word below then ends the loop.
        break;
    }
    std::string base = BaseWord(type, env, resolve);
    return declarator.empty() ? base : base + " " + declarator;
  }
}

void PrintList(const NimbratypeList *list, SymbolEnv *env, int32_t resolve, FILE *out) {
  if (list == nullptr) return;
  for (const NimbratypeListNode *n = list->head; n != nullptr; n = n->next) {
    if (n != list->head) fputs(", ", out);
    fputs(ToText(n->data, "", env, resolve).c_str(), out);
  }
}

}  // namespace

char *NimbratypeBaseToString(const Nimbratype *type, const char *declarator, SymbolEnv *env,
                             int32_t resolve) {
  // The std::string dies with this statement, so the caller gets a heap copy to free.
  return xstrdup(ToText(type, declarator != nullptr ? declarator : "", env, resolve).c_str());
}

char *NimbratypeToString(const Nimbratype *type, SymbolEnv *env) {
  return NimbratypeBaseToString(type, "", env, 1);
}

void NimbratypePrint(const Nimbratype *type, SymbolEnv *env, FILE *out) {
  fputs(ToText(type, "", env, 1).c_str(), out);
}
void NimbratypePrintStdout(const Nimbratype *type, SymbolEnv *env) {
  NimbratypePrint(type, env, stdout);
}

void NimbratypePrintIds(const Nimbratype *type, FILE *out) {
  // The null environment is never consulted, because a clear resolve flag returns the id text
  // first.
  fputs(ToText(type, "", nullptr, 0).c_str(), out);
}
void NimbratypePrintIdsStdout(const Nimbratype *type) { NimbratypePrintIds(type, stdout); }

void NimbratypeListPrint(const NimbratypeList *list, SymbolEnv *env, FILE *out) {
  PrintList(list, env, 1, out);
}
void NimbratypeListPrintStdout(const NimbratypeList *list, SymbolEnv *env) {
  NimbratypeListPrint(list, env, stdout);
}
void NimbratypeListPrintIds(const NimbratypeList *list, FILE *out) {
  PrintList(list, nullptr, 0, out);
}
void NimbratypeListPrintIdsStdout(const NimbratypeList *list) {
  NimbratypeListPrintIds(list, stdout);
}
