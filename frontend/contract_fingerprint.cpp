// Contract fingerprints. The grammar of the texts is a stored format: record
// files and Given manifests hold them, so every item below is fixed.
#include "frontend/contract_fingerprint.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "compiler/logic_type.h"
#include "frontend/parse_render.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

namespace {

// Size of the first binder allocation; push_binder doubles from here, so the array holds 16, then
// 32, then 64 entries.
constexpr size_t kInitialBinders = 16;

void Put(FingerprintBuilder *b, const char *text) { StrBufAppend(&b->text, text); }

// Decimal digits of value followed by the terminator, written straight
// into the text (no format pass, no temporary allocation).
void PutDecimal(FingerprintBuilder *b, bool negative, uint64_t magnitude, char terminator) {
  // 20 digits for the largest uint64_t, a sign and the terminator make 22 bytes, so 24 always
  // suffice.
  char digits[24];
  size_t at = sizeof digits;
  // The buffer fills from its end towards its start, because division yields the lowest digit
  // first. -42 is stored as ';', '2', '4', '-' and reads "-42;".
  digits[--at] = terminator;
  // The body runs before the test so that 0 still gives the digit "0".
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits[--at] = '-';
  StrBufAppendBytes(&b->text, digits + at, sizeof digits - at);
}

// Widening to 64 bits and negating as unsigned keeps INT32_MIN well defined: -2147483648 gets the
// magnitude 2147483648, which int32_t cannot hold.
void PutInt(FingerprintBuilder *b, int32_t value) {
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(value))
               : static_cast<uint64_t>(value);
  PutDecimal(b, negative, magnitude, ';');
}

void PutUnsigned(FingerprintBuilder *b, uint64_t value) { PutDecimal(b, false, value, ';'); }

// Takes over text (may be null).
void PutOwnedName(FingerprintBuilder *b, char *text) {
  // fingerprint_name copies the bytes into the text, so the string can be released right after. A
  // null string becomes "N;".
  fingerprint_name(b, text);
  free(text);
}

// A null declarator answers false: the identifier level has to exist and carry no name.
bool IsNamelessIdent(const ParsedDeclarator *d) {
  return d != nullptr && d->kind == PD_IDENT && d->ident.name == nullptr;
}

// `(void)`: exactly one parameter, basic void, declarator a bare nameless
// identifier level.
bool IsVoidParamList(const ParsedVarDeclList *params) {
  if (params == nullptr || params->next != nullptr || params->decl == nullptr) return false;
  const ParsedTypeName *t = params->decl->type_name;
  return t != nullptr && t->spec != nullptr && t->spec->kind == PTS_BASIC &&
         t->spec->basic.code == PBT_VOID && IsNamelessIdent(t->declarator);
}

// An absent list and `(void)` both count as no parameters, so `f()` and `f(void)` get the same
// text.
bool HasParams(const ParsedVarDeclList *params) {
  return params != nullptr && !IsVoidParamList(params);
}

// The level a parameter adjustment rewrites: directly outside the
// identifier, or the last level of a chain without one; null when the
// identifier is the whole chain.
const ParsedDeclarator *AdjustedLevel(const ParsedDeclarator *d) {
  // `outside` trails one level behind `d`. For `int a[3][4]` the walk meets the size 4 level, then
  // the size 3 level, then the name, and returns the size 3 level, which is the one C turns into a
  // pointer.
  const ParsedDeclarator *outside = nullptr;
  while (d != nullptr && (d->kind == PD_POINTER || d->kind == PD_ARRAY || d->kind == PD_FUNCTION)) {
    outside = d;
    d = ParsedDeclaratorInner(d);
  }
  return outside;
}

// Declared ahead because the functions recurse into each other: a type writes its parameter lists,
// and each parameter is again a type.
void WriteCType(FingerprintBuilder *b, const ParsedTypeName *type_name, bool as_parameter);

void WriteSpecifier(FingerprintBuilder *b, const ParsedTypeSpec *spec) {
  if (spec == nullptr) {
    Put(b, "N;");
    return;
  }
  // The kind code comes first, so `struct S` and `union S` differ although the name item after it
  // is the same.
  PutInt(b, spec->kind);
  switch (static_cast<ParsedTypeSpecKind>(spec->kind)) {
    case PTS_BASIC:
      PutInt(b, spec->basic.code);
      return;
    case PTS_STRUCT:
    case PTS_UNION:
    case PTS_ENUM:
    case PTS_TYPEDEF_NAME:
      fingerprint_name(b, spec->named.name);
      return;
    case PTS_STRUCT_DEF:
    case PTS_UNION_DEF:
      // The tag and the field strategy are not part of the type's text.
      for (const ParsedVarDeclList *f = spec->record.fields; f != nullptr; f = f->next) {
        // A missing declaration or type name still gives two "N;" items, one for the name and one
        // for the type, so the item count per field stays fixed. Field names are written, unlike
        // parameter names, and array fields keep their size because no adjustment applies here.
        const ParsedTypeName *field = f->decl != nullptr ? f->decl->type_name : nullptr;
        fingerprint_name(b, field != nullptr ? ParsedDeclaratorName(field->declarator) : nullptr);
        fingerprint_ctype(b, field);
      }
      // The end marker separates the last field from what follows the record. It cannot be
      // confused with a field called endfields, since names carry a length prefix.
      Put(b, "endfields;");
      return;
    case PTS_ENUM_DEF:
      for (const ParsedEnumerator *e = spec->enum_def.enumerators; e != nullptr; e = e->next) {
        fingerprint_name(b, e->name);
        // Presence is written apart from the value, so an enumerator without a value and one with
        // an explicit 0 stay different.
        PutInt(b, e->has_value);
        PutInt(b, e->negative);
        PutUnsigned(b, e->value);
        fingerprint_name(b, e->value_name);
      }
      Put(b, "endenum;");
      return;
  }
  // An unknown specifier kind has no content beyond its code.
}

void WriteParams(FingerprintBuilder *b, const ParsedVarDeclList *params) {
  if (HasParams(params)) {
    for (const ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
      // With the adjustment on, `int a[3]` and `int *a` produce the same parameter text, as they
      // declare the same parameter in C.
      WriteCType(b, p->decl != nullptr ? p->decl->type_name : nullptr, true);
    }
  }
  Put(b, "endparams;");
}

// as_parameter: an array level next to the name is written as a pointer,
// and a function level next to the name as a pointer to it.
void WriteCType(FingerprintBuilder *b, const ParsedTypeName *type_name, bool as_parameter) {
  if (type_name == nullptr) {
    Put(b, "N;");
    return;
  }
  Put(b, "type{");
  WriteSpecifier(b, type_name->spec);
  // The adjustment touches one level of this declarator. Parameters of a nested function level get
  // their own through WriteParams.
  const ParsedDeclarator *adjusted = as_parameter ? AdjustedLevel(type_name->declarator) : nullptr;
  for (const ParsedDeclarator *d = type_name->declarator; d != nullptr;
       d = ParsedDeclaratorInner(d)) {
    // The size is dropped along with the array code, so `int a[3]` and `int a[5]` agree as
    // parameters. Array levels further out still write theirs.
    if (d == adjusted && d->kind == PD_ARRAY) {
      PutInt(b, PD_POINTER);
      continue;
    }
    PutInt(b, d->kind);
    switch (d->kind) {
      case PD_POINTER:
        break;
      case PD_ARRAY:
        if (d->array.size == nullptr) {
          Put(b, "N;");
        } else {
          // The size enters as the rendered expression, a string item, so sizes are compared as
          // text.
          PutOwnedName(b, ParsedExprToString(d->array.size));
        }
        break;
      case PD_FUNCTION:
        WriteParams(b, d->function.params);
        // The pointer goes after the function because levels run from the outermost to the name. A
        // parameter `int f(int)` thus reads function, parameters, pointer, the same sequence as
        // `int (*f)(int)`.
        if (d == adjusted) PutInt(b, PD_POINTER);
        break;
      default:
        // The identifier level, or any other kind, ends the chain after its code. Its name is left
        // out here, which is what makes renaming a parameter invisible.
        Put(b, "}");
        return;
    }
  }
  // Reached when the chain runs out without an identifier level; "N;" stands in its place.
  Put(b, "N;}");
}

}  // namespace

// ---------------------------------------------------------------------------
// Builder

void fingerprint_builder_init(FingerprintBuilder *b) {
  b->text = StrBufNew();
  b->binders = nullptr;
  b->binder_count = 0;
  b->binder_capacity = 0;
}

// Releases the binder array but not the names in it, which belong to the tree.
void fingerprint_builder_free(FingerprintBuilder *b) {
  StrBufFree(&b->text);
  free(b->binders);
  b->binders = nullptr;
  b->binder_count = 0;
  b->binder_capacity = 0;
}

// Only the text is handed over. Binders already pushed stay in scope for whatever is written next.
char *fingerprint_builder_detach(FingerprintBuilder *b) { return StrBufDetach(&b->text); }

// Keeps the pointer without copying the name, so the tree must outlive the scope. A null name is
// pushed as well, because it has to occupy its position.
void push_binder(FingerprintBuilder *b, const char *name, int32_t kind) {
  if (b->binder_count == b->binder_capacity) {
    size_t capacity = b->binder_capacity == 0 ? kInitialBinders : b->binder_capacity * 2;
    b->binders = static_cast<FingerprintBinder *>(
        xrealloc(b->binders, capacity * sizeof(FingerprintBinder)));
    b->binder_capacity = capacity;
  }
  b->binders[b->binder_count++] = FingerprintBinder{name, kind};
}

// The length prefix makes any content unambiguous, even names holding ';' or '}'. "abc" becomes
// "3:abc;", and an empty string becomes "0:;", distinct from the "N;" of null.
void fingerprint_name(FingerprintBuilder *b, const char *name) {
  if (name == nullptr) {
    Put(b, "N;");
    return;
  }
  PutDecimal(b, false, strlen(name), ':');
  Put(b, name);
  Put(b, ";");
}

void fingerprint_var(FingerprintBuilder *b, const char *name, int32_t kind) {
  if (name != nullptr) {
    // Searching from the newest entry makes an inner binder shadow an outer one of the same name.
    // The kind must match too, so a type variable never captures a term. With terms x, y, x in
    // scope, x gives "bound2;" and y gives "bound1;".
    for (size_t i = b->binder_count; i > 0; i--) {
      const FingerprintBinder &e = b->binders[i - 1];
      if (e.kind == kind && e.name != nullptr && strcmp(e.name, name) == 0) {
        Put(b, "bound");
        // The position counts from the outermost binder, so a given binder has the same number at
        // every depth.
        PutInt(b, static_cast<int32_t>(i - 1));
        return;
      }
    }
  }
  // No binder matches, so the name itself counts: a variable foo gives "free3:foo;".
  Put(b, "free");
  fingerprint_name(b, name);
}

// The walk goes on after a match, so the level nearest the name wins. In `int (*f(int a))(int b)`
// it passes the list with b first and returns the one with a, f's own parameters.
const ParsedDeclarator *find_function_declarator(const ParsedDeclarator *d) {
  const ParsedDeclarator *found = nullptr;
  while (d != nullptr && (d->kind == PD_POINTER || d->kind == PD_ARRAY || d->kind == PD_FUNCTION)) {
    if (d->kind == PD_FUNCTION && HasParams(d->function.params)) found = d;
    d = ParsedDeclaratorInner(d);
  }
  return found;
}

// Leaves its binders in scope; a caller that goes on writing must save binder_count before and
// restore it after. Unnamed parameters are pushed too, so in `f(int, int y)` y is position 1.
void push_param_binders(FingerprintBuilder *b, const ParsedTypeName *type_name) {
  if (type_name == nullptr) return;
  const ParsedDeclarator *function = find_function_declarator(type_name->declarator);
  if (function == nullptr) return;
  for (const ParsedVarDeclList *p = function->function.params; p != nullptr; p = p->next) {
    const ParsedTypeName *t = p->decl != nullptr ? p->decl->type_name : nullptr;
    push_binder(b, t != nullptr ? ParsedDeclaratorName(t->declarator) : nullptr, FP_BINDER_TERM);
  }
}

void fingerprint_ctype(FingerprintBuilder *b, const ParsedTypeName *type_name) {
  WriteCType(b, type_name, false);
}

// Writes the tag before the parts, in prefix order, so nested arrows need no brackets to stay
// distinct.
void fingerprint_kind(FingerprintBuilder *b, const Kind *kind) {
  if (kind == nullptr) {
    Put(b, "N;");
    return;
  }
  PutInt(b, static_cast<int32_t>(kind->tag));
  switch (static_cast<KindTag>(kind->tag)) {
    case KIND_STAR:
      return;
    case KIND_ARROW:
      fingerprint_kind(b, kind->arrow.from);
      fingerprint_kind(b, kind->arrow.to);
      return;
    case KIND_VAR:
      fingerprint_name(b, kind->var.name);
      return;
  }
}

void fingerprint_logic_type(FingerprintBuilder *b, const Atype *type) {
  if (type == nullptr) {
    Put(b, "N;");
    return;
  }
  PutInt(b, static_cast<int32_t>(type->tag));
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
      // A constant is identified by its declaration's name alone.
      fingerprint_name(b, type->cn.decl != nullptr ? type->cn.decl->name : nullptr);
      return;
    case ATYPE_ARROW:
      fingerprint_logic_type(b, type->arrow.from);
      fingerprint_logic_type(b, type->arrow.to);
      return;
    case ATYPE_APP:
      fingerprint_logic_type(b, type->app.function);
      fingerprint_logic_type(b, type->app.argument);
      return;
    case ATYPE_QVAR:
    case ATYPE_UVAR:
      // A type variable in scope becomes its position, any other keeps its name; its kind follows
      // in either case.
      fingerprint_var(b, type->var.name, FP_BINDER_TYPE);
      fingerprint_kind(b, type->var.kind);
      return;
    case ATYPE_BOUND:
      PutInt(b, static_cast<int32_t>(type->bound.index));
      return;
  }
}

// Only the kinds reach the text; the names merely become binders. They remain in scope on return,
// and the caller ends the scope.
void fingerprint_type_binders(FingerprintBuilder *b, const ParsedTypeBinder *list) {
  for (const ParsedTypeBinder *t = list; t != nullptr; t = t->next) {
    push_binder(b, t->name, FP_BINDER_TYPE);
    fingerprint_kind(b, t->kind);
  }
  Put(b, "endtypes;");
}

void fingerprint_spec_body(FingerprintBuilder *b, const ParsedFuncSpec *spec) {
  if (spec == nullptr) {
    Put(b, "N;");
    return;
  }
  // Lowering the count again at the end drops the type and With binders together, while entries of
  // enclosing scopes stay untouched.
  size_t saved = b->binder_count;
  fingerprint_type_binders(b, spec->type_binders);
  // All With names are in scope for every With type.
  for (const ParsedBinder *w = spec->binders; w != nullptr; w = w->next) {
    push_binder(b, w->name, FP_BINDER_TERM);
  }
  // Type and With binders share one run of positions. After one parameter, a type binder A and a
  // With variable x, the three are 0, 1 and 2.
  for (const ParsedBinder *w = spec->binders; w != nullptr; w = w->next) {
    fingerprint_logic_type(b, w->type);
  }
  Put(b, "endwith;");
  for (const ParsedArrayDecl *a = spec->arrays; a != nullptr; a = a->next) {
    fingerprint_var(b, a->name, FP_BINDER_TERM);
    fingerprint_ctype(b, a->element);
    fingerprint_assertion(b, a->length);
  }
  Put(b, "endarrays;");
  fingerprint_assertion(b, spec->require);
  fingerprint_assertion(b, spec->ensure);
  b->binder_count = saved;
}

// Code 10 is never produced: PBO_EQ stays 9 and PBO_NE becomes 11. Reordering ParsedBinOp would
// change stored texts, so this mapping has to follow any such change.
int32_t fingerprint_binop_code(int32_t op) {
  if (op >= PBO_ADD && op <= PBO_EQ) return op;
  if (op >= PBO_NE && op <= PBO_SHR) return op + 1;
  FatalInternalError("Unsupported binary operator in v2 contract fingerprint");
}

void fingerprint_assertion(FingerprintBuilder *b, const ParsedAssertion *node) {
  if (node == nullptr) {
    Put(b, "N;");
    return;
  }
  // The braces and the kind code frame each node, and its operands follow in a fixed order.
  // Changing that order for any kind breaks comparison with texts already stored.
  Put(b, "ra{");
  PutInt(b, node->kind);
  switch (static_cast<ParsedAssertionKind>(node->kind)) {
    case PA_INT_LIT:
      PutUnsigned(b, node->int_value);
      break;
    case PA_FLOAT_LIT:
    case PA_REAL_LIT:
      PutOwnedName(b, ParsedAssertionToString(node));
      break;
    case PA_VAR:
      fingerprint_var(b, node->name, FP_BINDER_TERM);
      PutInt(b, node->var_mode);
      break;
    case PA_LOGIC_VAR:
      FatalError("Unexpected elaborated logic variable in spec syntax");
    case PA_BINOP:
      PutInt(b, fingerprint_binop_code(node->op));
      fingerprint_assertion(b, node->left);
      fingerprint_assertion(b, node->right);
      break;
    case PA_CONNECTIVE:
      // Connectives write their operator code unmapped, unlike the binary operators above.
      PutInt(b, node->op);
      fingerprint_assertion(b, node->left);
      fingerprint_assertion(b, node->right);
      break;
    case PA_UNOP:
      PutInt(b, node->op);
      fingerprint_assertion(b, node->operand);
      break;
    case PA_CAST:
    case PA_DEREF:
      fingerprint_ctype(b, node->type_name);
      fingerprint_assertion(b, node->operand);
      break;
    case PA_APPLY:
      fingerprint_assertion(b, node->function);
      fingerprint_assertion(b, node->argument);
      break;
    case PA_TYPED:
      fingerprint_logic_type(b, node->written_type);
      fingerprint_assertion(b, node->operand);
      break;
    case PA_TYPE_APPLY:
      fingerprint_assertion(b, node->operand);
      for (const TypeParamList *t = node->type_args; t != nullptr; t = t->next) {
        fingerprint_logic_type(b, t->type);
      }
      // Type arguments vary in number, so the list needs its own end marker.
      Put(b, "endtypeargs;");
      break;
    case PA_ADDRESS_OF:
    case PA_SHADOW:
      fingerprint_assertion(b, node->operand);
      break;
    case PA_INDEX:
      fingerprint_assertion(b, node->operand);
      fingerprint_assertion(b, node->index);
      break;
    case PA_DOT:
    case PA_ARROW:
      fingerprint_assertion(b, node->operand);
      fingerprint_name(b, node->field_name);
      fingerprint_ctype(b, node->type_name);
      break;
    case PA_QUANT: {
      PutInt(b, node->quantifier);
      // The order here sets the scopes: the type binders are visible in the binder's type, while
      // the variable is pushed after that type and so is visible only in the body. With one
      // parameter x outside, x inside `forall x` is "bound1;".
      size_t saved = b->binder_count;
      fingerprint_type_binders(b, node->type_binders);
      fingerprint_logic_type(b, node->binder_type);
      push_binder(b, node->name, FP_BINDER_TERM);
      fingerprint_assertion(b, node->body);
      b->binder_count = saved;
      break;
    }
    case PA_ENUMERATOR:
      fingerprint_name(b, node->name);
      break;
    case PA_STRING_LIT:
      fingerprint_name(b, node->text);
      break;
    case PA_EMP:
    case PA_RETURN:
    case PA_TRUE:
    case PA_FALSE:
    case PA_TIME_COST:
      break;
    case PA_SIZEOF:
      fingerprint_ctype(b, node->type_name);
      break;
    case PA_AT_NAME:
    case PA_BRANCH_QUALIFIED:
      // Both kinds share this layout; the kind code written above tells them apart.
      fingerprint_name(b, node->kind == PA_AT_NAME ? node->name : node->branch);
      fingerprint_assertion(b, node->operand);
      break;
    case PA_STORE:
      fingerprint_ctype(b, node->type_name);
      fingerprint_assertion(b, node->pointer);
      fingerprint_assertion(b, node->value);
      break;
    case PA_HAS_PERMISSION:
      fingerprint_ctype(b, node->type_name);
      fingerprint_assertion(b, node->pointer);
      break;
    case PA_FIELD_ADDRESS:
      fingerprint_ctype(b, node->type_name);
      fingerprint_name(b, node->field_name);
      fingerprint_assertion(b, node->pointer);
      break;
    case PA_POINTER_OFFSET:
      fingerprint_ctype(b, node->type_name);
      fingerprint_assertion(b, node->pointer);
      fingerprint_assertion(b, node->index);
      // A fixed item, written whatever the node holds. It belongs to the stored format, so it has
      // to stay.
      Put(b, "N;");
      break;
    case PA_ARR:
      fingerprint_ctype(b, node->type_name);
      fingerprint_assertion(b, node->pointer);
      fingerprint_assertion(b, node->length);
      fingerprint_assertion(b, node->contents);
      break;
    case PA_SATISFIES: {
      fingerprint_assertion(b, node->operand);
      // The operand is already written at this point and sees just the outer binders. The
      // function's parameters then come into scope for its nested specification, numbered after
      // the outer ones: with two binders outside, its first parameter is position 2.
      size_t saved = b->binder_count;
      push_param_binders(b, node->type_name);
      fingerprint_ctype(b, node->type_name);
      fingerprint_spec_body(b, node->spec);
      b->binder_count = saved;
      break;
    }
    // An unknown kind stops the run, since a text without its operands could make different
    // assertions compare equal.
    default:
      FatalError("Unsupported assertion node in varnel: %d", node->kind);
  }
  Put(b, "}");
}

char *signature_fingerprint(const ParsedTypeName *type_name) {
  FingerprintBuilder b;
  fingerprint_builder_init(&b);
  push_param_binders(&b, type_name);
  fingerprint_ctype(&b, type_name);
  // Detaching before the free keeps the text alive for the caller; the free then releases the
  // binder array.
  char *text = fingerprint_builder_detach(&b);
  fingerprint_builder_free(&b);
  return text;
}

// Parameters are pushed first and take the lowest positions. For `f(int a, int b)` with a With
// variable x, they are 0, 1 and 2, so a redeclaration naming them p and q yields the same text. A
// null specification gives "N;".
char *canonical_fingerprint(const ParsedTypeName *type_name, const ParsedFuncSpec *spec) {
  FingerprintBuilder b;
  fingerprint_builder_init(&b);
  push_param_binders(&b, type_name);
  fingerprint_spec_body(&b, spec);
  char *text = fingerprint_builder_detach(&b);
  fingerprint_builder_free(&b);
  return text;
}
