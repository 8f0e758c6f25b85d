// Release of the C parse trees and of the shared annotation records.
//
// Every release accepts null and frees what the record owns: sub-trees,
// strings, name lists and locations; it drops one reference per counted slot
// (CType, Atype, Kind). Resolution slots are borrowed and left alone.
#include <cstdlib>

#include "common/diag.h"
#include "common/list.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parse_tree_alloc.h"
#include "frontend/parsed_assertion.h"
#include "semantics/ctype.h"

using namespace parse_tree_alloc;

// For a specifier that still owns its contents. Once resolution has moved them into a type,
// ParsedTypeNameFree drops just the location and the record, since calling this function would
// free the tag and fields a second time.
void ParsedTypeSpecFree(ParsedTypeSpec *spec) {
  if (spec == nullptr) return;
  switch (spec->kind) {
    case PTS_BASIC:
      break;
    case PTS_STRUCT:
    case PTS_UNION:
    case PTS_ENUM:
    case PTS_TYPEDEF_NAME:
      free(spec->named.name);
      break;
    case PTS_STRUCT_DEF:
    case PTS_UNION_DEF:
      free(spec->record.tag);
      ParsedVarDeclListFree(spec->record.fields);
      break;
    case PTS_ENUM_DEF:
      free(spec->enum_def.tag);
      ParsedEnumeratorListFree(spec->enum_def.enumerators);
      break;
  }
  SourceLocationFree(spec->loc);
  free(spec);
}

// Walks inwards in a loop, so a long run of pointer, array and function layers needs no deeper
// stack. The inner link is saved before the layer is freed, because it lives in that record. Sizes
// and parameters are released on the way.
void ParsedDeclaratorFree(ParsedDeclarator *d) {
  while (d != nullptr) {
    ParsedDeclarator *inner = nullptr;
    switch (d->kind) {
      case PD_IDENT:
        free(d->ident.name);
        break;
      case PD_POINTER:
        inner = d->pointer.inner;
        break;
      case PD_ARRAY:
        ParsedExprFree(d->array.size);
        inner = d->array.inner;
        break;
      case PD_FUNCTION:
        ParsedVarDeclListFree(d->function.params);
        inner = d->function.inner;
        break;
    }
    SourceLocationFree(d->loc);
    free(d);
    d = inner;
  }
}

// Same walk as ParsedDeclaratorFree, but for a declarator whose contents have moved elsewhere.
// Only the layers and their locations go; the identifier's name, array sizes and parameter lists
// belong to their new owner and must survive.
void ParsedDeclaratorShellFree(ParsedDeclarator *d) {
  while (d != nullptr) {
    ParsedDeclarator *inner = nullptr;
    switch (d->kind) {
      case PD_IDENT:
        break;
      case PD_POINTER:
        inner = d->pointer.inner;
        break;
      case PD_ARRAY:
        inner = d->array.inner;
        break;
      case PD_FUNCTION:
        inner = d->function.inner;
        break;
    }
    SourceLocationFree(d->loc);
    free(d);
    d = inner;
  }
}

// The type pointer tells which state the name is in. If it is set, the type owns the contents and
// specifier and declarator are mere shells; if it is null, they own everything themselves.
void ParsedTypeNameFree(ParsedTypeName *type_name) {
  if (type_name == nullptr) return;
  if (type_name->type != nullptr) {
    // Resolution moved the parts of specifier and declarator into the type.
    if (type_name->spec != nullptr) {
      // Freed by hand because ParsedTypeSpecFree would also free the name, tag or field list that
      // the type below still holds. A copied type name has no specifier here at all.
      SourceLocationFree(type_name->spec->loc);
      free(type_name->spec);
    }
    ParsedDeclaratorShellFree(type_name->declarator);
    // The contents taken from the shells are released here, once, through the type.
    ParsedTypeFree(type_name->type);
  } else {
    ParsedTypeSpecFree(type_name->spec);
    ParsedDeclaratorFree(type_name->declarator);
  }
  free(type_name);
}

// The type name is freed in whichever state it is in, so a declaration may be dropped before or
// after its type is resolved.
void ParsedVarDeclFree(ParsedVarDecl *decl) {
  if (decl == nullptr) return;
  ParsedTypeNameFree(decl->type_name);
  free(decl->name);
  SourceLocationFree(decl->loc);
  free(decl);
}

// The cell and the declaration are separate allocations, so both are freed. As in the other list
// releases, next is read first because it is gone once the cell is freed.
void ParsedVarDeclListFree(ParsedVarDeclList *list) {
  while (list != nullptr) {
    ParsedVarDeclList *next = list->next;
    ParsedVarDeclFree(list->decl);
    free(list);
    list = next;
  }
}

// Both names and both locations are freed for each entry, whether or not the enumerator was given
// a value.
void ParsedEnumeratorListFree(ParsedEnumerator *list) {
  while (list != nullptr) {
    ParsedEnumerator *next = list->next;
    free(list->name);
    free(list->value_name);
    SourceLocationFree(list->loc);
    SourceLocationFree(list->value_loc);
    free(list);
    list = next;
  }
}

// Frees the whole type, down to and including the base type, together with sizes, fields and
// parameters. Use ParsedTypeShellFree instead where the base type has to outlive the layers built
// around it.
void ParsedTypeFree(ParsedType *type) {
  if (type == nullptr) return;
  switch (type->kind) {
    case PTY_BASIC:
      break;
    case PTY_STRUCT:
    case PTY_UNION:
    case PTY_ENUM:
    case PTY_TYPEDEF_NAME:
      free(type->named.name);
      break;
    case PTY_POINTER:
      ParsedTypeFree(type->pointer.pointee);
      break;
    case PTY_ARRAY:
      ParsedTypeFree(type->array.element);
      ParsedExprFree(type->array.size);
      break;
    case PTY_STRUCT_DEF:
    case PTY_UNION_DEF:
      free(type->record.tag);
      ParsedVarDeclListFree(type->record.fields);
      break;
    case PTY_ENUM_DEF:
      free(type->enum_def.tag);
      ParsedEnumeratorListFree(type->enum_def.enumerators);
      break;
    case PTY_FUNCTION:
      ParsedTypeFree(type->function.result);
      ParsedVarDeclListFree(type->function.params);
      break;
  }
  SourceLocationFree(type->loc);
  free(type);
}

// Strips the pointer, array and function layers from a type and stops at the first record of
// another kind, which stays allocated. For a pointer to an array of int, the pointer record goes
// first, then the size expression and the array record, and the int record is left. Unlike
// ParsedDeclaratorShellFree, it does free sizes and parameters.
void ParsedTypeShellFree(ParsedType *type) {
  while (type != nullptr) {
    ParsedType *inner = nullptr;
    switch (type->kind) {
      case PTY_POINTER:
        inner = type->pointer.pointee;
        break;
      case PTY_ARRAY:
        ParsedExprFree(type->array.size);
        inner = type->array.element;
        break;
      case PTY_FUNCTION:
        ParsedVarDeclListFree(type->function.params);
        inner = type->function.result;
        break;
      default:
        return;  // the base type belongs to someone else
    }
    SourceLocationFree(type->loc);
    free(type);
    type = inner;
  }
}

// The specifier that these declarators share is not reachable from the list, so whoever holds it
// must free it separately, as ParsedForInitFree does.
void ParsedInitDeclaratorListFree(ParsedInitDeclarator *list) {
  while (list != nullptr) {
    ParsedInitDeclarator *next = list->next;
    ParsedDeclaratorFree(list->declarator);
    ParsedInitializerFree(list->init);
    free(list);
    list = next;
  }
}

// Frees the operands in depth first, then the parts common to all kinds. Null operands are
// accepted, which matters after ParsedExprTakeOperand has emptied the slot of a unary operation.
void ParsedExprFree(ParsedExpr *e) {
  if (e == nullptr) return;
  switch (e->kind) {
    case PE_INT_LIT:
      break;
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
      free(e->text.text);
      break;
    case PE_VAR:
      free(e->var.name);
      break;
    case PE_BINOP:
      ParsedExprFree(e->binop.left);
      ParsedExprFree(e->binop.right);
      break;
    case PE_UNOP:
      ParsedExprFree(e->unop.operand);
      // These three slots hold counted types beside the general one released at the end.
      // ParsedExprCopy leaves them null, so a copy never drops references that belong to the
      // original.
      CTypeRelease(e->unop.step_type);
      CTypeRelease(e->unop.one_type);
      CTypeRelease(e->unop.operand_type);
      break;
    case PE_CAST:
      ParsedTypeNameFree(e->cast.type_name);
      ParsedExprFree(e->cast.operand);
      break;
    case PE_CALL:
      ParsedExprFree(e->call.callee);
      ParsedArgListFree(e->call.args);
      // Releases the whole chain, including any checked result attached to it.
      ParsedCallAnnotationListFree(e->call.annot);
      break;
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_SIZEOF_EXPR:
      ParsedExprFree(e->operand.operand);
      break;
    case PE_SIZEOF_TYPE:
      ParsedTypeNameFree(e->sizeof_type.type_name);
      break;
    case PE_INDEX:
      ParsedExprFree(e->index.array);
      ParsedExprFree(e->index.index);
      break;
    case PE_DOT:
    case PE_ARROW:
      ParsedExprFree(e->member.operand);
      free(e->member.member);
      break;
    case PE_ENUMERATOR:
      // The info pointer next to the name is borrowed and must not be freed.
      free(e->enumerator.name);
      break;
    case PE_CONDITIONAL:
      ParsedExprFree(e->conditional.cond);
      ParsedExprFree(e->conditional.then_expr);
      ParsedExprFree(e->conditional.else_expr);
      break;
    case PE_COMPOUND_LIT:
      ParsedTypeNameFree(e->compound.type_name);
      ParsedInitializerFree(e->compound.init);
      break;
  }
  // Done after the switch because an expression of any kind can carry a type.
  CTypeRelease(e->type);
  SourceLocationFree(e->loc);
  free(e);
}

// An argument owns its expression and its where_name, and both go with the cell.
void ParsedArgListFree(ParsedArg *list) {
  while (list != nullptr) {
    ParsedArg *next = list->next;
    ParsedExprFree(list->expr);
    free(list->where_name);
    free(list);
    list = next;
  }
}

// A command holds its expressions directly and has no location of its own to free. The types
// recorded for assignments and increments are counted, so each slot drops one reference.
void ParsedCommandFree(ParsedCommand *command) {
  if (command == nullptr) return;
  switch (command->kind) {
    case PC_EXPR:
      ParsedExprFree(command->expr.expr);
      break;
    case PC_ASSIGN:
      ParsedExprFree(command->assign.left);
      ParsedExprFree(command->assign.right);
      CTypeRelease(command->assign.op_type);
      CTypeRelease(command->assign.target_type);
      break;
    case PC_INCDEC:
      ParsedExprFree(command->incdec.operand);
      // The same three type slots as in a unary expression, held here by the command itself.
      CTypeRelease(command->incdec.step_type);
      CTypeRelease(command->incdec.one_type);
      CTypeRelease(command->incdec.operand_type);
      break;
  }
  free(command);
}

// Works together with ParsedInitItemListFree: a brace list frees its items, and each item frees
// its initializer through this function, so nested braces unwind to any depth.
void ParsedInitializerFree(ParsedInitializer *init) {
  if (init == nullptr) return;
  switch (init->kind) {
    case PI_EXPR:
      ParsedExprFree(init->expr);
      break;
    case PI_LIST:
      ParsedInitItemListFree(init->items);
      break;
  }
  free(init);
}

// Designators and initializer belong to the item. A missing designator chain is null and costs
// nothing.
void ParsedInitItemListFree(ParsedInitItem *list) {
  while (list != nullptr) {
    ParsedInitItem *next = list->next;
    ParsedDesignatorListFree(list->designators);
    ParsedInitializerFree(list->init);
    free(list);
    list = next;
  }
}

// The kind says which field is owned, so it must still match the filled field when the list is
// released.
void ParsedDesignatorListFree(ParsedDesignator *list) {
  while (list != nullptr) {
    ParsedDesignator *next = list->next;
    switch (list->kind) {
      case PDS_INDEX:
        ParsedExprFree(list->index);
        break;
      case PDS_FIELD:
        free(list->field);
        break;
    }
    free(list);
    list = next;
  }
}

// The two forms own different things: a command is one tree, while a declaration has one specifier
// and a list of declarators beside it.
void ParsedForInitFree(ParsedForInit *init) {
  if (init == nullptr) return;
  switch (init->kind) {
    case PFI_COMMAND:
      ParsedCommandFree(init->command);
      break;
    case PFI_DECLARATION:
      // The declarations lowered from it hold copies of the specifier, so the
      // specifier here is released in full.
      ParsedTypeSpecFree(init->decl.spec);
      // One specifier serves the whole list: for int i = 0, *p = q there is one specifier and two
      // entries here, each with its own declarator and initializer.
      ParsedInitDeclaratorListFree(init->decl.declarators);
      break;
  }
  free(init);
}

// ---------------------------------------------------------------------------
// Annotation-side records

void ParsedTypeBinderListFree(ParsedTypeBinder *list) {
  // Each binder owns its name and one reference to its kind.
  while (list != nullptr) {
    ParsedTypeBinder *next = list->next;
    free(list->name);
    KindRelease(list->kind);
    free(list);
    list = next;
  }
}

// Drops the reference that ParsedBinderCons took when the cell was made.
void ParsedBinderListFree(ParsedBinder *list) {
  while (list != nullptr) {
    ParsedBinder *next = list->next;
    free(list->name);
    AtypeRelease(list->type);
    free(list);
    list = next;
  }
}

// The nested type binders are released in full here; ParsedExternTermListShellFree is the variant
// that spares names, kinds and the type.
void ParsedExternTermListFree(ParsedExternTerm *list) {
  while (list != nullptr) {
    ParsedExternTerm *next = list->next;
    free(list->name);
    ParsedTypeBinderListFree(list->binders);
    AtypeRelease(list->type);
    free(list);
    list = next;
  }
}

void ParsedArrayDeclListFree(ParsedArrayDecl *list) {
  while (list != nullptr) {
    ParsedArrayDecl *next = list->next;
    free(list->name);
    ParsedTypeNameFree(list->element);
    ParsedAssertionFree(list->length);
    free(list);
    list = next;
  }
}

// Null parts are accepted by the list and assertion releases, so a specification without binders,
// arrays or clauses needs no special care. The clauses go through ParsedAssertionFree, which can
// come back here for a specification nested in an assertion.
void ParsedFuncSpecFree(ParsedFuncSpec *spec) {
  if (spec == nullptr) return;
  ParsedBinderListFree(spec->binders);
  ParsedTypeBinderListFree(spec->type_binders);
  ParsedAssertionFree(spec->require);
  ParsedAssertionFree(spec->ensure);
  ParsedArrayDeclListFree(spec->arrays);
  free(spec->name);
  free(spec->derived_from);
  free(spec);
}

// The list cell and the specification it points to are separate allocations.
void ParsedFuncSpecListFree(ParsedFuncSpecList *list) {
  while (list != nullptr) {
    ParsedFuncSpecList *next = list->next;
    ParsedFuncSpecFree(list->spec);
    free(list);
    list = next;
  }
}

void ParsedTypeArgListFree(ParsedTypeArg *list) {
  while (list != nullptr) {
    ParsedTypeArg *next = list->next;
    free(list->name);
    AtypeRelease(list->type);
    free(list);
    list = next;
  }
}

// The type is a reference owned by the binding, apart from any type inside the value, and is
// dropped separately.
void ParsedTermBindingListFree(ParsedTermBinding *list) {
  while (list != nullptr) {
    ParsedTermBinding *next = list->next;
    ParsedAssertionFree(list->value);
    AtypeRelease(list->type);
    free(list->name);
    free(list);
    list = next;
  }
}

// Besides the parsed parts, a link may carry a checked result of a type unknown here. It is
// released through the function stored next to it, before the link that holds both pointers is
// freed.
void ParsedCallAnnotationListFree(ParsedCallAnnotation *chain) {
  while (chain != nullptr) {
    ParsedCallAnnotation *next = chain->next;
    // Both pointers are needed. A link that was never checked, or was copied by
    // ParsedCallAnnotationCopy, has neither, and a result stored without a function is left
    // untouched.
    if (chain->checked != nullptr && chain->checked_free != nullptr) {
      chain->checked_free(chain->checked);
    }
    free(chain->name);
    StringListFree(chain->spec_selectors);
    free(chain->spec_name);
    free(chain->mark_name);
    StringListFree(chain->by_names);
    ParsedTypeArgListFree(chain->type_args);
    ParsedTermBindingListFree(chain->bindings);
    StringListFree(chain->branch_selectors);
    free(chain);
    chain = next;
  }
}

// The assertion slot may be null because ParsedAssertItemTakeAssertion has moved the tree to
// another owner; the item can still be released here afterwards.
void ParsedAssertItemListFree(ParsedAssertItem *list) {
  while (list != nullptr) {
    ParsedAssertItem *next = list->next;
    StringListFree(list->spec_selectors);
    StringListFree(list->branch_selectors);
    free(list->spec_name);
    StringListFree(list->case_names);
    ParsedAssertionFree(list->assertion);
    StringListFree(list->by_names);
    free(list);
    list = next;
  }
}

// Frees names and assertion along with the cells; where those have been handed on,
// ParsedBranchCaseListShellFree is the one to call.
void ParsedBranchCaseListFree(ParsedBranchCase *list) {
  while (list != nullptr) {
    ParsedBranchCase *next = list->next;
    StringListFree(list->names);
    ParsedAssertionFree(list->assertion);
    free(list);
    list = next;
  }
}

void ParsedGivenListFree(ParsedGiven *list) {
  while (list != nullptr) {
    ParsedGiven *next = list->next;
    free(list->name);
    free(list->source);
    free(list);
    list = next;
  }
}

// A transition has a list of sources but a single target, hence the two different ways of freeing.
void ParsedCaseTransitionListFree(ParsedCaseTransition *list) {
  while (list != nullptr) {
    ParsedCaseTransition *next = list->next;
    StringListFree(list->sources);
    free(list->target);
    free(list);
    list = next;
  }
}

// Frees the cells alone. Names and kind references must have been taken over by then, since
// nothing points to them afterwards.
void ParsedTypeBinderListShellFree(ParsedTypeBinder *list) {
  while (list != nullptr) {
    ParsedTypeBinder *next = list->next;
    free(list);
    list = next;
  }
}

// The name has moved to another owner, but the type reference has not and is dropped here. Code
// that keeps the type after this call therefore needs a reference of its own, unlike with the type
// binder shells above.
void ParsedBinderListShellFree(ParsedBinder *list) {
  while (list != nullptr) {
    ParsedBinder *next = list->next;
    AtypeRelease(list->type);
    free(list);
    list = next;
  }
}

// Leaves the name and the type reference of each term to their new owner, and treats the nested
// type binders the same way.
void ParsedExternTermListShellFree(ParsedExternTerm *list) {
  while (list != nullptr) {
    ParsedExternTerm *next = list->next;
    ParsedTypeBinderListShellFree(list->binders);
    free(list);
    list = next;
  }
}

// Names and assertion stay alive and must already be held elsewhere.
void ParsedBranchCaseListShellFree(ParsedBranchCase *list) {
  while (list != nullptr) {
    ParsedBranchCase *next = list->next;
    free(list);
    list = next;
  }
}

// Moves the operand out so that the wrapping node can be freed without it. The node must be a
// non-null unary operation; any other kind is fatal, because the operand slot belongs to that kind
// alone.
ParsedExpr *ParsedExprTakeOperand(ParsedExpr *e) {
  if (e->kind != PE_UNOP) FatalInternalError("ParsedExprTakeOperand: not a unary operation");
  ParsedExpr *operand = e->unop.operand;
  // Without this, ParsedExprFree on the node would also free the operand that the caller now owns.
  e->unop.operand = nullptr;
  return operand;
}

// The caller becomes the owner, and the emptied slot keeps ParsedAssertItemListFree from freeing
// the tree again. A second call returns null.
ParsedAssertion *ParsedAssertItemTakeAssertion(ParsedAssertItem *item) {
  ParsedAssertion *assertion = item->assertion;
  item->assertion = nullptr;
  return assertion;
}

// Same transfer as above for the name list, which the caller then has to release.
StringList *ParsedAssertItemTakeByNames(ParsedAssertItem *item) {
  StringList *names = item->by_names;
  item->by_names = nullptr;
  return names;
}
