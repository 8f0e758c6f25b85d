// Name and type resolution of C type names and expressions.
#include "semantics/resolve.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/expr_side_effects.h"
#include "frontend/parse_render.h"
#include "semantics/annot_resolve.h"
#include "semantics/checks_internal.h"
#include "semantics/const_eval.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"
#include "semantics/renaming.h"
#include "semantics/typecheck.h"

// Takes the C types and expressions of the parse tree through several passes that mostly change
// the nodes in place. Conversion folds each specifier and declarator into one ParsedType tree;
// resolution then binds tags, typedef names and identifiers to the symbol environment and defines
// inline records and enums. Parameter adjustment, object-type and completeness checks and constant
// folding build on those bindings, and several of them stop with a fatal error on a node that was
// not converted or bound before. The current source location is shared state, which recursion
// moves, so it is set again where a later message needs it.
const char kNotConstantHint[] =
    "Array bounds and other compile-time constants must be integer constant expressions; "
    "variables, function calls, floating-point values, and non-integer expressions are not "
    "allowed here.\n";

namespace {


// ---- Conversion ---------------------------------------------------------------

// The innermost ParsedType node of a specifier. Names move into the node and
// stay visible through the specifier shell, which the printers still read;
// definition parts are taken out of the shell because resolution releases
// them.
ParsedType *TypeOfSpec(ParsedTypeSpec *spec) {
  ParsedType *type = nullptr;
  switch (static_cast<ParsedTypeSpecKind>(spec->kind)) {
    case PTS_BASIC:
      type = ParsedTypeBasic(spec->basic.code);
      break;
    case PTS_STRUCT:
      type = ParsedTypeStruct(spec->named.name);
      break;
    case PTS_UNION:
      type = ParsedTypeUnion(spec->named.name);
      break;
    case PTS_ENUM:
      type = ParsedTypeEnum(spec->named.name);
      break;
    case PTS_STRUCT_DEF:
      // The fields are converted while the specifier still holds them; afterwards the list moves
      // into the new type node and the specifier's pointers are cleared.
      ParsedVarDeclListConvert(spec->record.fields);
      type = ParsedTypeStructDef(spec->record.tag, spec->record.fields,
                                 spec->record.field_strategy);
      spec->record.tag = nullptr;
      spec->record.fields = nullptr;
      break;
    case PTS_UNION_DEF:
      ParsedVarDeclListConvert(spec->record.fields);
      type = ParsedTypeUnionDef(spec->record.tag, spec->record.fields);
      spec->record.tag = nullptr;
      spec->record.fields = nullptr;
      break;
    case PTS_ENUM_DEF:
      type = ParsedTypeEnumDef(spec->enum_def.tag, spec->enum_def.enumerators);
      spec->enum_def.tag = nullptr;
      spec->enum_def.enumerators = nullptr;
      break;
    case PTS_TYPEDEF_NAME:
      type = ParsedTypeTypedefName(spec->named.name);
      break;
  }
  // The switch has no default, so an unlisted kind leaves the pointer null and ends up here.
  if (type == nullptr) FatalInternalError("TypeOfSpec: unknown specifier kind %d", spec->kind);
  ParsedTypeSetLocationFrom(type, spec->loc);
  return type;
}

// ---- Resolution helpers -----------------------------------------------------------

void ResolveInitializerNames(ParsedInitializer *init, SymbolEnv *env);

// Null stands both for a missing type name and for one that was not converted yet, so callers
// report either case with a single test.
ParsedType *TypeNameType(ParsedTypeName *type_name) {
  return type_name != nullptr ? type_name->type : nullptr;
}

void ResolveRecordReference(ParsedType *type, bool is_union, SymbolEnv *env) {
  const char *word = is_union ? "union" : "struct";
  // A reference without a name is what BindDefinition leaves behind for an inline definition.
  // There is nothing to look up, but the binding must be present.
  if (type->named.name == nullptr) {
    if (type->named.resolved == nullptr) FatalSyntaxError("Missing %s tag name", word);
    return;
  }
  RecordInfo *record = EnvLookupRecordTag(type->named.name, env);
  // The tag has to be of the same sort as well: `struct T` is rejected when T names a union.
  if (record == nullptr || (record->is_union != 0) != is_union) {
    const char *name = type->named.name;
    AddErrorHint("Missing tag: %s %s\n", word, name);
    AddErrorHint(
        "Declare or define `%s %s` before using this type name. If this is only an opaque "
        "object, use a pointer type such as `%s %s *`.\n",
        word, name, word, name);
    FatalSyntaxError("Use of undeclared type `%s %s'", word, name);
  }
  type->named.resolved = record;
}

// Replaces an inline definition node by a reference to what it defined.
void BindDefinition(ParsedType *type, SymbolEnv *env) {
  // The parts are read into locals before the node is rewritten as a reference. The name is left
  // null even for a tagged definition, which later passes take as a sign that the node is bound
  // already.
  if (type->kind == PTY_ENUM_DEF) {
    char *tag = type->enum_def.tag;
    ParsedEnumerator *enumerators = type->enum_def.enumerators;
    EnumInfo *info = tag != nullptr ? DefineEnum(tag, enumerators, env)
                                    : DefineAnonymousEnum(enumerators, env);
    free(tag);
    ParsedEnumeratorListFree(enumerators);
    type->kind = PTY_ENUM;
    type->named.name = nullptr;
    type->named.resolved = info;
    return;
  }
  bool is_union = type->kind == PTY_UNION_DEF;
  char *tag = type->record.tag;
  ParsedVarDeclList *fields = type->record.fields;
  int32_t strategy = type->record.field_strategy;
  RecordInfo *record;
  if (is_union) {
    record = tag != nullptr ? DefineUnion(tag, fields, env) : DefineAnonymousUnion(fields, env);
  } else {
    record = tag != nullptr ? DefineStruct(tag, fields, strategy, env)
                            : DefineAnonymousStruct(fields, strategy, env);
  }
  // The tag and the field list belonged to the definition node. They are released once the record
  // has been defined, and the node then refers to the record alone.
  free(tag);
  ParsedVarDeclListFree(fields);
  type->kind = is_union ? PTY_UNION : PTY_STRUCT;
  type->named.name = nullptr;
  type->named.resolved = record;
}

void ResolveParamTypes(ParsedVarDeclList *params, const char *context, SymbolEnv *env) {
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    // The parameters must have been converted before; a declaration whose type slot is still empty
    // counts as malformed.
    ParsedType *type = p->decl != nullptr ? TypeNameType(p->decl->type_name) : nullptr;
    if (type == nullptr) FatalSyntaxError("Malformed parameter type in %s", context);
    ResolveTypeNames(type, env);
  }
}

void ResolveInitializerNames(ParsedInitializer *init, SymbolEnv *env) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    ResolveExprNames(init->expr, env);
    return;
  }
  // A braced list is followed item by item to any depth, as in {1, {2, n}}, where n is reached by
  // the second level of recursion.
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    ResolveInitializerNames(item->init, env);
  }
}

// Walks the same shape as ResolveInitializerNames but needs no environment, since conversion only
// rebuilds type names and looks nothing up.
void ConvertInitializerTypeNames(ParsedInitializer *init) {
  if (init == nullptr) return;
  if (init->kind == PI_EXPR) {
    ExprConvertTypeNames(init->expr);
    return;
  }
  for (ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    ConvertInitializerTypeNames(item->init);
  }
}

// ---- Call annotations ---------------------------------------------------------------

void ConvertCallAnnotationTypeNames(ParsedCallAnnotation *chain) {
  for (ParsedCallAnnotation *a = chain; a != nullptr; a = a->next) {
    // Only the bound terms can hold C type names to convert here. The type arguments are logic
    // types, which ResolveCallAnnotation hands to ResolveLogicType.
    for (ParsedTermBinding *b = a->bindings; b != nullptr; b = b->next) {
      AsrtConvertTypeNames(b->value);
    }
  }
}

// The type arguments and term bindings of one annotation, in the current
// scope. Repeated names are found at their first occurrence.
void ResolveCallAnnotation(ParsedCallAnnotation *annot, const SourceLocation *call_loc,
                           SymbolEnv *env) {
  for (ParsedTypeArg *t = annot->type_args; t != nullptr; t = t->next) {
    SetCurrentLocationFrom(call_loc);
    if (t->type == nullptr) {
      FatalSyntaxError("Missing type argument for `%s'",
                       t->name != nullptr ? t->name : "<anonymous>");
    }
    // Unnamed type arguments are exempt from the duplicate test. For named ones each entry is
    // compared with those after it, so in A, B, A the first A already raises the error.
    if (t->name != nullptr) {
      for (const ParsedTypeArg *later = t->next; later != nullptr; later = later->next) {
        if (later->name != nullptr && strcmp(later->name, t->name) == 0) {
          FatalSyntaxError("Multiple assignment to same type variable %s", t->name);
        }
      }
    }
    // The returned type replaces the slot, so the resolved type and not the parsed one is what
    // later users of the annotation see.
    t->type = ResolveLogicType(nullptr, t->type, nullptr, env);
  }
  for (ParsedTermBinding *b = annot->bindings; b != nullptr; b = b->next) {
    const SourceLocation *loc = b->value != nullptr ? b->value->loc : call_loc;
    SetCurrentLocationFrom(loc);
    if (b->name == nullptr) FatalSyntaxError("Missing virtual argument name");
    ResolveAnnotationNames(b->value, env);
    // Resolving the value moves the current location into its subterms; it is set back so that a
    // duplicate is reported at the start of the binding.
    SetCurrentLocationFrom(loc);
    for (const ParsedTermBinding *later = b->next; later != nullptr; later = later->next) {
      if (later->name != nullptr && strcmp(later->name, b->name) == 0) {
        FatalSyntaxError("Multiple assignment to same variable %s", b->name);
      }
    }
  }
}

// The copies of one annotation, one per caller specification, in the order
// of the specifications; each carries its specification's name.
struct SpecCopies {
  const ParsedCallAnnotation *source;
  const SourceLocation *call_loc;
  ParsedCallAnnotation **tail;
};

void ResolveCopyForSpec(void *, SymbolEnv *env, void *data) {
  auto *copies = static_cast<SpecCopies *>(data);
  // The copy is made from the still unresolved source. Each instance therefore resolves the names
  // afresh, and the same name can mean a different variable in each specification.
  ParsedCallAnnotation *copy = ParsedCallAnnotationCopy(copies->source);
  free(copy->name);
  // EnterSpecScope set this name just before the callback, so it is the one of the instance being
  // visited.
  copy->name = xstrdup(env->ephemeral->spec_name);
  *copies->tail = copy;
  // Moving the tail to the copy's own link makes the next copy follow it, which keeps the order of
  // the instances.
  copies->tail = &copy->next;
  ResolveCallAnnotation(copy, copies->call_loc, env);
}

// Treats each annotation of the chain detached from it; in a function with
// specifications its per-specification copies replace it.
void ResolveCallAnnotations(ParsedExpr *call, SymbolEnv *env) {
  // The chain is taken off the call and rebuilt link by link, because one annotation may be
  // replaced by several copies or by none.
  ParsedCallAnnotation *rest = call->call.annot;
  call->call.annot = nullptr;
  ParsedCallAnnotation **tail = &call->call.annot;
  while (rest != nullptr) {
    ParsedCallAnnotation *annot = rest;
    rest = annot->next;
    annot->next = nullptr;
    // The tail travels through this struct, since the callback has no other way to append to the
    // call's chain. It has to be read back afterwards.
    SpecCopies copies{annot, call->loc, tail};
    SetCurrentLocationFrom(call->loc);
    // A nonzero result means that the function has specifications and that the copies stand in for
    // the annotation, so the original is freed. With zero it is resolved itself and linked back
    // in.
    if (EnvForEachFunctionSpec(env, annot->spec_selectors, ResolveCopyForSpec, &copies) != 0) {
      tail = copies.tail;
      ParsedCallAnnotationListFree(annot);
      continue;
    }
    ResolveCallAnnotation(annot, call->loc, env);
    *tail = annot;
    tail = &annot->next;
  }
}

// ---- Completeness -------------------------------------------------------------------

ParsedType *AliasAsParsed(ParsedType *type, const char *message) {
  auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
  CType *resolved = alias != nullptr ? CTypeResolveAlias(alias->ctype) : nullptr;
  if (resolved == nullptr) FatalSyntaxError("%s", message);
  // The alias is expanded into a separate tree, which the callers free once they have their
  // answer; the node that was asked about stays unchanged.
  return CTypeToParsedType(resolved);
}

// A pointer (through pointers and typedef names) to an array whose element
// is incomplete.
bool PointsToIncompleteArray(ParsedType *type) {
  // With struct S declared but not defined, `struct S (*)[4]` gives true, because the pointee is
  // an array of an incomplete element. A plain `struct S *` gives false, as its pointee falls to
  // the default case.
  switch (type->kind) {
    case PTY_POINTER:
      return PointsToIncompleteArray(type->pointer.pointee);
    case PTY_ARRAY:
      return ParsedTypeIsIncomplete(type->array.element) != 0;
    case PTY_TYPEDEF_NAME: {
      ParsedType *copy =
          AliasAsParsed(type, "Unresolved type alias while checking incomplete pointed type");
      bool result = PointsToIncompleteArray(copy);
      // The result is taken before the expanded copy is released.
      ParsedTypeFree(copy);
      return result;
    }
    default:
      return false;
  }
}

// Adjusts a parameter's type in place. A typedef name that is replaced takes
// its name along, so the specifier shell that still shows it forgets it.
void AdjustParamSlot(ParsedTypeName *type_name) {
  ParsedType *before = type_name->type;
  ParsedTypeSpec *spec = type_name->spec;
  // A typedef name is always replaced by the type it names, which frees the
  // name the spec may share. Whether it was cannot be read from the new
  // type's address: the allocator may hand out the freed one's again.
  bool shares_freed_name = before->kind == PTY_TYPEDEF_NAME && before->named.name != nullptr &&
                           spec != nullptr && spec->kind == PTS_TYPEDEF_NAME &&
                           spec->named.name == before->named.name;
  type_name->type = AdjustParamType(before);
  if (shares_freed_name) spec->named.name = nullptr;
}

// ---- Folding ------------------------------------------------------------------------

// Releases what the node owns and makes it an integer literal; the type and
// location stay.
void BecomeIntLiteral(ParsedExpr *e, uint64_t value) {
  // A temporary heap node takes over a shallow copy of the contents, so that freeing it releases
  // the operands of the expression. It gets its own location back and a null type, which keeps the
  // location and type of the expression itself out of that release.
  ParsedExpr *shell = ParsedExprIntLiteral(0, 0, 0, 0);
  SourceLocation *shell_loc = shell->loc;
  *shell = *e;
  shell->loc = shell_loc;
  shell->type = nullptr;
  ParsedExprFree(shell);
  // The expression still holds pointers to the released operands until the literal's kind and
  // fields are written over them.
  e->kind = PE_INT_LIT;
  e->int_lit.value = value;
  e->int_lit.hex = 0;
  e->int_lit.long_count = 0;
  e->int_lit.is_unsigned = 0;
}

}  // namespace

// ---- Conversion -------------------------------------------------------------------

const char *ParsedTypeNameConvert(ParsedTypeName *type_name) {
  // Converted before: the slot is set and the shells hold nothing of their own.
  if (type_name == nullptr || type_name->type != nullptr) return nullptr;
  if (type_name->spec == nullptr) FatalSyntaxError("Missing C type");
  // The specifier and declarator stay as shells (ParsedTypeNameFree releases
  // them as such); their parts now belong to the tree.
  ParsedType *type = TypeOfSpec(type_name->spec);
  // The base type goes in by address, because each layer of the declarator wraps it and puts the
  // new outermost type in the same variable. The name is null for a declarator without an
  // identifier.
  const char *name = ParsedDeclaratorApply(&type, type_name->declarator);
  type_name->type = type;
  return name;
}

void ParsedVarDeclListConvert(ParsedVarDeclList *list) {
  for (; list != nullptr; list = list->next) {
    ParsedVarDecl *decl = list->decl;
    // Elements converted earlier are skipped, so running over the same list twice is harmless and
    // does not touch the name again.
    if (decl == nullptr || decl->type_name == nullptr || decl->type_name->type != nullptr) continue;
    // The location of the declared name is copied to the element before conversion, so messages
    // about it point to the identifier and not to its specifier.
    const SourceLocation *at = ParsedDeclaratorNameLocation(decl->type_name->declarator);
    LocationCopyInto(&decl->loc, at);
    const char *name = ParsedTypeNameConvert(decl->type_name);
    // The declarator shell never frees its identifier: the element takes it.
    decl->name = const_cast<char *>(name);
  }
}

const char *ParsedDeclaratorApply(ParsedType **slot, ParsedDeclarator *d) {
  // Each layer wraps the type built so far, and the walk goes inward to the identifier. For `int
  // *a[3]` the pointer layer turns int into pointer to int, the array layer inside it turns that
  // into array of pointer to int, and the identifier then returns a.
  for (; d != nullptr;) {
    ParsedType *inner = *slot;
    ParsedType *wrapped = nullptr;
    switch (static_cast<ParsedDeclaratorKind>(d->kind)) {
      case PD_IDENT:
        return d->ident.name;
      case PD_POINTER:
        wrapped = ParsedTypePointer(inner);
        ParsedTypeSetLocationFrom(wrapped, inner->loc);
        *slot = wrapped;
        d = d->pointer.inner;
        continue;
      case PD_ARRAY: {
        ParsedExpr *size = d->array.size;
        // The size expression may itself contain a cast or sizeof with a type name, so it is
        // converted before it moves into the array type.
        ExprConvertTypeNames(size);
        wrapped = ParsedTypeArray(inner, size);
        ParsedTypeSetLocationFrom(wrapped, inner->loc);
        *slot = wrapped;
        d = d->array.inner;
        continue;
      }
      case PD_FUNCTION: {
        ParsedVarDeclList *params = d->function.params;
        // Parameters carry their own specifiers and declarators, which go through the same
        // conversion before the list becomes part of the function type.
        ParsedVarDeclListConvert(params);
        wrapped = ParsedTypeFunction(inner, params);
        ParsedTypeSetLocationFrom(wrapped, inner->loc);
        *slot = wrapped;
        d = d->function.inner;
        continue;
      }
    }
    // The listed cases return or continue, so only an unknown kind gets this far. It would
    // otherwise loop on the same declarator.
    FatalInternalError("ParsedDeclaratorApply: unknown declarator kind %d", d->kind);
  }
  // The chain ended without an identifier, as in the type name of a cast.
  return nullptr;
}

void ExprConvertTypeNames(ParsedExpr *e) {
  if (e == nullptr) return;
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_CAST:
      // A cast still has an operand to visit, so it leaves the switch and goes on to the operand
      // walk. The two cases below are finished when they return.
      ParsedTypeNameConvert(e->cast.type_name);
      break;
    case PE_SIZEOF_TYPE:
      ParsedTypeNameConvert(e->sizeof_type.type_name);
      return;
    case PE_COMPOUND_LIT:
      ParsedTypeNameConvert(e->compound.type_name);
      ConvertInitializerTypeNames(e->compound.init);
      return;
    default:
      break;
  }
  ForEachOperand(e, true, ExprConvertTypeNames);
  // Annotations are not operands of the call, so the terms they bind need a separate walk.
  if (e->kind == PE_CALL) ConvertCallAnnotationTypeNames(e->call.annot);
}

// ---- Resolution -----------------------------------------------------------------------

void ResolveTypeNames(ParsedType *type, SymbolEnv *env) {
  if (type == nullptr) FatalSyntaxError("Missing C type");
  SetCurrentLocationFrom(type->loc);
  switch (static_cast<ParsedTypeKind>(type->kind)) {
    case PTY_BASIC:
      return;
    case PTY_STRUCT:
      ResolveRecordReference(type, false, env);
      return;
    case PTY_UNION:
      ResolveRecordReference(type, true, env);
      return;
    case PTY_ENUM: {
      // An enum without a name was bound by BindDefinition, and only its binding is checked.
      if (type->named.name == nullptr) {
        if (type->named.resolved == nullptr) FatalSyntaxError("Missing enum tag name");
        return;
      }
      EnumInfo *info = EnvLookupEnumTag(type->named.name, env);
      if (info == nullptr) {
        const char *name = type->named.name;
        AddErrorHint("Missing tag: enum %s\n", name);
        AddErrorHint("Declare or define `enum %s` before using this type name.\n", name);
        FatalSyntaxError("Use of undeclared type `enum %s'", name);
      }
      type->named.resolved = info;
      return;
    }
    case PTY_POINTER:
      ResolveTypeNames(type->pointer.pointee, env);
      return;
    case PTY_ARRAY:
      ResolveTypeNames(type->array.element, env);
      // A missing size, as in `int a[]`, is allowed and leaves only the element to resolve.
      if (type->array.size != nullptr) ResolveExprNames(type->array.size, env);
      return;
    case PTY_STRUCT_DEF:
    case PTY_UNION_DEF:
    case PTY_ENUM_DEF:
      // The node becomes a nameless reference, so resolving the same tree again takes the
      // reference case above and does not define the type twice.
      BindDefinition(type, env);
      return;
    case PTY_FUNCTION:
      // The parameters come before the result, and each is resolved in full, including any inline
      // definition in its type.
      ResolveParamTypes(type->function.params, "function type", env);
      ResolveTypeNames(type->function.result, env);
      return;
    case PTY_TYPEDEF_NAME: {
      // A node already bound (a translated CType) keeps its binding.
      if (type->named.resolved != nullptr) return;
      TypeAliasInfo *alias =
          type->named.name != nullptr ? EnvLookupTypeAlias(type->named.name, env) : nullptr;
      if (alias == nullptr) {
        FatalSyntaxError("Undeclared identifier `%s'",
                         type->named.name != nullptr ? type->named.name : "<anonymous>");
      }
      type->named.resolved = alias;
      return;
    }
  }
  FatalInternalError("ResolveTypeNames: unknown parsed type kind %d", type->kind);
}

// Resolves only what the declarator adds: array sizes and parameter types along the chain. The
// base type at its end is left alone, so a struct tag or typedef name there is neither looked up
// nor bound by this pass.
void ResolveDeclaratorTypeNames(ParsedType *type, SymbolEnv *env) {
  for (;;) {
    if (type == nullptr) FatalSyntaxError("Missing declaration type");
    SetCurrentLocationFrom(type->loc);
    switch (type->kind) {
      case PTY_POINTER:
        type = type->pointer.pointee;
        continue;
      case PTY_ARRAY:
        if (type->array.size != nullptr) ResolveExprNames(type->array.size, env);
        type = type->array.element;
        continue;
      case PTY_FUNCTION:
        ResolveParamTypes(type->function.params, "function declaration", env);
        type = type->function.result;
        continue;
      case PTY_STRUCT_DEF:
      case PTY_UNION_DEF:
      case PTY_ENUM_DEF:
        // Inline definitions must have been turned into references by ResolveTypeNames before this
        // pass, which cannot define anything.
        FatalSyntaxError(
            "Anonymous aggregate type cannot appear in a declaration-only type binding pass");
      default:
        return;
    }
  }
}

void ResolveExprNames(ParsedExpr *e, SymbolEnv *env) {
  if (e == nullptr) return;
  SetCurrentLocationFrom(e->loc);
  switch (static_cast<ParsedExprKind>(e->kind)) {
    // Literals contain no names. An enumerator node is one that an earlier visit bound, so a
    // second pass over the tree leaves it as it is.
    case PE_INT_LIT:
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_ENUMERATOR:
      return;
    case PE_VAR: {
      // The lookup is limited to names that can be C values, and the kind of binding decides
      // whether the node stays a variable or becomes an enumerator.
      EnvBinding *binding = EnvLookupCValueBinding(e->var.name, env);
      if (binding == nullptr) {
        AddErrorHint(
            "Identifier `%s' was used in C code before any visible declaration.\nDeclare a "
            "local variable, parameter, global variable, function, or enumerator named `%s' "
            "before this expression.\n",
            e->var.name, e->var.name);
        FatalSyntaxError("Use of undeclared identifier `%s'", e->var.name);
      }
      if (binding->kind == ENV_BIND_ENUMERATOR) {
        e->kind = PE_ENUMERATOR;  // the name stays in the same place
        e->enumerator.info = binding->enumerator;
      } else {
        e->var.prog_var = binding->progvar;
      }
      return;
    }
    case PE_BINOP:
      ResolveExprNames(e->binop.left, env);
      ResolveExprNames(e->binop.right, env);
      return;
    case PE_UNOP:
      ResolveExprNames(e->unop.operand, env);
      return;
    case PE_CAST:
      ResolveExprNames(e->cast.operand, env);
      // Resolving the operand has moved the current location, which is set back to the cast before
      // its type is examined.
      SetCurrentLocationFrom(e->loc);
      if (TypeNameType(e->cast.type_name) == nullptr) {
        FatalSyntaxError("Missing parsed C type in %s", "cast expression");
      }
      ResolveTypeNames(e->cast.type_name->type, env);
      return;
    case PE_SIZEOF_TYPE:
      // An empty type slot means that ExprConvertTypeNames did not run over this expression, as
      // conversion is what fills it.
      if (TypeNameType(e->sizeof_type.type_name) == nullptr) {
        FatalSyntaxError("Missing parsed C type in %s", "sizeof type expression");
      }
      ResolveTypeNames(e->sizeof_type.type_name->type, env);
      return;
    case PE_COMPOUND_LIT:
      if (TypeNameType(e->compound.type_name) == nullptr) {
        FatalSyntaxError("Missing parsed C type in %s", "compound literal");
      }
      // The type comes first, so whatever it defines inline has been defined by the time the
      // initializer is resolved.
      ResolveTypeNames(e->compound.type_name->type, env);
      ResolveInitializerNames(e->compound.init, env);
      return;
    case PE_CALL:
      // Arguments and callee are bound before the annotations. That last step may replace the
      // annotation chain but leaves the arguments as they are.
      for (ParsedArg *a = e->call.args; a != nullptr; a = a->next) ResolveExprNames(a->expr, env);
      ResolveExprNames(e->call.callee, env);
      ResolveCallAnnotations(e, env);
      return;
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_SIZEOF_EXPR:
      ResolveExprNames(e->operand.operand, env);
      return;
    case PE_INDEX:
      ResolveExprNames(e->index.array, env);
      ResolveExprNames(e->index.index, env);
      return;
    case PE_DOT:
    case PE_ARROW:
      // Only the operand is resolved. Which member is meant depends on the operand's type, which
      // this pass does not compute.
      ResolveExprNames(e->member.operand, env);
      return;
    case PE_CONDITIONAL:
      ResolveExprNames(e->conditional.cond, env);
      ResolveExprNames(e->conditional.then_expr, env);
      ResolveExprNames(e->conditional.else_expr, env);
      return;
  }
  FatalInternalError("ResolveExprNames: unknown expression kind %d", e->kind);
}

// ---- Adjustment and object types ----------------------------------------------------

void AdjustArrayParams(ParsedType *type) {
  // Walks down to a function type and adjusts its parameters. Together with AdjustParamSlot and
  // AdjustParamType it recurses, so parameters of function types nested inside parameters are
  // adjusted as well.
  for (;;) {
    if (type == nullptr) FatalSyntaxError("Missing type while adjusting array parameters");
    switch (type->kind) {
      case PTY_POINTER:
        type = type->pointer.pointee;
        continue;
      case PTY_ARRAY:
        type = type->array.element;
        continue;
      case PTY_FUNCTION:
        // The result is handled by recursion because it can lead to another function type, as when
        // a function returns a pointer to a function.
        AdjustArrayParams(type->function.result);
        for (ParsedVarDeclList *p = type->function.params; p != nullptr; p = p->next) {
          if (p->decl == nullptr || p->decl->type_name == nullptr ||
              p->decl->type_name->type == nullptr) {
            FatalSyntaxError("Malformed function parameter while adjusting array parameters");
          }
          AdjustParamSlot(p->decl->type_name);
        }
        return;
      case PTY_STRUCT_DEF:
      case PTY_UNION_DEF:
      case PTY_ENUM_DEF:
        FatalSyntaxError("Anonymous aggregate type was not resolved before array parameter adjustment");
      default:
        // Other kinds end the walk; a typedef name is not expanded here, only in AdjustParamType.
        return;
    }
  }
}

// Consumes the type it is given and returns the one to store, so a caller must not use the old
// pointer again. `int a[3]` becomes pointer to int, `int m[2][3]` becomes pointer to array of 3
// int, and a function becomes a pointer to it.
ParsedType *AdjustParamType(ParsedType *type) {
  for (;;) {
    if (type == nullptr) FatalSyntaxError("Missing parameter type before array-to-pointer adjustment");
    // Function types inside the parameter are adjusted first. On a further round this also covers
    // the type that a typedef name stood for.
    AdjustArrayParams(type);
    SetCurrentLocationFrom(type->loc);
    switch (type->kind) {
      case PTY_TYPEDEF_NAME: {
        auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
        if (alias == nullptr || alias->ctype == nullptr) {
          FatalSyntaxError("Unresolved type alias in parameter declaration");
        }
        CType *resolved = CTypeResolveAlias(alias->ctype);
        if (resolved == nullptr) FatalSyntaxError("Unresolved type alias in parameter declaration");
        // The expansion goes round the loop again, since the name may stand for an array or
        // function. With `typedef int row[4]`, a parameter of type row first becomes the array and
        // then pointer to int.
        ParsedType *replacement = CTypeToParsedType(resolved);
        ParsedTypeSetLocationFrom(replacement, type->loc);
        // The location is carried over before the old node is released.
        ParsedTypeFree(type);
        type = replacement;
        continue;
      }
      case PTY_ARRAY: {
        ParsedExpr *size = type->array.size;
        if (size != nullptr && ExprHasSideEffects(size)) {
          // The size goes away with the adjustment, but an update in it
          // would still have been evaluated.
          TypeCheckExpr(size);
          CheckConstantUpdates(size);
        }
        ParsedType *pointer = ParsedTypePointer(type->array.element);
        ParsedTypeSetLocationFrom(pointer, type->loc);
        // The element now belongs to the pointer. Clearing it here keeps the release of the array
        // node from taking the element along, while the size does go with the node.
        type->array.element = nullptr;
        ParsedTypeFree(type);
        return pointer;
      }
      case PTY_FUNCTION: {
        // Unlike the array, the function node is kept whole and becomes the pointee.
        ParsedType *pointer = ParsedTypePointer(type);
        ParsedTypeSetLocationFrom(pointer, type->loc);
        return pointer;
      }
      case PTY_STRUCT_DEF:
      case PTY_UNION_DEF:
      case PTY_ENUM_DEF:
        FatalSyntaxError(
            "Anonymous aggregate type was not resolved before parameter array-to-pointer "
            "adjustment");
      default:
        // A type that needs no adjustment comes back as the same pointer.
        return type;
    }
  }
}

void AdjustParamList(ParsedVarDeclList *params) {
  for (ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    if (p->decl == nullptr || p->decl->type_name == nullptr) {
      FatalSyntaxError("Missing parameter type before array-to-pointer adjustment");
    }
    // Going through the slot and not calling AdjustParamType directly matters for typedef names,
    // whose freed name must also disappear from the specifier.
    AdjustParamSlot(p->decl->type_name);
  }
}

// Follows pointers, arrays and parameter types in search of an array whose element is a function,
// which C does not allow.
void CheckObjectType(ParsedType *type) {
  for (;;) {
    if (type == nullptr) FatalSyntaxError("Missing C type in object-type check");
    switch (type->kind) {
      case PTY_POINTER:
        type = type->pointer.pointee;
        continue;
      case PTY_ARRAY: {
        ParsedType *element = type->array.element;
        if (element == nullptr) FatalSyntaxError("Array element type is missing");
        // The test sees through typedef names: with `typedef int fn(int)`, the declaration `fn
        // t[2]` is rejected although its element node is only a name.
        if (ParsedTypeIsFunction(element)) {
          SetCurrentLocationFrom(element->loc);
          FatalSyntaxError("Array of functions");
        }
        type = element;
        continue;
      }
      case PTY_FUNCTION:
        for (ParsedVarDeclList *p = type->function.params; p != nullptr; p = p->next) {
          // Parameter types are checked by recursion, so an array of functions is also found
          // inside a parameter of a function pointer.
          ParsedType *param = p->decl != nullptr && p->decl->type_name != nullptr
                                  ? p->decl->type_name->type
                                  : nullptr;
          if (param == nullptr) FatalSyntaxError("Malformed function parameter type");
          CheckObjectType(param);
        }
        return;
      case PTY_STRUCT_DEF:
      case PTY_UNION_DEF:
      case PTY_ENUM_DEF:
        FatalSyntaxError("Anonymous aggregate type reached object-type check before binding");
      default:
        return;
    }
  }
}

// ---- Predicates -------------------------------------------------------------------------

int32_t ParsedTypeIsIncomplete(ParsedType *type) {
  if (type == nullptr) FatalSyntaxError("Missing C type");
  switch (static_cast<ParsedTypeKind>(type->kind)) {
    case PTY_BASIC:
      // Void is the only basic type that counts as incomplete.
      return type->basic.code == PBT_VOID ? 1 : 0;
    case PTY_STRUCT:
    case PTY_UNION: {
      auto *record = static_cast<RecordInfo *>(type->named.resolved);
      // The answer depends on the bound record, so resolution must have run first.
      if (record == nullptr) {
        FatalSyntaxError(type->kind == PTY_STRUCT
                             ? "Unresolved struct type while checking completeness"
                             : "Unresolved union type while checking completeness");
      }
      // The flag is read at the time of the call. The same node can be incomplete now and complete
      // after the record's definition has been processed.
      return record->defined ? 0 : 1;
    }
    case PTY_ENUM:
    case PTY_FUNCTION:
      return 0;
    case PTY_ARRAY:
      // Only the element decides. A missing size does not make the array incomplete for this test.
      return ParsedTypeIsIncomplete(type->array.element);
    case PTY_POINTER:
      // A pointer is complete even when its pointee is not, with one exception: a pointer that
      // leads to an array of an incomplete element is reported as incomplete.
      return PointsToIncompleteArray(type->pointer.pointee) ? 1 : 0;
    case PTY_TYPEDEF_NAME: {
      ParsedType *copy = AliasAsParsed(type, "Unresolved type alias while checking completeness");
      // The expanded type is asked instead of the name, so a typedef of void or of an undefined
      // struct is incomplete too.
      int32_t result = ParsedTypeIsIncomplete(copy);
      ParsedTypeFree(copy);
      return result;
    }
    case PTY_STRUCT_DEF:
    case PTY_UNION_DEF:
    case PTY_ENUM_DEF:
      FatalSyntaxError("Anonymous aggregate type was not resolved before incomplete-type checking");
  }
  FatalInternalError("ParsedTypeIsIncomplete: unknown parsed type kind %d", type->kind);
}

int32_t ParsedTypeIsVoid(ParsedType *type) {
  if (type == nullptr) return 0;
  if (type->kind == PTY_BASIC) return type->basic.code == PBT_VOID ? 1 : 0;
  if (type->kind != PTY_TYPEDEF_NAME) return 0;
  auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
  CType *resolved = alias != nullptr ? CTypeResolveAlias(alias->ctype) : nullptr;
  // A typedef name without a usable binding is fatal here, while ParsedTypeIsFunction answers 0 in
  // that situation.
  if (resolved == nullptr) FatalSyntaxError("Unresolved type alias while checking void type");
  return CTypeIsVoid(resolved) ? 1 : 0;
}

int32_t ParsedTypeIsFunction(ParsedType *type) {
  if (type == nullptr) return 0;
  if (type->kind == PTY_FUNCTION) return 1;
  if (type->kind != PTY_TYPEDEF_NAME) return 0;
  auto *alias = static_cast<TypeAliasInfo *>(type->named.resolved);
  CType *resolved = alias != nullptr ? CTypeResolveAlias(alias->ctype) : nullptr;
  // An unresolved alias yields 0, so a caller cannot tell it from a type that is not a function.
  return resolved != nullptr && resolved->tag == CTYPE_FUNCTION ? 1 : 0;
}

// ---- Integer constants ----------------------------------------------------------------------

void FoldIntegerConstantExpr(ParsedExpr *e) {
  // With no expression there is no location or text to show, so only the general hint goes with
  // the error.
  if (e == nullptr) {
    AddErrorHint("%s", kNotConstantHint);
    FatalSyntaxError("Expression is not an integer constant expression");
  }
  // A null type means that the expression was not type checked yet. Array bounds inside it are
  // evaluated before the check; an expression that has its type already skips both steps.
  if (e->type == nullptr) {
    ArrayBoundsEvalInExpr(e);
    TypeCheckExpr(e);
  }
  int64_t value = ConstExprEvalInt64(e);
  CType *type = CTypeResolveAlias(e->type);
  // An expression of enum type is cut to the enum's compatible type.
  bool is_enum = type != nullptr && type->tag == CTYPE_ENUM;
  // Only basic and enum types can pass. Pointers, records and other types are reported even though
  // a value was computed.
  if (type == nullptr || (type->tag != CTYPE_BASIC && !is_enum)) ReportNotIntegerConstant(e);
  uint64_t bits = static_cast<uint64_t>(value);
  uint64_t cut = 0;
  // Long kinds are first mapped to the kind that the target architecture gives them, so no case
  // for plain long is needed. An enum uses the kind of its compatible type.
  switch (is_enum ? EnumCompatibleKind(type->enum_info) : ArchResolveLongKind(type->basic.kind)) {
    case CTYPE_BOOL:
    case CTYPE_UCHAR:
      // The value is reduced modulo 256: 300 becomes 44.
      cut = bits & 0xFF;
      break;
    case CTYPE_CHAR:
      // Signed kinds are cut to their width and then sign-extended to 64 bits. For char, 200 is
      // 0xC8, which reads as -56 and is stored as 0xFFFFFFFFFFFFFFC8.
      cut = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(bits & 0xFF)));
      break;
    case CTYPE_SHORT:
      cut = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(bits & 0xFFFF)));
      break;
    case CTYPE_USHORT:
      cut = bits & 0xFFFF;
      break;
    case CTYPE_INT:
      // A value of 0x80000000 becomes 0xFFFFFFFF80000000, the 64-bit form of the most negative
      // int.
      cut = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(bits & 0xFFFFFFFF)));
      break;
    case CTYPE_UINT:
      // The upper half is cleared, so -1 becomes 4294967295.
      cut = bits & 0xFFFFFFFF;
      break;
    case CTYPE_LONGLONG:
    case CTYPE_ULONGLONG:
    case CTYPE_INT128:
    case CTYPE_UINT128:
      // The evaluator delivers 64 bits, which are kept as they are, for the 128-bit kinds too.
      cut = bits;
      break;
    default:
      // Basic kinds not listed above, such as the floating-point ones, are no integer constants.
      ReportNotIntegerConstant(e);
  }
  // The node keeps its type, so later users see a plain literal that still has the type of the
  // original expression.
  BecomeIntLiteral(e, cut);
}

// Collects the hints before the fatal error, since they have to be queued when it is raised. A
// null expression is accepted and gets the general hint alone.
void ReportNotIntegerConstant(ParsedExpr *e) {
  if (e != nullptr) {
    SetCurrentLocationFrom(e->loc);
    char *text = ParsedExprToString(e);
    AddErrorHint("Expression: %s\n", text);
    free(text);
    // The type is shown only when type checking got as far as setting it.
    if (e->type != nullptr) {
      char *type = CTypeToString(e->type);
      AddErrorHint("Expression type: %s\n", type);
      free(type);
    }
  }
  AddErrorHint("%s", kNotConstantHint);
  FatalSyntaxError("Expression is not an integer constant expression");
}
