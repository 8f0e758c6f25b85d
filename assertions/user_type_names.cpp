// C types written as annotation type names for the user format.
#include "assertions/user_type_names.h"

#include <cstdint>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Turns the program's two type representations, Nimbratype and CType, into parse-tree type names.
// The two walkers work from the outermost layer inwards: a pointer, array or function layer wraps
// the declarator it was handed and passes it on to the pointee, element or result, until a basic
// type or a struct, union or enum supplies the specifier and ends the recursion. Function
// parameters go back through the entry points at the end, so that they start with a declarator of
// their own. Null types and names that cannot be found end in a fatal error, so callers never get
// a partial tree.
ParsedTypeName *NimbraTypeName(const Nimbratype *type, ParsedDeclarator *inner, SymbolEnv *env);

ParsedTypeName *BasicTypeName(int32_t code, ParsedDeclarator *inner) {
  return ParsedTypeNameNew(ParsedTypeSpecBasic(code), inner);
}

// Relies on each unsigned PBT_ code directly following its signed one: an unsigned NT_INT32
// becomes PBT_INT + 1. Reordering those constants would silently change the printed type.
int32_t IntCode(int32_t is_unsigned, int32_t signed_code) {
  return is_unsigned ? signed_code + 1 : signed_code;
}

ParsedDeclarator *ArrayDeclarator(ParsedDeclarator *inner, uint64_t length) {
  return ParsedDeclaratorArray(inner, ParsedExprIntLiteral(length, 0, 0, 0));
}

// Cons adds at the front, so the vector is walked backwards to keep parameter order: for {int,
// char}, char goes in first and int before it. The index runs one ahead of the element, so the
// unsigned counter stops cleanly at 0, also for no parameters.
ParsedVarDeclList *DeclListFrom(std::vector<ParsedTypeName *> &types) {
  ParsedVarDeclList *list = ParsedVarDeclListNil();
  for (size_t i = types.size(); i > 0; --i) {
    list = ParsedVarDeclListCons(ParsedVarDeclNew(types[i - 1]), list);
  }
  return list;
}

// The wrapping order decides the meaning. For a pointer to an array of 3 ints, the pointer wraps
// the hole first and the array wraps that, giving int (*)[3]; the other way round it would read
// int *[3].
ParsedTypeName *NimbraTypeName(const Nimbratype *type, ParsedDeclarator *inner, SymbolEnv *env) {
  if (type == nullptr) FatalSyntaxError("Cannot print NULL Nimbratype.");
  switch (type->t) {
    case NT_VOID:
      return BasicTypeName(PBT_VOID, inner);
    case NT_BOOL:
      return BasicTypeName(PBT_BOOL, inner);
    case NT_INT8:
      return BasicTypeName(IntCode(type->is_unsigned, PBT_CHAR), inner);
    case NT_INT16:
      return BasicTypeName(IntCode(type->is_unsigned, PBT_SHORT), inner);
    case NT_INT32:
      return BasicTypeName(IntCode(type->is_unsigned, PBT_INT), inner);
    case NT_INT64:
      return BasicTypeName(IntCode(type->is_unsigned, PBT_LONGLONG), inner);
    case NT_INT128:
      return BasicTypeName(IntCode(type->is_unsigned, PBT_INT128), inner);
    case NT_FLOAT:
      return BasicTypeName(PBT_FLOAT, inner);
    case NT_DOUBLE:
      return BasicTypeName(PBT_DOUBLE, inner);
    case NT_LONGDOUBLE:
      return BasicTypeName(PBT_LONGDOUBLE, inner);
    case NT_POINTER:
      // A pointer without a pointee is written as void *, not treated as an error.
      if (type->pointee == nullptr) {
        return BasicTypeName(PBT_VOID, ParsedDeclaratorPointer(inner));
      }
      return NimbraTypeName(type->pointee, ParsedDeclaratorPointer(inner), env);
    case NT_ARRAY:
      return NimbraTypeName(type->array.element,
                            ArrayDeclarator(inner, static_cast<uint64_t>(type->array.length)),
                            env);
    case NT_FUNCTION: {
      std::vector<ParsedTypeName *> params;
      // A missing parameter list and an empty one both give an empty declaration list.
      for (const NimbratypeListNode *n =
               type->function.params != nullptr ? type->function.params->head : nullptr;
           n != nullptr; n = n->next) {
        params.push_back(NimbratypeToTypeName(n->data, env));
      }
      return NimbraTypeName(type->function.result,
                            ParsedDeclaratorFunction(inner, DeclListFrom(params)), env);
    }
    case NT_STRUCT: {
      // The type holds only an id, so the name has to come from the environment. The tree gets its
      // own copy of it and does not depend on the record afterwards.
      const RecordInfo *record = EnvFindStructById(type->id, env);
      if (record == nullptr) FatalSyntaxError("Cannot print unknown struct id %d.", type->id);
      return ParsedTypeNameNew(ParsedTypeSpecStruct(xstrdup(record->name)), inner);
    }
    case NT_UNION: {
      const RecordInfo *record = EnvFindUnionById(type->id, env);
      if (record == nullptr) FatalSyntaxError("Cannot print unknown union id %d.", type->id);
      return ParsedTypeNameNew(ParsedTypeSpecUnion(xstrdup(record->name)), inner);
    }
    case NT_ENUM: {
      const EnumInfo *info = EnvFindEnumById(type->id, env);
      if (info == nullptr) FatalSyntaxError("Cannot print unknown enum id %d.", type->id);
      return ParsedTypeNameNew(ParsedTypeSpecEnum(xstrdup(info->name)), inner);
    }
  }
  // Each case above returns, so only a tag outside the listed ones gets here.
  FatalInternalError("NimbratypeToTypeName: unknown type tag %d", static_cast<int32_t>(type->t));
}

// Aliases are resolved at every level, so they never show in the result. With an alias for int *
// as the element of a 4-element array, the result is int *[4].
ParsedTypeName *CTypeName(CType *type, ParsedDeclarator *inner, SymbolEnv *env) {
  if (type == nullptr) FatalSyntaxError("Cannot print NULL C type");
  CType *resolved = CTypeResolveAlias(type);
  if (resolved == nullptr) FatalSyntaxError("Cannot print unresolved type alias");
  switch (resolved->tag) {
    case CTYPE_BASIC:
      // The kind is used unchanged as a PBT_ code, so both must share one numbering.
      return BasicTypeName(static_cast<int32_t>(resolved->basic.kind), inner);
    case CTYPE_STRUCT:
      if (resolved->record == nullptr) FatalSyntaxError("Cannot print unknown struct type");
      return ParsedTypeNameNew(ParsedTypeSpecStruct(xstrdup(resolved->record->name)), inner);
    case CTYPE_UNION:
      if (resolved->record == nullptr) FatalSyntaxError("Cannot print unknown union type");
      return ParsedTypeNameNew(ParsedTypeSpecUnion(xstrdup(resolved->record->name)), inner);
    case CTYPE_ENUM:
      if (resolved->enum_info == nullptr) FatalSyntaxError("Cannot print unknown enum type");
      return ParsedTypeNameNew(ParsedTypeSpecEnum(xstrdup(resolved->enum_info->name)), inner);
    case CTYPE_POINTER:
      if (resolved->pointer.pointee == nullptr) {
        return BasicTypeName(PBT_VOID, ParsedDeclaratorPointer(inner));
      }
      return CTypeName(resolved->pointer.pointee, ParsedDeclaratorPointer(inner), env);
    case CTYPE_ARRAY:
      return CTypeName(resolved->array.element, ArrayDeclarator(inner, resolved->array.length),
                       env);
    case CTYPE_FUNCTION: {
      std::vector<ParsedTypeName *> params;
      for (const CTypeList *n = resolved->function.params; n != nullptr; n = n->next) {
        params.push_back(CTypeToTypeName(n->type, env));
      }
      return CTypeName(resolved->function.result,
                       ParsedDeclaratorFunction(inner, DeclListFrom(params)), env);
    }
    case CTYPE_ALIAS:
      // Resolving has already removed aliases; one that still turned up would fall through to the
      // fatal error.
      break;
  }
  FatalInternalError("CTypeToTypeName: unknown type tag %d", static_cast<int32_t>(resolved->tag));
}

}  // namespace

ParsedTypeName *NimbratypeToTypeName(const Nimbratype *type, SymbolEnv *env) {
  return NimbraTypeName(type, ParsedDeclaratorIdent(nullptr), env);
}

ParsedTypeName *CTypeToTypeName(CType *type, SymbolEnv *env) {
  return CTypeName(type, ParsedDeclaratorIdent(nullptr), env);
}

// With a declarator for x and the type int[3], the result reads int x[3].
ParsedTypeName *CTypeToTypeNameAround(CType *type, ParsedDeclarator *inner, SymbolEnv *env) {
  return CTypeName(type, inner, env);
}
