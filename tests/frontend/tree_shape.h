// Test helper: renders parse trees as S-expressions that include every field
// and every location, so that a copy can be compared against its original
// and a constructor's result against the expected shape.
#pragma once

#include <cstdint>
#include <string>

#include "common/list.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"

namespace tree_shape {

// Keeps a null pointer apart from real text: null comes out as the bare word null, while an empty
// string comes out as two quotes.
inline std::string Str(const char *s) { return s != nullptr ? std::string("\"") + s + "\"" : "null"; }

inline std::string Loc(const SourceLocation *loc) {
  if (loc == nullptr) return "@-";
  return "@" + std::string(loc->file != nullptr ? loc->file : "?") + ":" +
         std::to_string(loc->line) + ":" + std::to_string(loc->column);
}

// A null list prints as null and a list without entries as "[]", so a copy that turns one into the
// other is noticed. Entries are unquoted and separated by one space: x and y give "[x y]".
inline std::string Names(const StringList *list) {
  if (list == nullptr) return "null";
  std::string out = "[";
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    if (n != list->head) out += " ";
    out += n->str != nullptr ? n->str : "null";
  }
  return out + "]";
}

// These three printers call each other through the helpers below: a cast holds a type name, an
// array size in a type name is an expression, and a call's annotations hold assertions. Declaring
// them first lets the helpers be defined in any order.
inline std::string Expr(const ParsedExpr *e);
inline std::string TypeName(const ParsedTypeName *t);
inline std::string Assertion(const ParsedAssertion *a);

// Serves both record fields and function parameters. The list pointer itself is the cursor, so a
// null list is simply an empty one and gives "{}".
inline std::string VarDecls(const ParsedVarDeclList *list) {
  std::string out = "{";
  for (; list != nullptr; list = list->next) {
    const ParsedVarDecl *d = list->decl;
    out += "(decl " + Str(d->name) + Loc(d->loc) + " " + TypeName(d->type_name) + ")";
  }
  return out + "}";
}

// The number, its sign flag and the named value are written whatever has_value says, so a field
// that is set although the flag is off still shows up in a comparison.
inline std::string Enumerators(const ParsedEnumerator *e) {
  std::string out = "{";
  for (; e != nullptr; e = e->next) {
    out += "(enum " + Str(e->name) + Loc(e->loc) + " " + std::to_string(e->has_value) + " " +
           std::to_string(e->negative) + " " + std::to_string(e->value) + " " +
           Str(e->value_name) + Loc(e->value_loc) + ")";
  }
  return out + "}";
}

// Writes the kind number, location and storage class before looking at the kind, then reads only
// the payload that the kind selects. A new kind needs its own case here, or its payload stays out
// of the text.
inline std::string Spec(const ParsedTypeSpec *s) {
  if (s == nullptr) return "null";
  std::string out = "(spec" + std::to_string(s->kind) + Loc(s->loc) + " sc" +
                    std::to_string(s->storage) + " ";
  switch (s->kind) {
    case PTS_BASIC: return out + std::to_string(s->basic.code) + ")";
    case PTS_STRUCT: case PTS_UNION: case PTS_ENUM: case PTS_TYPEDEF_NAME:
      return out + Str(s->named.name) + ")";
    case PTS_STRUCT_DEF: case PTS_UNION_DEF:
      return out + Str(s->record.tag) + " " + VarDecls(s->record.fields) + " " +
             std::to_string(s->record.field_strategy) + ")";
    case PTS_ENUM_DEF: return out + Str(s->enum_def.tag) + " " + Enumerators(s->enum_def.enumerators) + ")";
  }
  // Reached only by a kind without a case above. The "?" marks it in the output, and leaving out a
  // default label lets a compiler warn when an enumerator is not handled.
  return out + "?)";
}

// Recurses through the inner declarator, so the outermost layer is written first and the
// identifier ends up deepest. An array writes its inner declarator before its size, and an absent
// size shows as null. The recursion ends at an identifier, whose own name may be null, or at a
// null declarator.
inline std::string Declarator(const ParsedDeclarator *d) {
  if (d == nullptr) return "null";
  std::string out = "(d" + std::to_string(d->kind) + Loc(d->loc) + " ";
  switch (d->kind) {
    case PD_IDENT: return out + Str(d->ident.name) + ")";
    case PD_POINTER: return out + Declarator(d->pointer.inner) + ")";
    case PD_ARRAY: return out + Declarator(d->array.inner) + " " + Expr(d->array.size) + ")";
    case PD_FUNCTION:
      return out + Declarator(d->function.inner) + " " + VarDecls(d->function.params) + ")";
  }
  return out + "?)";
}

// Follows the same scheme as Spec and Declarator, but for a tree in which pointers, arrays and
// functions wrap the type they are built from. A pointer to an array therefore prints the pointer,
// then the array, then its element and size.
inline std::string Type(const ParsedType *t) {
  if (t == nullptr) return "null";
  std::string out = "(t" + std::to_string(t->kind) + Loc(t->loc) + " ";
  switch (t->kind) {
    case PTY_BASIC: return out + std::to_string(t->basic.code) + ")";
    case PTY_STRUCT: case PTY_UNION: case PTY_ENUM: case PTY_TYPEDEF_NAME:
      return out + Str(t->named.name) + ")";
    case PTY_POINTER: return out + Type(t->pointer.pointee) + ")";
    case PTY_ARRAY: return out + Type(t->array.element) + " " + Expr(t->array.size) + ")";
    case PTY_STRUCT_DEF: case PTY_UNION_DEF:
      return out + Str(t->record.tag) + " " + VarDecls(t->record.fields) + " " +
             std::to_string(t->record.field_strategy) + ")";
    case PTY_ENUM_DEF: return out + Str(t->enum_def.tag) + " " + Enumerators(t->enum_def.enumerators) + ")";
    case PTY_FUNCTION: return out + Type(t->function.result) + " " + VarDecls(t->function.params) + ")";
  }
  return out + "?)";
}

// Shows the specifier and declarator next to the type held in the same node. Each of the three
// prints null on its own when absent, so a copy that drops just one of them gives a different
// string.
inline std::string TypeName(const ParsedTypeName *t) {
  if (t == nullptr) return "null";
  return "(tn " + Spec(t->spec) + " " + Declarator(t->declarator) + " " + Type(t->type) + ")";
}

// Needed ahead of InitItems because initializer lists nest: an item holds an initializer, which
// may again be a list of items.
inline std::string Initializer(const ParsedInitializer *init);

// Writes each item's designators in list order before its value, so the path .a[2] appears as the
// quoted field a followed by the bracketed index expression. An item without designators goes
// straight from its kind to its initializer.
inline std::string InitItems(const ParsedInitItem *item) {
  std::string out = "{";
  for (; item != nullptr; item = item->next) {
    out += "(item" + std::to_string(item->kind);
    for (const ParsedDesignator *d = item->designators; d != nullptr; d = d->next) {
      // Anything other than an index designator is read as a field name.
      out += d->kind == PDS_INDEX ? " [" + Expr(d->index) + "]" : " ." + Str(d->field);
    }
    out += " " + Initializer(item->init) + ")";
  }
  return out + "}";
}

// Kinds other than PI_EXPR are taken to be lists, so a further kind would need a test of its own
// before the last return.
inline std::string Initializer(const ParsedInitializer *init) {
  if (init == nullptr) return "null";
  if (init->kind == PI_EXPR) return "(init " + Expr(init->expr) + ")";
  return "(init-list " + InitItems(init->items) + ")";
}

// The kind is reduced to present or absent, written as "kind" or "-"; its content is not rendered.
inline std::string TypeBinders(const ParsedTypeBinder *b) {
  std::string out = "{";
  for (; b != nullptr; b = b->next) {
    out += "(" + Str(b->name) + (b->kind != nullptr ? " kind" : " -") + ")";
  }
  return out + "}";
}

// As with type binders, only the presence of a type is recorded, next to the binder's name.
inline std::string Binders(const ParsedBinder *b) {
  std::string out = "{";
  for (; b != nullptr; b = b->next) out += "(" + Str(b->name) + (b->type != nullptr ? " type" : " -") + ")";
  return out + "}";
}

inline std::string FuncSpec(const ParsedFuncSpec *s) {
  if (s == nullptr) return "null";
  std::string out = "(fspec " + Str(s->name) + " " + Str(s->derived_from) + " " +
                    TypeBinders(s->type_binders) + " " + Binders(s->binders) + " " +
                    Assertion(s->require) + " " + Assertion(s->ensure) + " {";
  for (const ParsedArrayDecl *a = s->arrays; a != nullptr; a = a->next) {
    out += "(array " + Str(a->name) + " " + TypeName(a->element) + " " + Assertion(a->length) + ")";
  }
  return out + "} " + std::to_string(s->first_line) + ":" + std::to_string(s->first_column) + "-" +
         std::to_string(s->last_line) + ":" + std::to_string(s->last_column) + ")";
}

// Keeps the groups in a fixed order, with type arguments in the first inner braces and term
// bindings in the second, so an entry moved from one list to the other changes the text. Bound
// values are rendered in full, types only as present or absent.
inline std::string CallAnnotations(const ParsedCallAnnotation *c) {
  std::string out = "{";
  for (; c != nullptr; c = c->next) {
    out += "(where " + Str(c->name) + " " + Names(c->spec_selectors) + " " + Str(c->spec_name) +
           " " + Str(c->mark_name) + " " + Names(c->by_names) + " {";
    for (const ParsedTypeArg *a = c->type_args; a != nullptr; a = a->next) {
      out += "(" + Str(a->name) + (a->type != nullptr ? " type" : " -") + ")";
    }
    out += "} {";
    for (const ParsedTermBinding *b = c->bindings; b != nullptr; b = b->next) {
      out += "(" + Str(b->name) + (b->type != nullptr ? " type " : " - ") + Assertion(b->value) + ")";
    }
    out += "} " + Names(c->branch_selectors) + ")";
  }
  return out + "}";
}

// Every node starts with its kind number and location, so two kinds that share a case below, such
// as dereference and address-of, still print differently.
inline std::string Expr(const ParsedExpr *e) {
  if (e == nullptr) return "null";
  std::string out = "(e" + std::to_string(e->kind) + Loc(e->loc) + " ";
  switch (e->kind) {
    case PE_INT_LIT:
      // Base, suffix count and signedness are written beside the value, so 16 and 0x10 do not
      // compare equal.
      return out + std::to_string(e->int_lit.value) + " " + std::to_string(e->int_lit.hex) + " " +
             std::to_string(e->int_lit.long_count) + " " + std::to_string(e->int_lit.is_unsigned) + ")";
    case PE_FLOAT_LIT: case PE_STRING_LIT: return out + Str(e->text.text) + ")";
    case PE_VAR: return out + Str(e->var.name) + ")";
    case PE_BINOP:
      return out + std::to_string(e->binop.op) + " " + Expr(e->binop.left) + " " + Expr(e->binop.right) + ")";
    case PE_UNOP: return out + std::to_string(e->unop.op) + " " + Expr(e->unop.operand) + ")";
    case PE_CAST: return out + TypeName(e->cast.type_name) + " " + Expr(e->cast.operand) + ")";
    case PE_CALL: {
      out += Expr(e->call.callee) + " {";
      // Arguments keep their list order, and where_name is null for an argument that has none.
      for (const ParsedArg *a = e->call.args; a != nullptr; a = a->next) {
        out += "(arg " + Str(a->where_name) + " " + Expr(a->expr) + ")";
      }
      return out + "} " + CallAnnotations(e->call.annot) + ")";
    }
    case PE_DEREF: case PE_ADDRESS_OF: case PE_SIZEOF_EXPR: return out + Expr(e->operand.operand) + ")";
    case PE_SIZEOF_TYPE: return out + TypeName(e->sizeof_type.type_name) + ")";
    case PE_INDEX: return out + Expr(e->index.array) + " " + Expr(e->index.index) + ")";
    case PE_DOT: case PE_ARROW: return out + Expr(e->member.operand) + " " + Str(e->member.member) + ")";
    case PE_ENUMERATOR: return out + Str(e->enumerator.name) + ")";
    case PE_CONDITIONAL:
      return out + Expr(e->conditional.cond) + " " + Expr(e->conditional.then_expr) + " " +
             Expr(e->conditional.else_expr) + ")";
    case PE_COMPOUND_LIT: return out + TypeName(e->compound.type_name) + " " + Initializer(e->compound.init) + ")";
  }
  return out + "?)";
}

// A null child prints as null, which ends the recursion and lets cases print optional parts
// without testing them. The C type contributes only the mark "ct" when it is set, so attaching one
// to a node changes its text.
inline std::string Assertion(const ParsedAssertion *a) {
  if (a == nullptr) return "null";
  std::string out = "(a" + std::to_string(a->kind) + Loc(a->loc) + (a->ctype != nullptr ? " ct " : " ");
  switch (a->kind) {
    case PA_INT_LIT: return out + std::to_string(a->int_value) + ")";
    case PA_FLOAT_LIT:
      return out + std::to_string(a->float_value.kind) + " " + std::to_string(a->float_value.value.f64) + ")";
    // Guards the extra pointer step: a literal without a stored real value prints null instead of
    // being dereferenced.
    case PA_REAL_LIT: return out + Str(a->real_value != nullptr ? a->real_value->text : nullptr) + ")";
    case PA_VAR:
      return out + Str(a->name) + " " + std::to_string(a->var_mode) + " " +
             std::to_string(a->intrinsic_id) + ")";
    case PA_LOGIC_VAR: {
      int n = 0;
      // Type arguments are represented by their number alone, here and for PA_TYPE_APPLY; a list
      // of two prints 2.
      for (const TypeParamList *p = a->type_args; p != nullptr; p = p->next) n++;
      return out + std::to_string(n) + ")";
    }
    case PA_BINOP: case PA_CONNECTIVE:
      return out + std::to_string(a->op) + " " + Assertion(a->left) + " " + Assertion(a->right) + ")";
    // These kinds share the operand field. The operator number is written for all three, and the
    // kind number in the prefix tells them apart.
    case PA_UNOP: case PA_ADDRESS_OF: case PA_SHADOW:
      return out + std::to_string(a->op) + " " + Assertion(a->operand) + ")";
    case PA_CAST: case PA_DEREF:
      return out + TypeName(a->type_name) + " " + Assertion(a->operand) + ")";
    case PA_APPLY: return out + Assertion(a->function) + " " + Assertion(a->argument) + ")";
    case PA_TYPED: return out + (a->written_type ? "type " : "- ") + Assertion(a->operand) + ")";
    case PA_TYPE_APPLY: {
      int n = 0;
      for (const TypeParamList *p = a->type_args; p != nullptr; p = p->next) n++;
      return out + Assertion(a->operand) + " " + std::to_string(n) + ")";
    }
    case PA_INDEX: return out + Assertion(a->operand) + " " + Assertion(a->index) + ")";
    case PA_DOT: case PA_ARROW:
      return out + Assertion(a->operand) + " " + Str(a->field_name) + " " +
             TypeName(a->type_name) + ")";
    // Both ways of binding are written, the single name with its type mark and the type binder
    // list, so the form that is not in use shows as null or "{}".
    case PA_QUANT:
      return out + std::to_string(a->quantifier) + " " + std::to_string(a->bracketed) + " " +
             Str(a->name) + " " + TypeBinders(a->type_binders) +
             (a->binder_type ? " type " : " - ") + Assertion(a->body) + ")";
    case PA_ENUMERATOR: return out + Str(a->name) + ")";
    case PA_EMP: case PA_RETURN: case PA_TRUE: case PA_FALSE: case PA_TIME_COST: return out + ")";
    case PA_SIZEOF: return out + TypeName(a->type_name) + ")";
    case PA_AT_NAME: return out + Str(a->name) + " " + Assertion(a->operand) + ")";
    case PA_BRANCH_QUALIFIED: return out + Str(a->branch) + " " + Assertion(a->operand) + ")";
    case PA_STORE:
      return out + TypeName(a->type_name) + " " + Assertion(a->pointer) + " " + Assertion(a->value) + ")";
    case PA_HAS_PERMISSION:
      return out + TypeName(a->type_name) + " " + Assertion(a->pointer) + ")";
    case PA_FIELD_ADDRESS:
      return out + Assertion(a->pointer) + " " + TypeName(a->type_name) + " " +
             Str(a->field_name) + ")";
    case PA_POINTER_OFFSET:
      return out + Assertion(a->pointer) + " " + Assertion(a->index) + " " +
             TypeName(a->type_name) + ")";
    case PA_ARR:
      return out + Assertion(a->pointer) + " " + TypeName(a->type_name) + " " + Assertion(a->length) +
             " " + Assertion(a->contents) + ")";
    case PA_SATISFIES:
      return out + Assertion(a->operand) + " " + TypeName(a->type_name) + " " +
             FuncSpec(a->spec) + ")";
    case PA_STRING_LIT: return out + Str(a->text) + ")";
  }
  return out + "?)";
}

}  // namespace tree_shape
