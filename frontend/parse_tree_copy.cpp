// Deep copies of the C parse trees and of the shared annotation records.
//
// A copy duplicates names, sub-trees and locations. Checker slots start
// empty, except that resolution words of named types and enumerators are
// shared, and counted logic types and kinds gain a reference.
#include <cstdlib>

#include "common/list.h"
#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parse_tree_alloc.h"
#include "frontend/parsed_assertion.h"

using namespace parse_tree_alloc;

namespace {

// StringListCopy turns null into an empty header; an absent list stays absent.
StringList *CopyNames(const StringList *names) {
  return names != nullptr ? StringListCopy(names) : nullptr;
}

}  // namespace

// Works on a zero-filled record, so only the fields belonging to the kind need filling and the
// rest stay null. The tag and field list of a definition are duplicated, which lets the copy be
// freed with ParsedTypeSpecFree independently of the original. A null specifier copies to null.
ParsedTypeSpec *ParsedTypeSpecCopy(const ParsedTypeSpec *spec) {
  if (spec == nullptr) return nullptr;
  auto *copy = NewRecord<ParsedTypeSpec>();
  copy->loc = SourceLocationCopy(spec->loc);
  copy->storage = spec->storage;
  copy->kind = spec->kind;
  switch (spec->kind) {
    case PTS_BASIC:
      copy->basic.code = spec->basic.code;
      break;
    case PTS_STRUCT:
    case PTS_UNION:
    case PTS_ENUM:
    case PTS_TYPEDEF_NAME:
      copy->named.name = DupName(spec->named.name);
      break;
    case PTS_STRUCT_DEF:
    case PTS_UNION_DEF:
      copy->record.tag = DupName(spec->record.tag);
      copy->record.fields = ParsedVarDeclListCopy(spec->record.fields);
      // Plain assignment is enough because ParsedTypeSpecFree does not release this slot.
      copy->record.field_strategy = spec->record.field_strategy;
      break;
    case PTS_ENUM_DEF:
      copy->enum_def.tag = DupName(spec->enum_def.tag);
      copy->enum_def.enumerators = ParsedEnumeratorListCopy(spec->enum_def.enumerators);
      break;
  }
  return copy;
}

// Recurses inwards through the inner links until it reaches an identifier or a null link. A
// pointer around an array around an identifier therefore takes three nested calls and gives three
// new records in the same order.
ParsedDeclarator *ParsedDeclaratorCopy(const ParsedDeclarator *d) {
  if (d == nullptr) return nullptr;
  auto *copy = NewRecord<ParsedDeclarator>();
  copy->loc = SourceLocationCopy(d->loc);
  copy->kind = d->kind;
  copy->bitfield = d->bitfield;
  copy->layers = d->layers;
  // The depth is carried over rather than computed again, which holds because the copy has the
  // same shape as the original.
  copy->depth = d->depth;
  switch (d->kind) {
    case PD_IDENT:
      copy->ident.name = DupName(d->ident.name);
      break;
    case PD_POINTER:
      copy->pointer.inner = ParsedDeclaratorCopy(d->pointer.inner);
      break;
    case PD_ARRAY:
      copy->array.inner = ParsedDeclaratorCopy(d->array.inner);
      // An array written without a size has a null expression here, and ParsedExprCopy passes that
      // null through.
      copy->array.size = ParsedExprCopy(d->array.size);
      break;
    case PD_FUNCTION:
      copy->function.inner = ParsedDeclaratorCopy(d->function.inner);
      copy->function.params = ParsedVarDeclListCopy(d->function.params);
      break;
  }
  return copy;
}

// Copies whichever form the type name is in: the resolved type if there is one, otherwise the
// specifier and declarator as parsed. ParsedTypeNameFree makes the same choice by the same test,
// so the two must change together.
ParsedTypeName *ParsedTypeNameCopy(const ParsedTypeName *type_name) {
  if (type_name == nullptr) return nullptr;
  auto *copy = NewRecord<ParsedTypeName>();
  if (type_name->type != nullptr) {
    // Once resolved, the specifier and declarator are shells whose contents belong to the type.
    // Copying them as well would duplicate parts through pointers they no longer own, so in the
    // copy both stay null.
    copy->type = ParsedTypeCopy(type_name->type);
  } else {
    // While unresolved, both parts still own their contents and need full copies, so that the copy
    // can be resolved or freed on its own.
    copy->spec = ParsedTypeSpecCopy(type_name->spec);
    copy->declarator = ParsedDeclaratorCopy(type_name->declarator);
  }
  return copy;
}

// Name, location and type name are duplicated because ParsedVarDeclFree frees all three together
// with the record.
ParsedVarDecl *ParsedVarDeclCopy(const ParsedVarDecl *decl) {
  if (decl == nullptr) return nullptr;
  auto *copy = NewRecord<ParsedVarDecl>();
  copy->name = DupName(decl->name);
  copy->loc = SourceLocationCopy(decl->loc);
  copy->type_name = ParsedTypeNameCopy(decl->type_name);
  copy->bitfield = decl->bitfield;
  return copy;
}

// Appends through a pointer to the slot that the next cell has to fill, first the head and then
// the next field of the newest cell. The order is kept without a special case for the first cell,
// and an empty list gives null. The other list copies here work the same way.
ParsedVarDeclList *ParsedVarDeclListCopy(const ParsedVarDeclList *list) {
  ParsedVarDeclList *head = nullptr;
  ParsedVarDeclList **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedVarDeclListCons(ParsedVarDeclCopy(list->decl), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// Here the list cell is the enumerator itself, so one record per entry is enough. The value fields
// are copied whether or not has_value is set, which keeps the copy equal to the original even
// where they are unused.
ParsedEnumerator *ParsedEnumeratorListCopy(const ParsedEnumerator *list) {
  ParsedEnumerator *head = nullptr;
  ParsedEnumerator **tail = &head;
  for (; list != nullptr; list = list->next) {
    auto *copy = NewRecord<ParsedEnumerator>();
    copy->name = DupName(list->name);
    copy->loc = SourceLocationCopy(list->loc);
    copy->has_value = list->has_value;
    copy->negative = list->negative;
    copy->value = list->value;
    // A null value name stays null, so a numeric or absent value needs no separate branch.
    copy->value_name = DupName(list->value_name);
    copy->value_loc = SourceLocationCopy(list->value_loc);
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// Rebuilds the type from the outside in, recursing through pointee, element or result. Names,
// sizes, parameters and fields become the property of the copy, as ParsedTypeFree expects when it
// frees them.
ParsedType *ParsedTypeCopy(const ParsedType *type) {
  if (type == nullptr) return nullptr;
  auto *copy = NewRecord<ParsedType>();
  copy->loc = SourceLocationCopy(type->loc);
  copy->kind = type->kind;
  switch (type->kind) {
    case PTY_BASIC:
      copy->basic.code = type->basic.code;
      break;
    case PTY_STRUCT:
    case PTY_UNION:
    case PTY_ENUM:
    case PTY_TYPEDEF_NAME:
      copy->named.name = DupName(type->named.name);
      // Sharing the word creates no second owner, since ParsedTypeFree frees the name beside it
      // and leaves this slot alone.
      copy->named.resolved = type->named.resolved;
      break;
    case PTY_POINTER:
      copy->pointer.pointee = ParsedTypeCopy(type->pointer.pointee);
      break;
    case PTY_ARRAY:
      copy->array.element = ParsedTypeCopy(type->array.element);
      copy->array.size = ParsedExprCopy(type->array.size);
      break;
    case PTY_STRUCT_DEF:
    case PTY_UNION_DEF:
      copy->record.tag = DupName(type->record.tag);
      copy->record.fields = ParsedVarDeclListCopy(type->record.fields);
      copy->record.field_strategy = type->record.field_strategy;
      break;
    case PTY_ENUM_DEF:
      copy->enum_def.tag = DupName(type->enum_def.tag);
      copy->enum_def.enumerators = ParsedEnumeratorListCopy(type->enum_def.enumerators);
      break;
    case PTY_FUNCTION:
      copy->function.result = ParsedTypeCopy(type->function.result);
      copy->function.params = ParsedVarDeclListCopy(type->function.params);
      break;
  }
  return copy;
}

// Copies the expression as the parser produced it. The type slot stays null from the zero-filled
// record, so the copy holds no CType reference and has to be checked again before its type can be
// read.
ParsedExpr *ParsedExprCopy(const ParsedExpr *e) {
  if (e == nullptr) return nullptr;
  auto *copy = NewRecord<ParsedExpr>();
  copy->loc = SourceLocationCopy(e->loc);
  copy->kind = e->kind;
  copy->depth = e->depth;
  switch (e->kind) {
    case PE_INT_LIT:
      // The literal can be assigned whole because it owns nothing; ParsedExprFree has no work to
      // do for this kind.
      copy->int_lit = e->int_lit;
      break;
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
      copy->text.text = DupName(e->text.text);
      break;
    case PE_VAR:
      copy->var.name = DupName(e->var.name);
      break;
    case PE_BINOP:
      copy->binop.op = e->binop.op;
      copy->binop.left = ParsedExprCopy(e->binop.left);
      copy->binop.right = ParsedExprCopy(e->binop.right);
      break;
    case PE_UNOP:
      copy->unop.op = e->unop.op;
      // The step, one and operand type slots of the original are left out on purpose: they are
      // counted, and copying the bare pointers would release each of them twice.
      copy->unop.operand = ParsedExprCopy(e->unop.operand);
      break;
    case PE_CAST:
      copy->cast.type_name = ParsedTypeNameCopy(e->cast.type_name);
      copy->cast.operand = ParsedExprCopy(e->cast.operand);
      break;
    case PE_CALL:
      copy->call.callee = ParsedExprCopy(e->call.callee);
      copy->call.args = ParsedArgListCopy(e->call.args);
      // The annotation chain comes across without its checked result, so a copied call starts out
      // unchecked.
      copy->call.annot = ParsedCallAnnotationCopy(e->call.annot);
      break;
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_SIZEOF_EXPR:
      copy->operand.operand = ParsedExprCopy(e->operand.operand);
      break;
    case PE_SIZEOF_TYPE:
      copy->sizeof_type.type_name = ParsedTypeNameCopy(e->sizeof_type.type_name);
      break;
    case PE_INDEX:
      copy->index.array = ParsedExprCopy(e->index.array);
      copy->index.index = ParsedExprCopy(e->index.index);
      break;
    case PE_DOT:
    case PE_ARROW:
      copy->member.operand = ParsedExprCopy(e->member.operand);
      copy->member.member = DupName(e->member.member);
      break;
    case PE_ENUMERATOR:
      copy->enumerator.name = DupName(e->enumerator.name);
      // The enumerator information is borrowed by both expressions; ParsedExprFree frees only the
      // name.
      copy->enumerator.info = e->enumerator.info;
      break;
    case PE_CONDITIONAL:
      copy->conditional.cond = ParsedExprCopy(e->conditional.cond);
      copy->conditional.then_expr = ParsedExprCopy(e->conditional.then_expr);
      copy->conditional.else_expr = ParsedExprCopy(e->conditional.else_expr);
      break;
    case PE_COMPOUND_LIT:
      copy->compound.type_name = ParsedTypeNameCopy(e->compound.type_name);
      copy->compound.init = ParsedInitializerCopy(e->compound.init);
      break;
  }
  return copy;
}

// The cell is built around a fresh expression and then receives its own where_name, which is not
// an argument of ParsedArgCons. The name may be null.
ParsedArg *ParsedArgListCopy(const ParsedArg *list) {
  ParsedArg *head = nullptr;
  ParsedArg **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedArgCons(ParsedExprCopy(list->expr), nullptr);
    (*tail)->where_name = DupName(list->where_name);
    tail = &(*tail)->next;
  }
  return head;
}

// Calls itself through ParsedInitItemListCopy for nested braces. For {1, {2, 3}} the outer list
// has two items, and the initializer of the second is again a list, with two items of its own.
ParsedInitializer *ParsedInitializerCopy(const ParsedInitializer *init) {
  if (init == nullptr) return nullptr;
  switch (init->kind) {
    case PI_EXPR:
      return ParsedInitializerExpr(ParsedExprCopy(init->expr));
    case PI_LIST:
      return ParsedInitializerList(ParsedInitItemListCopy(init->items));
  }
  // Reached only for a kind that is neither an expression nor a list. The copy then keeps the kind
  // and has nothing below it.
  auto *copy = NewRecord<ParsedInitializer>();
  copy->kind = init->kind;
  return copy;
}

// Each item owns its designator chain and its initializer, so both are copied in depth; an item
// without designators keeps a null chain.
ParsedInitItem *ParsedInitItemListCopy(const ParsedInitItem *list) {
  ParsedInitItem *head = nullptr;
  ParsedInitItem **tail = &head;
  for (; list != nullptr; list = list->next) {
    auto *copy = NewRecord<ParsedInitItem>();
    copy->kind = list->kind;
    copy->designators = ParsedDesignatorListCopy(list->designators);
    copy->init = ParsedInitializerCopy(list->init);
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// The kind decides which of the two fields is filled, and the other stays null. A designator such
// as .a[2] needs two records, one holding a field name and one an index expression.
ParsedDesignator *ParsedDesignatorListCopy(const ParsedDesignator *list) {
  ParsedDesignator *head = nullptr;
  ParsedDesignator **tail = &head;
  for (; list != nullptr; list = list->next) {
    auto *copy = NewRecord<ParsedDesignator>();
    copy->kind = list->kind;
    switch (list->kind) {
      case PDS_INDEX:
        copy->index = ParsedExprCopy(list->index);
        break;
      case PDS_FIELD:
        copy->field = DupName(list->field);
        break;
    }
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// ---------------------------------------------------------------------------
// Annotation-side records

ParsedTypeArg *ParsedTypeArgListCopy(const ParsedTypeArg *list) {
  // Every cell gets its own name and the result of AtypeClone, which are what
  // ParsedTypeArgListFree later gives to free and AtypeRelease.
  ParsedTypeArg *head = nullptr;
  ParsedTypeArg **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedTypeArgCons(DupName(list->name), AtypeClone(list->type), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// The type is stored after the cell is built because ParsedTermBindingCons takes only name, value
// and next. It needs a reference of its own, since ParsedTermBindingListFree releases it for each
// cell.
ParsedTermBinding *ParsedTermBindingListCopy(const ParsedTermBinding *list) {
  ParsedTermBinding *head = nullptr;
  ParsedTermBinding **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedTermBindingCons(DupName(list->name), ParsedAssertionCopy(list->value), nullptr);
    (*tail)->type = AtypeClone(list->type);
    tail = &(*tail)->next;
  }
  return head;
}

// The checked result and its checked_free function are not carried over. Both stay null in the
// copy, so the original remains the sole owner and ParsedCallAnnotationListFree runs the function
// once and not twice on the same data.
ParsedCallAnnotation *ParsedCallAnnotationCopy(const ParsedCallAnnotation *chain) {
  ParsedCallAnnotation *head = nullptr;
  ParsedCallAnnotation **tail = &head;
  for (; chain != nullptr; chain = chain->next) {
    auto *copy = NewRecord<ParsedCallAnnotation>();
    copy->name = DupName(chain->name);
    // Going through CopyNames keeps the difference between an annotation with no selector list and
    // one with an empty list.
    copy->spec_selectors = CopyNames(chain->spec_selectors);
    copy->spec_name = DupName(chain->spec_name);
    copy->mark_name = DupName(chain->mark_name);
    copy->by_names = CopyNames(chain->by_names);
    copy->type_args = ParsedTypeArgListCopy(chain->type_args);
    copy->bindings = ParsedTermBindingListCopy(chain->bindings);
    copy->branch_selectors = CopyNames(chain->branch_selectors);
    *tail = copy;
    tail = &copy->next;
  }
  return head;
}

// ParsedTypeBinderCons is given a kind that has already been retained, matching the KindRelease
// that ParsedTypeBinderListFree does per cell.
ParsedTypeBinder *ParsedTypeBinderListCopy(const ParsedTypeBinder *list) {
  ParsedTypeBinder *head = nullptr;
  ParsedTypeBinder **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedTypeBinderCons(DupName(list->name), KindRetain(list->kind), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// Unlike the type binder copy, this one passes the type without retaining it, because
// ParsedBinderCons does so itself. A retain here as well would leave a reference that nobody
// drops.
ParsedBinder *ParsedBinderListCopy(const ParsedBinder *list) {
  ParsedBinder *head = nullptr;
  ParsedBinder **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedBinderCons(DupName(list->name), list->type, nullptr);  // takes a reference
    tail = &(*tail)->next;
  }
  return head;
}

// The length is an annotation expression and the element a C type name, so this copy reaches into
// both kinds of tree.
ParsedArrayDecl *ParsedArrayDeclListCopy(const ParsedArrayDecl *list) {
  ParsedArrayDecl *head = nullptr;
  ParsedArrayDecl **tail = &head;
  for (; list != nullptr; list = list->next) {
    *tail = ParsedArrayDeclNew(DupName(list->name), ParsedTypeNameCopy(list->element),
                               ParsedAssertionCopy(list->length), nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

// All parts are duplicated before ParsedFuncSpecNew takes them over, including the pre- and
// postcondition trees. ParsedAssertionCopy comes here for the specification inside an assertion,
// so the two functions call each other.
ParsedFuncSpec *ParsedFuncSpecCopy(const ParsedFuncSpec *spec) {
  if (spec == nullptr) return nullptr;
  ParsedFuncSpec *copy = ParsedFuncSpecNew(
      DupName(spec->name), DupName(spec->derived_from), ParsedTypeBinderListCopy(spec->type_binders),
      ParsedBinderListCopy(spec->binders), ParsedAssertionCopy(spec->require),
      ParsedAssertionCopy(spec->ensure), ParsedArrayDeclListCopy(spec->arrays));
  // The source range is not among the constructor's arguments and has to be carried over field by
  // field.
  copy->first_line = spec->first_line;
  copy->first_column = spec->first_column;
  copy->last_line = spec->last_line;
  copy->last_column = spec->last_column;
  return copy;
}
