// Declarations: aggregates, tags, fields, enumerators and type translations.
#include "semantics/declarations.h"

#include <cstdlib>
#include <vector>

#include "assertions/record_names.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "semantics/const_eval.h"
#include "semantics/resolve.h"

namespace {

// Frees a CType that nobody took (count 0).
void DropType(CType *type) {
  if (type == nullptr) return;
  // CTypeRelease fails its internal check on a count of zero, so the count is raised to one first
  // and the release then frees the record.
  type->references++;
  CTypeRelease(type);
}

// A type that a fatal error rejects stays reachable here until the exit, for
// the leak check (nothing else holds it once the raiser is called).
const void *volatile RejectedType = nullptr;

// Typedef names let a declarator of few levels declare a deeper type; the
// recursive passes over types are bounded by the declarator limit only when
// the types stay within it too.
CType *WithinDepthLimit(CType *type, const ParsedType *at) {
  // Types are built from the inside out, so the first level past the limit is the one reported. An
  // alias counts as the type it names: a pointer to an alias of depth 5 has depth 6, although its
  // declarator shows one level.
  if (type->depth > kDeclaratorMaxDepth) {
    RejectedType = type;
    SetCurrentLocationFrom(at->loc);
    FatalSyntaxError("Declarator nesting is deeper than the limit of %d levels",
                     kDeclaratorMaxLevels);
  }
  return type;
}

// The C text of a parsed type; the temporary CType is released again.
char *ParsedTypeText(ParsedType *type) {
  CType *ctype = ParsedTypeToCType(type);
  char *text = CTypeToString(ctype);
  // The text has to be taken before this call, which frees the type. The caller owns the text and
  // frees it.
  DropType(ctype);
  return text;
}

// Serves fields as well as parameters. Null means that the declaration, its type name or the type
// itself is missing, and callers must test for it.
ParsedType *ParamType(const ParsedVarDecl *decl) {
  return decl != nullptr && decl->type_name != nullptr ? decl->type_name->type : nullptr;
}

int32_t ParamCount(const ParsedVarDeclList *params) {
  int32_t n = 0;
  for (; params != nullptr; params = params->next) n++;
  return n;
}

// A list that consists of one unnamed void parameter means no parameters;
// any other void parameter is an error.
bool CheckVoidParams(ParsedVarDeclList *params) {
  int32_t n = ParamCount(params);
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    ParsedType *type = ParamType(p->decl);
    if (type == nullptr || !ParsedTypeIsVoid(type)) continue;
    // `(void)` passes with n = 1 and no name, while `(void, int)` with n = 2 and `(void x)` with a
    // name both end here.
    if (n > 1 || p->decl->name != nullptr) InvalidVoidParamError(p->decl, n);
  }
  // `params` is dereferenced only once n == 1 holds, so an empty list gives false without touching
  // the null pointer.
  return n == 1 && ParamType(params->decl) != nullptr && ParsedTypeIsVoid(ParamType(params->decl)) &&
         params->decl->name == nullptr;
}

// Finds the record of a tag in the innermost scope or creates it there. Structs and unions share
// this lookup, so `struct S` followed by `union S` in one scope is an error, not a second record.
RecordInfo *RecordTagStep(const char *name, bool is_union, SymbolEnv *env) {
  RecordInfo *record = EnvLookupRecordTagInnermost(name, &env->ephemeral);
  if (record == nullptr) {
    return is_union ? EnvNewUnionRecord(name, env) : EnvNewStructRecord(name, env);
  }
  if ((record->is_union != 0) != is_union) {
    FatalSyntaxError("Use of `%s' with tag type that does not match previous declaration", name);
  }
  return record;
}

// Called by FinishRecord after the layout, so a record seen for the first time still counts as
// undefined while its own fields are being checked and entered.
void MarkRecordDefined(RecordInfo *record) {
  if (record->defined) {
    FatalSyntaxError("Redefinition of type `%s %s'", record->is_union ? "union" : "struct",
                     record->name);
  }
  record->defined = 1;
}

const char *EnumDisplayName(const EnumInfo *info) {
  return info != nullptr && info->name != nullptr ? info->name : "<anonymous enum>";
}

// Field types are laid out and generated the same way for named and
// anonymous records.
void FinishRecord(RecordInfo *record, ParsedVarDeclList *fields, bool mark, SymbolEnv *env) {
  // The fields must be linked into the record first, because the layout functions receive nothing
  // but the record. Definitions are generated last, once the layout is there. `mark` is false for
  // anonymous records, which are created fresh and have no tag that could be defined twice.
  DeclareFields(fields, record, env);
  if (record->is_union) {
    UnionLayout(record);
  } else {
    StructLayout(record);
  }
  if (mark) MarkRecordDefined(record);
  RecordGenerateDefinitions(record, env);
}

}  // namespace

// ---- Translations -----------------------------------------------------------

CType *ParsedTypeToCType(ParsedType *type) {
  // Works recursively from the innermost type outwards: each constructor takes a reference on its
  // child and the result itself has count 0. Names must be bound and array sizes folded before the
  // call, since nothing is looked up or evaluated here.
  if (type == nullptr) FatalSyntaxError("Missing parsed type while translating to internal type");
  switch (static_cast<ParsedTypeKind>(type->kind)) {
    case PTY_BASIC:
      return CTypeBasic(static_cast<CTypeBasicKind>(type->basic.code));
    case PTY_STRUCT:
      // A null `resolved` is let through and gives a type with an unresolved record; the alias
      // case below refuses it instead.
      return CTypeStruct(static_cast<RecordInfo *>(type->named.resolved));
    case PTY_UNION:
      return CTypeUnion(static_cast<RecordInfo *>(type->named.resolved));
    case PTY_ENUM:
      return CTypeEnum(static_cast<EnumInfo *>(type->named.resolved));
    case PTY_POINTER:
      return WithinDepthLimit(CTypePointer(ParsedTypeToCType(type->pointer.pointee)), type);
    case PTY_ARRAY: {
      ParsedExpr *size = type->array.size;
      if (size == nullptr) FatalSyntaxError("Array with unknown size");
      // Only a literal is accepted: `int a[2 + 3]` must already have become 5. For fields,
      // ArrayBoundsEvalInType in CheckFieldTypes runs before this translation.
      if (size->kind != PE_INT_LIT) FatalSyntaxError("Array size was not folded to a constant");
      CType *element = ParsedTypeToCType(type->array.element);
      return WithinDepthLimit(CTypeArray(element, static_cast<uint32_t>(size->int_lit.value)),
                              type);
    }
    case PTY_STRUCT_DEF:
    case PTY_UNION_DEF:
    case PTY_ENUM_DEF:
      FatalSyntaxError("Anonymous aggregate type reached internal type translation before binding");
    case PTY_FUNCTION: {
      // The parameters are translated before the result, so a misplaced `void` among them is
      // reported ahead of an error in the result type. CTypeFunction then takes the list over.
      CTypeList *params = ParsedParamsToCTypeList(type->function.params);
      return WithinDepthLimit(CTypeFunction(ParsedTypeToCType(type->function.result), params),
                              type);
    }
    case PTY_TYPEDEF_NAME:
      if (type->named.resolved == nullptr) {
        FatalSyntaxError("Unbound type alias while translating parsed type");
      }
      return CTypeAlias(static_cast<TypeAliasInfo *>(type->named.resolved));
  }
  // Every case above returns or ends the run, so only a kind outside the enumeration gets here.
  FatalInternalError("ParsedTypeToCType: unknown parsed type kind %d", type->kind);
}

CTypeList *ParsedParamsToCTypeList(ParsedVarDeclList *params) {
  // Null is the empty list, so `f(void)` and a list without any parameters give the same result.
  if (CheckVoidParams(params)) return nullptr;
  std::vector<CType *> types;
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    ParsedType *type = ParamType(p->decl);
    if (type == nullptr) {
      FatalSyntaxError("Malformed function parameter while translating parsed type");
    }
    types.push_back(ParsedTypeToCType(type));
  }
  CTypeList *list = nullptr;
  // Cells are added at the front, so walking backwards keeps the declaration order: for (int,
  // char) the char cell is made first and the int cell is put before it. Each cell takes the first
  // reference on its type, which had count 0 in the vector.
  for (size_t i = types.size(); i-- > 0;) list = CTypeListCons(types[i], list);
  return list;
}

ParsedType *CTypeToParsedType(CType *ctype) {
  if (ctype == nullptr) FatalSyntaxError("Missing internal type while translating to parsed type");
  ParsedType *type = nullptr;
  switch (ctype->tag) {
    case CTYPE_BASIC:
      return ParsedTypeBasic(ctype->basic.kind);
    case CTYPE_STRUCT:
      // The tag name stays null; the record in `resolved` carries the identity, and
      // ParsedTypeToCType reads just that, so translating back reaches the same record.
      type = ParsedTypeStruct(nullptr);
      type->named.resolved = ctype->record;
      return type;
    case CTYPE_UNION:
      type = ParsedTypeUnion(nullptr);
      type->named.resolved = ctype->record;
      return type;
    case CTYPE_ENUM:
      type = ParsedTypeEnum(nullptr);
      type->named.resolved = ctype->enum_info;
      return type;
    case CTYPE_POINTER:
      return ParsedTypePointer(CTypeToParsedType(ctype->pointer.pointee));
    case CTYPE_ARRAY:
      // The length becomes an integer literal, the one form of array size that ParsedTypeToCType
      // accepts.
      return ParsedTypeArray(CTypeToParsedType(ctype->array.element),
                             ParsedExprIntLiteral(ctype->array.length, 0, 0, 0));
    case CTYPE_FUNCTION:
      return ParsedTypeFunction(CTypeToParsedType(ctype->function.result),
                                CTypeListToParsedParams(ctype->function.params));
    case CTYPE_ALIAS:
      // Unlike the struct, union and enum forms, an alias gets a copy of its name in addition to
      // its record.
      type = ParsedTypeTypedefName(
          xstrdup(ctype->alias != nullptr ? ctype->alias->name : nullptr));
      type->named.resolved = ctype->alias;
      return type;
  }
  FatalInternalError("CTypeToParsedType: unknown type tag %d", ctype->tag);
}

ParsedVarDeclList *CTypeListToParsedParams(const CTypeList *list) {
  std::vector<ParsedVarDecl *> decls;
  for (; list != nullptr; list = list->next) {
    if (list->type == nullptr) {
      FatalSyntaxError("Missing internal parameter type while translating type list");
    }
    ParsedTypeName *type_name = ParsedTypeNameNew(nullptr, nullptr);
    type_name->type = CTypeToParsedType(list->type);
    decls.push_back(ParsedVarDeclNew(type_name));
  }
  // An empty type list gives a null list rather than a single `void` parameter;
  // ParsedParamsToCTypeList maps both back to the empty list.
  ParsedVarDeclList *out = nullptr;
  for (size_t i = decls.size(); i-- > 0;) out = ParsedVarDeclListCons(decls[i], out);
  return out;
}

// ---- Aggregates ---------------------------------------------------------------

RecordInfo *DeclareStructTag(const char *name, SymbolEnv *env) {
  // Repeating `struct S;` in the same scope returns the record already there, defined or not, and
  // leaves it unchanged.
  return RecordTagStep(name, false, env);
}

RecordInfo *DeclareUnionTag(const char *name, SymbolEnv *env) {
  return RecordTagStep(name, true, env);
}

EnumInfo *DeclareEnumTag(const char *name, SymbolEnv *env) {
  EnumInfo *info = EnvLookupEnumTagInnermost(name, &env->ephemeral);
  return info != nullptr ? info : EnvNewEnumTagForward(name, env);
}

RecordInfo *DefineStruct(const char *name, ParsedVarDeclList *fields, int32_t field_strategy,
                         SymbolEnv *env) {
  // The tag is entered before the fields are checked, so that in `struct S { struct S *next; }`
  // the member finds this very record. It is not marked defined until FinishRecord.
  RecordInfo *record = RecordTagStep(name, false, env);
  record->field_strategy = field_strategy;
  CheckFieldTypes(fields, env);
  FinishRecord(record, fields, true, env);
  return record;
}

RecordInfo *DefineUnion(const char *name, ParsedVarDeclList *fields, SymbolEnv *env) {
  RecordInfo *record = RecordTagStep(name, true, env);
  CheckFieldTypes(fields, env);
  FinishRecord(record, fields, true, env);
  return record;
}

EnumInfo *DefineEnum(const char *name, ParsedEnumerator *enumerators, SymbolEnv *env) {
  EnumInfo *info = EnvLookupEnumTagInnermost(name, &env->ephemeral);
  if (info == nullptr) {
    info = EnvNewEnumTag(name, env);
  } else if (info->defined) {
    FatalSyntaxError("Redefinition of type `enum %s'", name);
  } else {
    // A forward-declared enum is completed in place, so types that already point to its record see
    // the definition. In contrast to records, the flag is set before the members are entered.
    info->defined = 1;
  }
  DeclareEnumerators(enumerators, 0, info, env);
  return info;
}

RecordInfo *DefineAnonymousStruct(ParsedVarDeclList *fields, int32_t field_strategy,
                                  SymbolEnv *env) {
  // There is no tag that a field could refer to, so the fields are checked before the record is
  // created.
  CheckFieldTypes(fields, env);
  RecordInfo *record = EnvNewAnonymousStruct("<anonymous struct>", &env->tables);
  record->field_strategy = field_strategy;
  FinishRecord(record, fields, false, env);
  return record;
}

RecordInfo *DefineAnonymousUnion(ParsedVarDeclList *fields, SymbolEnv *env) {
  CheckFieldTypes(fields, env);
  RecordInfo *record = EnvNewAnonymousUnion("<anonymous union>", &env->tables);
  FinishRecord(record, fields, false, env);
  return record;
}

EnumInfo *DefineAnonymousEnum(ParsedEnumerator *enumerators, SymbolEnv *env) {
  EnumInfo *info = EnvNewAnonymousEnum("<anonymous enum>", &env->tables);
  DeclareEnumerators(enumerators, 0, info, env);
  return info;
}

void CheckFieldTypes(ParsedVarDeclList *fields, SymbolEnv *env) {
  for (ParsedVarDeclList *f = fields; f != nullptr; f = f->next) {
    // A one-cell list on the stack lets the list conversion handle a single declaration. The
    // declaration itself is shared, so its converted type is visible through `f->decl` afterwards.
    // Each field thus goes through all steps before the next one is converted.
    ParsedVarDeclList single{f->decl, nullptr};
    ParsedVarDeclListConvert(&single);
    ParsedType *type = ParamType(f->decl);
    // The order matters: names are resolved before the checks look at the type, and the array
    // bounds are evaluated here because DeclareFields later translates the type and needs them as
    // literals.
    ResolveTypeNames(type, env);
    AdjustArrayParams(type);
    CheckObjectType(type);
    ArrayBoundsEvalInType(type);
    // Set after the steps above, so that the two errors below are reported at the type of this
    // field.
    SetCurrentLocationFrom(type->loc);
    if (ParsedTypeIsIncomplete(type)) FatalSyntaxError("Field has incomplete type");
    if (ParsedTypeIsFunction(type)) FatalSyntaxError("Field declared as a function");
  }
}

void DeclareFields(ParsedVarDeclList *fields, RecordInfo *record, SymbolEnv *env) {
  if (record == nullptr) FatalSyntaxError("Missing parent record while defining fields");
  std::vector<ParsedVarDecl *> decls;
  for (ParsedVarDeclList *f = fields; f != nullptr; f = f->next) decls.push_back(f->decl);
  // The last field is declared first and so gets the lowest id.
  FieldInfo *following = nullptr;
  // Going backwards, each new field can be handed its successor: for `int a; int b;` first b is
  // made with null, then a with b, and the record's list starts at a.
  for (size_t i = decls.size(); i-- > 0;) {
    ParsedVarDecl *decl = decls[i];
    if (decl != nullptr) SetCurrentLocationFrom(decl->loc);
    ParsedType *type = ParamType(decl);
    if (type == nullptr) FatalSyntaxError("Malformed field declaration");
    if (decl->name == nullptr) FatalSyntaxError("Missing field name");
    EnvScope *scope = env->ephemeral->scope;
    int found = 0;
    auto *existing = static_cast<FieldInfo *>(HashMapFind(scope->fields, decl->name, &found));
    // The map is shared by the records of the scope, so an equal name counts as a duplicate only
    // if its owner is this record. With the backward walk, the location reported for a repeated
    // name is that of the earlier declaration.
    if (found && existing != nullptr && existing->owner == record) {
      FatalSyntaxError("Duplicate member `%s'", decl->name);
    }
    following = EnvAddField(decl->name, ParsedTypeToCType(type), record, following, env);
    // A non-null location is also the mark of a bit-field: the loop below and FatalBitFieldMember
    // both read it.
    if (decl->bitfield) following->bitfield_at = xSourceLocationCopy(decl->loc);
  }
  record->fields = following;
  // Member types are complete, so their records already know their own.
  for (FieldInfo *f = following; f != nullptr && record->bitfield_member == nullptr; f = f->next) {
    record->bitfield_member = f->bitfield_at != nullptr ? f : CTypeBitFieldMember(f->ctype);
  }
}

FieldInfo *CTypeBitFieldMember(CType *type) {
  // Peels off array levels and aliases until a record or another type is reached: `struct S
  // a[3][2]` takes two steps to S. A pointer ends the loop with null, because the object it points
  // to is not part of this one. One record is enough to ask, since its `bitfield_member` already
  // covers the records nested in it.
  for (CType *t = type != nullptr ? CTypeResolveAlias(type) : nullptr; t != nullptr;
       t = t->tag == CTYPE_ARRAY ? CTypeResolveAlias(t->array.element) : nullptr) {
    if ((t->tag == CTYPE_STRUCT || t->tag == CTYPE_UNION) && t->record != nullptr) {
      return t->record->bitfield_member;
    }
  }
  return nullptr;
}

void FatalBitFieldMember(const FieldInfo *field, const char *use) {
  const SourceLocation *at = field->bitfield_at;
  AddErrorHint("The width of a bit-field is not kept: the member would be read and written as a "
               "whole object of its type, while the compiled program keeps only the bits of its "
               "width.\n");
  FatalSymexecError("Cannot verify %s: member `%s' (declared at %s:%d) is a bit-field, and the "
                    "verifier ignores bit-field widths",
                    use, field->name != nullptr ? field->name : "<anonymous>",
                    at != nullptr && at->file != nullptr ? at->file : "<unknown>",
                    at != nullptr ? at->line : 0);
}

void DeclareEnumerators(ParsedEnumerator *enumerators, int32_t start, EnumInfo *owner,
                        SymbolEnv *env) {
  // Kept in 64 bits so that the value after 2147483647 can be held and detected instead of
  // overflowing.
  int64_t running = start;
  EnumeratorInfo *first = nullptr, *previous = nullptr;
  for (ParsedEnumerator *e = enumerators; e != nullptr; e = e->next) {
    if (e->has_value && e->value_name != nullptr) {
      // Enumerators are entered one by one in this loop, so earlier ones of the same enum are
      // found too: `A = 5, B = A, C` gives 5, 5 and 6.
      EnvBinding *binding = EnvLookupBinding(e->value_name, env);
      if (binding == nullptr || binding->kind != ENV_BIND_ENUMERATOR) {
        SetCurrentLocationFrom(e->value_loc);
        AddErrorHint(
            "Enum initializer references an enumerator that has not been declared earlier in "
            "this enum or an enclosing scope.\n");
        FatalSyntaxError("Undefined enumerator `%s'", e->value_name);
      }
      running = binding->enumerator->value;
      // The name is used up here; clearing the pointer leaves no dangling one in the parse tree.
      free(e->value_name);
      e->value_name = nullptr;
    } else if (e->has_value) {
      SetCurrentLocationFrom(e->loc);
      // The literal is stored as a magnitude with a separate sign, hence the two limits:
      // 2147483648 is accepted with a minus sign and refused without.
      if ((e->negative && e->value > 2147483648ull) || (!e->negative && e->value > 2147483647ull)) {
        FatalSyntaxError("Integer literal is too large to be represented as int type");
      }
      // Widened before negating, so that a magnitude of 2147483648 becomes INT32_MIN without
      // overflow.
      running = e->negative ? -static_cast<int64_t>(e->value) : static_cast<int64_t>(e->value);
    } else if (running > INT32_MAX) {
      // The value after 2147483647 does not exist in int.
      SetCurrentLocationFrom(e->loc);
      FatalSyntaxError("Enumerator value exceeds the range of int type");
    }
    int32_t value = static_cast<int32_t>(running);
    SetCurrentLocationFrom(e->loc);
    // Only the innermost scope is searched, so an enumerator may shadow an outer name. A name
    // repeated within this enum is found as well, since its first use has already been entered.
    EnvBinding *existing = EnvLookupBindingInnermost(e->name, &env->ephemeral);
    if (existing != nullptr && existing->kind != ENV_BIND_ENUMERATOR) {
      AddErrorHint("Existing symbol kind: %s\n", EnvBindingKindName(existing->kind));
      AddErrorHint("Current symbol kind: enumerator\n");
      FatalSyntaxError("Redefinition of enumerator `%s' as different kind of symbol", e->name);
    }
    if (existing != nullptr) {
      AddErrorHint("Previous enum: %s\n", EnumDisplayName(existing->enumerator->owner));
      AddErrorHint("Previous enumerator value: %d\n", existing->enumerator->value);
      AddErrorHint("Current enum: %s\n", EnumDisplayName(owner));
      AddErrorHint("Current enumerator value: %d\n", value);
      FatalSyntaxError("Redefinition of enumerator `%s'", e->name);
    }
    EnumeratorInfo *info = EnvAddEnumerator(e->name, value, owner, nullptr, env);
    // Each enumerator is created without a successor and linked from the previous one, which keeps
    // the declaration order. `owner->enumerators` is set after the loop and becomes null for an
    // empty list.
    if (previous != nullptr) previous->next = info;
    if (first == nullptr) first = info;
    previous = info;
    running = static_cast<int64_t>(value) + 1;
  }
  owner->enumerators = first;
}

// ---- Shared reports ---------------------------------------------------------------

void IncompleteTypeError(const char *message, ParsedType *type, const char *context) {
  if (type != nullptr) {
    SetCurrentLocationFrom(type->loc);
    char *text = ParsedTypeText(type);
    AddErrorHint("Incomplete type: %s\n", text);
    free(text);
  }
  if (context != nullptr) AddErrorHint("Context: %s\n", context);
  AddErrorHint(
      "A forward-declared struct or union is incomplete until its fields are defined. Use a "
      "pointer type for opaque values, or provide the full definition before this "
      "declaration.\n");
  // The message is passed as an argument, not as the format, so a percent sign in it is printed as
  // it stands.
  FatalSyntaxError("%s", message);
}

void InvalidVoidParamError(ParsedVarDecl *param, int32_t count) {
  ParsedType *type = ParamType(param);
  // A named parameter is reported at its declaration, an unnamed one at its type.
  if (param->name != nullptr) {
    SetCurrentLocationFrom(param->loc);
  } else if (type != nullptr) {
    SetCurrentLocationFrom(type->loc);
  }
  if (param->name != nullptr) AddErrorHint("Parameter name: %s\n", param->name);
  // The fallback is duplicated as well, so that the free below holds for both branches.
  char *text = type != nullptr ? ParsedTypeText(type) : xstrdup("<unknown>");
  AddErrorHint("Parameter type: %s\n", text);
  free(text);
  AddErrorHint("Parameter count: %d\n", count);
  AddErrorHint(
      "A `void` parameter must be the only parameter in the list and must be unnamed. Use `int "
      "f(void)` for an empty parameter list, or `void *` for a pointer parameter.\n");
  FatalSyntaxError("Invalid void parameter in function parameter list");
}
