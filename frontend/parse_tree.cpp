// Constructors of the C parse trees and of the shared annotation records.
#include "frontend/parse_tree.h"

#include <cstdlib>

#include "compiler/logic_type.h"
#include "frontend/expr_side_effects.h"
#include "frontend/parse_tree_alloc.h"
#include "frontend/parsed_assertion.h"

using namespace parse_tree_alloc;

namespace {

ParsedTypeSpec *NewSpec(int32_t kind) {
  auto *spec = NewRecord<ParsedTypeSpec>();
  // Each specifier gets its own copy of the location, because ParsedTypeSpecSetLocation later
  // frees and replaces it without regard to other nodes.
  spec->loc = CopyCurrentLocation();
  spec->storage = PSC_NONE;
  spec->kind = kind;
  return spec;
}

ParsedType *NewType(int32_t kind, const SourceLocation *from, bool current) {
  auto *type = NewRecord<ParsedType>();
  // When current is true, from is ignored and callers pass null for it. Otherwise the new type
  // starts where the type it wraps starts, again with a copy of its own.
  type->loc = current ? CopyCurrentLocation() : SourceLocationCopy(from);
  type->kind = kind;
  return type;
}

// Operand-built expressions start at their operand; an absent operand leaves
// the node without a location.
ParsedExpr *NewExpr(int32_t kind, const ParsedExpr *from, bool current) {
  auto *e = NewRecord<ParsedExpr>();
  e->loc = current ? CopyCurrentLocation()
                   : (from != nullptr ? SourceLocationCopy(from->loc) : nullptr);
  e->kind = kind;
  // This is a provisional value for a node without children. The constructors overwrite it through
  // WithDepth once the sub-trees are stored.
  e->depth = 1;
  return e;
}

int32_t Deepest(int32_t a, int32_t b) { return a > b ? a : b; }

// A new level over inner, whose suffix holds parts (parameters, an array
// size) of the given depth: those lie below the levels inside the suffix.
ParsedDeclarator *NewLevel(int32_t kind, ParsedDeclarator *inner, int32_t parts) {
  auto *d = NewRecord<ParsedDeclarator>();
  d->kind = kind;
  // layers counts the pointer, array and function levels above the identifier, while depth also
  // covers the sub-trees hanging off them. For an array over a plain name with size n + 1 (depth
  // 2), inside is 0 and layers is 1; the candidates beside the inner depth are 1 + 1 = 2 and 0 + 1
  // + 2 = 3, so depth is 3. A pointer over that array has layers 2 and keeps depth 3.
  int32_t inside = inner != nullptr ? inner->layers : 0;
  d->layers = inside + 1;
  d->depth = Deepest(Deepest(ParsedDeclaratorDepth(inner), d->layers + 1), inside + 1 + parts);
  return d;
}

// The values of an initializer list; a nested list counts as one level (the
// parser's own stack bounds how deep braces can nest).
int32_t InitializerDepth(const ParsedInitializer *init) {
  if (init == nullptr) return 0;
  if (init->kind == PI_EXPR) return ParsedExprDepth(init->expr);
  // Starting at 1 makes the braces count even when the list is empty or holds only nested lists.
  // For {1, a + b} the two values have depths 1 and 2, so the result is 2.
  int32_t depth = 1;
  for (const ParsedInitItem *item = init->items; item != nullptr; item = item->next) {
    if (item->init != nullptr && item->init->kind == PI_EXPR)
      depth = Deepest(depth, ParsedExprDepth(item->init->expr));
  }
  return depth;
}

// Sets the depth of a node whose sub-trees are in place.
ParsedExpr *WithDepth(ParsedExpr *e) {
  // The depth is one more than that of the deepest child, and 1 for a leaf. In a + b * 2 the
  // leaves have 1, the product 2 and the sum 3. The children must already be stored in e with
  // their own depths set, which is why the constructors call this last. The result is stored, not
  // recomputed, so replacing a child later leaves it unchanged.
  int32_t below = 0;
  // There is no default case, which lets a compiler warn when a new kind is not handled. A code
  // outside the enum falls through with below at 0 and gets depth 1.
  switch (static_cast<ParsedExprKind>(e->kind)) {
    case PE_INT_LIT:
    case PE_FLOAT_LIT:
    case PE_STRING_LIT:
    case PE_VAR:
    case PE_ENUMERATOR:
      break;
    case PE_BINOP:
      below = Deepest(ParsedExprDepth(e->binop.left), ParsedExprDepth(e->binop.right));
      break;
    case PE_UNOP:
      below = ParsedExprDepth(e->unop.operand);
      break;
    case PE_CAST:
      below = Deepest(ParsedTypeNameDepth(e->cast.type_name), ParsedExprDepth(e->cast.operand));
      break;
    case PE_CALL:
      // Callee, annotation and arguments all lie directly below the call, so a long argument list
      // adds no depth by its length. For f(a, b + c) the deepest part is b + c with 2, and the
      // call gets 3.
      below = Deepest(ParsedExprDepth(e->call.callee), ParsedCallAnnotationDepth(e->call.annot));
      for (const ParsedArg *a = e->call.args; a != nullptr; a = a->next)
        below = Deepest(below, ParsedExprDepth(a->expr));
      break;
    case PE_DEREF:
    case PE_ADDRESS_OF:
    case PE_SIZEOF_EXPR:
      below = ParsedExprDepth(e->operand.operand);
      break;
    case PE_SIZEOF_TYPE:
      below = ParsedTypeNameDepth(e->sizeof_type.type_name);
      break;
    case PE_INDEX:
      below = Deepest(ParsedExprDepth(e->index.array), ParsedExprDepth(e->index.index));
      break;
    case PE_DOT:
    case PE_ARROW:
      below = ParsedExprDepth(e->member.operand);
      break;
    case PE_CONDITIONAL:
      below = Deepest(ParsedExprDepth(e->conditional.cond),
                      Deepest(ParsedExprDepth(e->conditional.then_expr),
                              ParsedExprDepth(e->conditional.else_expr)));
      break;
    case PE_COMPOUND_LIT:
      // Both the written type and the values in the braces can be the deeper part, so both are
      // measured.
      below = Deepest(ParsedTypeNameDepth(e->compound.type_name),
                      InitializerDepth(e->compound.init));
      break;
  }
  e->depth = below + 1;
  return e;
}

}  // namespace

int32_t ParsedTypeNameDepth(const ParsedTypeName *type_name) {
  if (type_name == nullptr) return 0;
  // A type name without a declarator, such as plain int, still counts as one level; only an absent
  // type name counts as none.
  return Deepest(ParsedDeclaratorDepth(type_name->declarator), 1);
}

int32_t ParsedCallAnnotationDepth(const ParsedCallAnnotation *chain) {
  // The links of a chain lie side by side, so the result is the maximum over all bound values and
  // not a sum. A chain without bindings gives 0 and does not deepen the call that carries it.
  int32_t depth = 0;
  for (; chain != nullptr; chain = chain->next) {
    for (const ParsedTermBinding *b = chain->bindings; b != nullptr; b = b->next)
      if (b->value != nullptr) depth = Deepest(depth, b->value->depth);
  }
  return depth;
}

PtrCell *PtrCellNew(void *value, PtrCell *next) {
  auto *cell = NewRecord<PtrCell>();
  // The value is untyped and stored without a copy. The fan-out builders below read it as a char
  // pointer, move it into their record and free only the cell.
  cell->value = value;
  cell->next = next;
  return cell;
}

void SourceLocationReplace(SourceLocation **slot, const char *file, int32_t line,
                           int32_t column) {
  // Here slot is the address of a node's location pointer, so the node sees the new location at
  // once. The old one is freed before the new one is built, so file must not point into it.
  if (slot == nullptr) return;
  SourceLocationFree(*slot);
  *slot = SourceLocationNew(file, line, column);
}

// ---------------------------------------------------------------------------
// Specifiers

ParsedTypeSpec *ParsedTypeSpecBasic(int32_t code) {
  ParsedTypeSpec *spec = NewSpec(PTS_BASIC);
  spec->basic.code = code;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecStruct(char *tag) {
  ParsedTypeSpec *spec = NewSpec(PTS_STRUCT);
  // The name is stored without a copy and has to live as long as the node. Struct, union, enum and
  // typedef names all use the member named, so kind is what tells them apart.
  spec->named.name = tag;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecUnion(char *tag) {
  ParsedTypeSpec *spec = NewSpec(PTS_UNION);
  spec->named.name = tag;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecEnum(char *tag) {
  ParsedTypeSpec *spec = NewSpec(PTS_ENUM);
  spec->named.name = tag;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecStructDef(char *tag, ParsedVarDeclList *fields, int32_t strategy) {
  ParsedTypeSpec *spec = NewSpec(PTS_STRUCT_DEF);
  spec->record.tag = tag;
  spec->record.fields = fields;
  // The strategy code is stored unchecked. ParsedTypeSpecUnionDef fills the same record member but
  // has no strategy to set.
  spec->record.field_strategy = strategy;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecUnionDef(char *tag, ParsedVarDeclList *fields) {
  ParsedTypeSpec *spec = NewSpec(PTS_UNION_DEF);
  spec->record.tag = tag;
  spec->record.fields = fields;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecEnumDef(char *tag, ParsedEnumerator *enumerators) {
  ParsedTypeSpec *spec = NewSpec(PTS_ENUM_DEF);
  spec->enum_def.tag = tag;
  spec->enum_def.enumerators = enumerators;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecTypedefName(char *name) {
  ParsedTypeSpec *spec = NewSpec(PTS_TYPEDEF_NAME);
  spec->named.name = name;
  return spec;
}

ParsedTypeSpec *ParsedTypeSpecSetExtern(ParsedTypeSpec *spec) {
  // The same node is returned, so the call can be nested in a larger expression, and a null
  // specifier passes through.
  if (spec != nullptr) spec->storage = PSC_EXTERN;
  return spec;
}

void ParsedTypeSpecSetLocation(ParsedTypeSpec *spec, const char *file, int32_t line,
                               int32_t column) {
  if (spec != nullptr) SourceLocationReplace(&spec->loc, file, line, column);
}

// ---------------------------------------------------------------------------
// Declarators and type names

ParsedDeclarator *ParsedDeclaratorIdent(char *name) {
  auto *d = NewRecord<ParsedDeclarator>();
  d->loc = CopyCurrentLocation();
  d->kind = PD_IDENT;
  // A name is the innermost level. NewLevel counts upward from inner->layers, which is not set
  // here, so it depends on NewRecord leaving layers at 0.
  d->depth = 1;
  d->ident.name = name;
  return d;
}

ParsedDeclarator *ParsedDeclaratorPointer(ParsedDeclarator *inner) {
  // A pointer level has no sub-tree of its own, hence parts is 0. Its location is the current one,
  // while array and function levels copy that of the declarator they follow.
  ParsedDeclarator *d = NewLevel(PD_POINTER, inner, 0);
  d->loc = CopyCurrentLocation();
  d->pointer.inner = inner;
  return d;
}

ParsedDeclarator *ParsedDeclaratorArray(ParsedDeclarator *inner, ParsedExpr *size) {
  // The size contributes its depth to the level, so it must be fully built before this call. The
  // location copied below is separate from the inner one, so either node can be moved alone.
  ParsedDeclarator *d = NewLevel(PD_ARRAY, inner, ParsedExprDepth(size));
  d->loc = inner != nullptr ? SourceLocationCopy(inner->loc) : nullptr;
  d->array.inner = inner;
  d->array.size = size;
  return d;
}

ParsedDeclarator *ParsedDeclaratorFunction(ParsedDeclarator *inner, ParsedVarDeclList *params) {
  int32_t deepest = 0;
  // Only the deepest parameter type counts, since parameters lie side by side. For f(int x, int
  // *p) the type names have depths 1 and 2; the extra level below makes that 3, and NewLevel over
  // the plain name f then gives 0 + 1 + 3 = 4.
  for (const ParsedVarDeclList *p = params; p != nullptr; p = p->next) {
    if (p->decl != nullptr) deepest = Deepest(deepest, ParsedTypeNameDepth(p->decl->type_name));
  }
  // A parameter of function type becomes a pointer to it: one level more.
  if (params != nullptr) deepest++;
  ParsedDeclarator *d = NewLevel(PD_FUNCTION, inner, deepest);
  d->loc = inner != nullptr ? SourceLocationCopy(inner->loc) : nullptr;
  d->function.inner = inner;
  d->function.params = params;
  return d;
}

void ParsedDeclaratorSetLocation(ParsedDeclarator *d, const char *file, int32_t line,
                                 int32_t column) {
  if (d != nullptr) SourceLocationReplace(&d->loc, file, line, column);
}

const ParsedDeclarator *ParsedDeclaratorInner(const ParsedDeclarator *d) {
  // The declarator must not be null, as its kind is read at once. A null result means that there
  // is nothing further inside.
  switch (d->kind) {
    case PD_IDENT:
      return nullptr;
    case PD_POINTER:
      return d->pointer.inner;
    case PD_ARRAY:
      return d->array.inner;
    case PD_FUNCTION:
      return d->function.inner;
  }
  return nullptr;  // a kind outside 0-3
}

namespace {

// Walks inward through the levels, for example from a pointer through an array to the name.
// Testing for null first matters because ParsedDeclaratorInner reads its argument; a chain that
// ends without an identifier node gives null.
const ParsedDeclarator *DeclaratorIdentNode(const ParsedDeclarator *d) {
  while (d != nullptr && d->kind != PD_IDENT) d = ParsedDeclaratorInner(d);
  return d;
}

}  // namespace

const SourceLocation *ParsedDeclaratorNameLocation(const ParsedDeclarator *d) {
  const ParsedDeclarator *ident = DeclaratorIdentNode(d);
  // An identifier node may carry no name, as in an unnamed parameter. Its location is then
  // withheld, because it marks no name. A location that is returned still belongs to the tree.
  if (ident == nullptr || ident->ident.name == nullptr) return nullptr;
  return ident->loc;
}

const char *ParsedDeclaratorName(const ParsedDeclarator *d) {
  const ParsedDeclarator *ident = DeclaratorIdentNode(d);
  // The name belongs to the tree, so the caller must not free it. Null covers both a missing
  // identifier node and one without a name.
  return ident != nullptr ? ident->ident.name : nullptr;
}

ParsedTypeName *ParsedTypeNameNew(ParsedTypeSpec *spec, ParsedDeclarator *declarator) {
  auto *type_name = NewRecord<ParsedTypeName>();
  type_name->spec = spec;
  type_name->declarator = declarator;
  return type_name;
}

ParsedVarDecl *ParsedVarDeclNew(ParsedTypeName *type_name) {
  auto *decl = NewRecord<ParsedVarDecl>();
  // The bit-field width is not a parameter; ParsedVarDeclListFromDeclarators sets it afterwards.
  decl->type_name = type_name;
  return decl;
}

// The empty list is the null pointer, so list walks need no end marker.
ParsedVarDeclList *ParsedVarDeclListNil() { return nullptr; }

ParsedVarDeclList *ParsedVarDeclListCons(ParsedVarDecl *decl, ParsedVarDeclList *rest) {
  auto *cell = NewRecord<ParsedVarDeclList>();
  cell->decl = decl;
  cell->next = rest;
  return cell;
}

ParsedVarDeclList *ParsedVarDeclListFromDeclarators(ParsedTypeSpec *spec,
                                                    ParsedInitDeclarator *declarators) {
  // Turns one specifier with several declarators into one declaration each, in source order. Both
  // arguments are used up: the specifier ends in the last declaration and the cells are freed.
  if (declarators == nullptr) {
    // Nothing takes the specifier over, so it goes here rather than leak.
    ParsedTypeSpecFree(spec);
    return nullptr;
  }
  ParsedVarDeclList *head = nullptr;
  // tail is the address of the link to fill next, first head and then the next member of the
  // newest cell. This keeps the order without a special case for the first element.
  ParsedVarDeclList **tail = &head;
  while (declarators != nullptr) {
    ParsedInitDeclarator *cell = declarators;
    // The next link has to be read here, because the cell is freed at the end of this pass.
    declarators = cell->next;
    // Every declaration needs a specifier of its own. All but the last get a copy and the last
    // takes the original, so int a, *b; makes one copy for a and gives the original to b. Sharing
    // the original would have two trees refer to one node.
    ParsedTypeSpec *own = declarators != nullptr ? ParsedTypeSpecCopy(spec) : spec;
    ParsedVarDecl *decl = ParsedVarDeclNew(ParsedTypeNameNew(own, cell->declarator));
    // The width is lifted from the declarator to the declaration, where 0 stands for a missing
    // declarator as well.
    decl->bitfield = cell->declarator != nullptr ? cell->declarator->bitfield : 0;
    *tail = ParsedVarDeclListCons(decl, nullptr);
    tail = &(*tail)->next;
    // A field declarator has no initializer; should one be there, it is freed
    // with its cell rather than lost.
    ParsedInitializerFree(cell->init);
    // Only the cell is freed here, as its declarator now belongs to the new declaration.
    free(cell);
  }
  return head;
}

ParsedInitDeclarator *ParsedInitDeclaratorNew(ParsedDeclarator *declarator,
                                              ParsedInitializer *init,
                                              ParsedInitDeclarator *next) {
  auto *cell = NewRecord<ParsedInitDeclarator>();
  cell->declarator = declarator;
  cell->init = init;
  cell->next = next;
  return cell;
}

ParsedEnumerator *ParsedEnumeratorNew(char *name, int32_t has_value, int32_t negative,
                                      uint64_t value, char *value_name, ParsedEnumerator *next) {
  auto *e = NewRecord<ParsedEnumerator>();
  e->name = name;
  e->loc = CopyCurrentLocation();
  e->has_value = has_value;
  e->negative = negative;
  // The value is unsigned, so a sign can be carried only by the separate negative flag. Neither is
  // checked against has_value here.
  e->value = value;
  e->value_name = value_name;
  e->next = next;
  return e;
}

void ParsedEnumeratorSetLocation(ParsedEnumerator *e, const char *file, int32_t line,
                                 int32_t column) {
  if (e != nullptr) SourceLocationReplace(&e->loc, file, line, column);
}

void ParsedEnumeratorSetValueLocation(ParsedEnumerator *e, const char *file, int32_t line,
                                      int32_t column) {
  // The location of the value is separate from that of the name and is set only by this function;
  // ParsedEnumeratorNew leaves it alone.
  if (e != nullptr) SourceLocationReplace(&e->value_loc, file, line, column);
}

// ---------------------------------------------------------------------------
// Types

ParsedType *ParsedTypeBasic(int32_t code) {
  // Types that wrap no other type take the current location, so the from argument is null and
  // unused.
  ParsedType *type = NewType(PTY_BASIC, nullptr, true);
  type->basic.code = code;
  return type;
}

ParsedType *ParsedTypeStruct(char *tag) {
  ParsedType *type = NewType(PTY_STRUCT, nullptr, true);
  type->named.name = tag;
  return type;
}

ParsedType *ParsedTypeUnion(char *tag) {
  ParsedType *type = NewType(PTY_UNION, nullptr, true);
  type->named.name = tag;
  return type;
}

ParsedType *ParsedTypeEnum(char *tag) {
  ParsedType *type = NewType(PTY_ENUM, nullptr, true);
  type->named.name = tag;
  return type;
}

ParsedType *ParsedTypeStructDef(char *tag, ParsedVarDeclList *fields, int32_t strategy) {
  ParsedType *type = NewType(PTY_STRUCT_DEF, nullptr, true);
  type->record.tag = tag;
  type->record.fields = fields;
  type->record.field_strategy = strategy;
  return type;
}

ParsedType *ParsedTypeUnionDef(char *tag, ParsedVarDeclList *fields) {
  ParsedType *type = NewType(PTY_UNION_DEF, nullptr, true);
  type->record.tag = tag;
  type->record.fields = fields;
  return type;
}

ParsedType *ParsedTypeEnumDef(char *tag, ParsedEnumerator *enumerators) {
  ParsedType *type = NewType(PTY_ENUM_DEF, nullptr, true);
  type->enum_def.tag = tag;
  type->enum_def.enumerators = enumerators;
  return type;
}

ParsedType *ParsedTypeTypedefName(char *name) {
  ParsedType *type = NewType(PTY_TYPEDEF_NAME, nullptr, true);
  type->named.name = name;
  return type;
}

ParsedType *ParsedTypePointer(ParsedType *pointee) {
  // Wrapping types copy the location of the type they are built on, so a pointer to a type is
  // placed where that type starts. A null pointee is allowed and passes a null location on.
  ParsedType *type = NewType(PTY_POINTER, pointee != nullptr ? pointee->loc : nullptr, false);
  type->pointer.pointee = pointee;
  return type;
}

ParsedType *ParsedTypeArray(ParsedType *element, ParsedExpr *size) {
  ParsedType *type = NewType(PTY_ARRAY, element != nullptr ? element->loc : nullptr, false);
  // The size expression is kept as a tree and is not evaluated here.
  type->array.element = element;
  type->array.size = size;
  return type;
}

ParsedType *ParsedTypeFunction(ParsedType *result, ParsedVarDeclList *params) {
  ParsedType *type = NewType(PTY_FUNCTION, result != nullptr ? result->loc : nullptr, false);
  type->function.result = result;
  type->function.params = params;
  return type;
}

void ParsedTypeSetLocationFrom(ParsedType *type, const SourceLocation *loc) {
  if (type == nullptr) return;
  // The old location is freed before loc is copied, so loc must not be the location held by this
  // same type.
  SourceLocationFree(type->loc);
  type->loc = SourceLocationCopy(loc);
}

// ---------------------------------------------------------------------------
// Expressions

ParsedExpr *ParsedExprIntLiteral(uint64_t value, int32_t hex, int32_t long_count,
                                 int32_t is_unsigned) {
  ParsedExpr *e = NewExpr(PE_INT_LIT, nullptr, true);
  // The value is kept beside the details of how the literal was written and is not checked against
  // them, so they can be used later without the source text.
  e->int_lit.value = value;
  e->int_lit.hex = hex;
  e->int_lit.long_count = long_count;
  e->int_lit.is_unsigned = is_unsigned;
  return WithDepth(e);
}

ParsedExpr *ParsedExprFloatLiteral(char *text) {
  ParsedExpr *e = NewExpr(PE_FLOAT_LIT, nullptr, true);
  // The literal stays text and is not converted to a number, so no precision is lost here. String
  // literals use the same member, which makes kind the only difference.
  e->text.text = text;
  return WithDepth(e);
}

ParsedExpr *ParsedExprStringLiteral(char *text) {
  ParsedExpr *e = NewExpr(PE_STRING_LIT, nullptr, true);
  e->text.text = text;
  return WithDepth(e);
}

ParsedExpr *ParsedExprVar(char *name) {
  ParsedExpr *e = NewExpr(PE_VAR, nullptr, true);
  e->var.name = name;
  return WithDepth(e);
}

ParsedExpr *ParsedExprBinary(int32_t op, ParsedExpr *left, ParsedExpr *right) {
  // The location comes from the left operand, so a chain such as a + b + c, grouped from the left,
  // is placed at a throughout.
  ParsedExpr *e = NewExpr(PE_BINOP, left, false);
  e->binop.op = op;
  e->binop.left = left;
  e->binop.right = right;
  return WithDepth(e);
}

ParsedExpr *ParsedExprUnary(int32_t op, ParsedExpr *operand) {
  // The node is placed at its operand, even for a prefix operator: -x starts at x until
  // ParsedExprSetLocation moves it.
  ParsedExpr *e = NewExpr(PE_UNOP, operand, false);
  e->unop.op = op;
  e->unop.operand = operand;
  return WithDepth(e);
}

ParsedExpr *ParsedExprCast(ParsedTypeName *type_name, ParsedExpr *operand) {
  ParsedExpr *e = NewExpr(PE_CAST, operand, false);
  e->cast.type_name = type_name;
  e->cast.operand = operand;
  return WithDepth(e);
}

ParsedExpr *ParsedExprCall(ParsedExpr *callee, ParsedArg *args, ParsedCallAnnotation *annot) {
  // The arguments and the annotation must be complete before this call, because WithDepth walks
  // both once and stores the result.
  ParsedExpr *e = NewExpr(PE_CALL, callee, false);
  e->call.callee = callee;
  e->call.args = args;
  e->call.annot = annot;
  return WithDepth(e);
}

ParsedExpr *ParsedExprDeref(ParsedExpr *operand) {
  ParsedExpr *e = NewExpr(PE_DEREF, operand, false);
  // Dereference, address-of and sizeof of an expression share the member operand, which is why
  // WithDepth handles them in one case.
  e->operand.operand = operand;
  return WithDepth(e);
}

ParsedExpr *ParsedExprAddressOf(ParsedExpr *operand) {
  ParsedExpr *e = NewExpr(PE_ADDRESS_OF, operand, false);
  e->operand.operand = operand;
  return WithDepth(e);
}

ParsedExpr *ParsedExprSizeofType(ParsedTypeName *type_name) {
  ParsedExpr *e = NewExpr(PE_SIZEOF_TYPE, nullptr, true);
  e->sizeof_type.type_name = type_name;
  return WithDepth(e);
}

ParsedExpr *ParsedExprSizeofExpr(ParsedExpr *operand) {
  // Unlike the other operators with an operand, this one takes the current location instead of the
  // operand's.
  ParsedExpr *e = NewExpr(PE_SIZEOF_EXPR, nullptr, true);
  e->operand.operand = operand;
  return WithDepth(e);
}

ParsedExpr *ParsedExprIndex(ParsedExpr *array, ParsedExpr *index) {
  ParsedExpr *e = NewExpr(PE_INDEX, array, false);
  e->index.array = array;
  e->index.index = index;
  return WithDepth(e);
}

ParsedExpr *ParsedExprDot(ParsedExpr *operand, char *member) {
  ParsedExpr *e = NewExpr(PE_DOT, operand, false);
  // Dot and arrow fill the same member and differ only in kind, so code that reads one can read
  // the other.
  e->member.operand = operand;
  e->member.member = member;
  return WithDepth(e);
}

ParsedExpr *ParsedExprArrow(ParsedExpr *operand, char *member) {
  ParsedExpr *e = NewExpr(PE_ARROW, operand, false);
  e->member.operand = operand;
  e->member.member = member;
  return WithDepth(e);
}

ParsedExpr *ParsedExprEnumerator(char *name) {
  ParsedExpr *e = NewExpr(PE_ENUMERATOR, nullptr, true);
  e->enumerator.name = name;
  return WithDepth(e);
}

ParsedExpr *ParsedExprConditional(ParsedExpr *cond, ParsedExpr *then_expr,
                                  ParsedExpr *else_expr) {
  ParsedExpr *e = NewExpr(PE_CONDITIONAL, cond, false);
  e->conditional.cond = cond;
  e->conditional.then_expr = then_expr;
  e->conditional.else_expr = else_expr;
  return WithDepth(e);
}

ParsedExpr *ParsedExprCompoundLiteral(ParsedTypeName *type_name, ParsedInitializer *init) {
  // With no source expression and current false the node starts without a location;
  // ParsedExprSetLocation has to supply one where it is needed.
  ParsedExpr *e = NewExpr(PE_COMPOUND_LIT, nullptr, false);
  e->compound.type_name = type_name;
  e->compound.init = init;
  return WithDepth(e);
}

void ParsedExprSetLocation(ParsedExpr *e, const char *file, int32_t line, int32_t column) {
  if (e != nullptr) SourceLocationReplace(&e->loc, file, line, column);
}

ParsedArg *ParsedArgListNil() { return nullptr; }

ParsedArg *ParsedArgCons(ParsedExpr *expr, ParsedArg *rest) {
  auto *arg = NewRecord<ParsedArg>();
  // Arguments are prepended, so a list in source order is built from its last argument backwards.
  arg->expr = expr;
  arg->next = rest;
  return arg;
}

// ---------------------------------------------------------------------------
// Commands

ParsedCommand *ParsedCommandFromExpr(ParsedExpr *e) {
  // A statement such as i++; becomes an increment command, since its value is unused. An operand
  // with side effects, as in a[j++]++;, keeps the whole expression as it is. The range test relies
  // on the four increment and decrement codes being contiguous, from PUO_PRE_INC to PUO_POST_DEC.
  if (e != nullptr && e->kind == PE_UNOP && e->unop.op >= PUO_PRE_INC &&
      e->unop.op <= PUO_POST_DEC && !ExprHasSideEffects(e->unop.operand)) {
    // The code is counted from PUO_PRE_INC, which becomes 0. It has to be read before e is freed
    // below.
    int32_t code = e->unop.op - PUO_PRE_INC;
    // The operand is detached first so that freeing e does not take it along. After this the
    // caller's pointer to e is dead, and only the returned command may be used.
    ParsedExpr *operand = ParsedExprTakeOperand(e);
    ParsedExprFree(e);
    return ParsedCommandIncDec(code, operand);
  }
  auto *command = NewRecord<ParsedCommand>();
  // Everything else is wrapped unchanged, a null expression included.
  command->kind = PC_EXPR;
  command->expr.expr = e;
  return command;
}

ParsedCommand *ParsedCommandAssign(int32_t op, ParsedExpr *left, ParsedExpr *right) {
  auto *command = NewRecord<ParsedCommand>();
  command->kind = PC_ASSIGN;
  command->assign.op = op;
  command->assign.left = left;
  command->assign.right = right;
  return command;
}

ParsedCommand *ParsedCommandIncDec(int32_t code, ParsedExpr *operand) {
  auto *command = NewRecord<ParsedCommand>();
  command->kind = PC_INCDEC;
  // ParsedCommandFromExpr passes codes counted from PUO_PRE_INC, so any other caller has to use
  // the same numbering.
  command->incdec.code = code;
  command->incdec.operand = operand;
  return command;
}

// ---------------------------------------------------------------------------
// Initializers

ParsedInitializer *ParsedInitializerExpr(ParsedExpr *e) {
  auto *init = NewRecord<ParsedInitializer>();
  // The kind says which of expr and items holds the content, and InitializerDepth reads only the
  // one it names.
  init->kind = PI_EXPR;
  init->expr = e;
  return init;
}

ParsedInitializer *ParsedInitializerList(ParsedInitItem *items) {
  auto *init = NewRecord<ParsedInitializer>();
  init->kind = PI_LIST;
  init->items = items;
  return init;
}

ParsedInitItem *ParsedInitItemNew(ParsedInitializer *init, ParsedInitItem *next) {
  auto *item = NewRecord<ParsedInitItem>();
  // A plain item has no designators, and the kind lets readers tell that without looking at the
  // member.
  item->kind = PII_PLAIN;
  item->init = init;
  item->next = next;
  return item;
}

ParsedInitItem *ParsedInitItemDesignated(ParsedDesignator *designators, ParsedInitializer *init,
                                         ParsedInitItem *next) {
  auto *item = NewRecord<ParsedInitItem>();
  item->kind = PII_DESIGNATED;
  item->designators = designators;
  item->init = init;
  item->next = next;
  return item;
}

ParsedDesignator *ParsedDesignatorIndex(ParsedExpr *index, ParsedDesignator *next) {
  auto *d = NewRecord<ParsedDesignator>();
  // Designators are chained from the outside in: for [2].x the index comes first and its next is
  // the field.
  d->kind = PDS_INDEX;
  d->index = index;
  d->next = next;
  return d;
}

ParsedDesignator *ParsedDesignatorField(char *name, ParsedDesignator *next) {
  auto *d = NewRecord<ParsedDesignator>();
  d->kind = PDS_FIELD;
  d->field = name;
  d->next = next;
  return d;
}

ParsedForInit *ParsedForInitCommand(ParsedCommand *command) {
  auto *init = NewRecord<ParsedForInit>();
  init->kind = PFI_COMMAND;
  init->command = command;
  return init;
}

ParsedForInit *ParsedForInitDeclaration(ParsedTypeSpec *spec, ParsedInitDeclarator *declarators) {
  auto *init = NewRecord<ParsedForInit>();
  init->kind = PFI_DECLARATION;
  // The specifier and the declarators stay apart here, unlike in ParsedVarDeclListFromDeclarators,
  // so the specifier is held once for all of them.
  init->decl.spec = spec;
  init->decl.declarators = declarators;
  return init;
}

// ---------------------------------------------------------------------------
// Annotation-side records

ParsedFuncSpec *ParsedFuncSpecNew(char *name, char *derived_from, ParsedTypeBinder *type_binders,
                                  ParsedBinder *binders, ParsedAssertion *require,
                                  ParsedAssertion *ensure, ParsedArrayDecl *arrays) {
  auto *spec = NewRecord<ParsedFuncSpec>();
  spec->type_binders = type_binders;
  spec->binders = binders;
  spec->require = require;
  spec->ensure = ensure;
  spec->arrays = arrays;
  // The two names come first in the parameter list but are stored last; both are char pointers, so
  // swapping them in a call would not be caught by the compiler.
  spec->name = name;
  spec->derived_from = derived_from;
  return spec;
}

ParsedFuncSpecList *ParsedFuncSpecListNil() { return nullptr; }

ParsedFuncSpecList *ParsedFuncSpecCons(ParsedFuncSpec *spec, ParsedFuncSpecList *next) {
  auto *cell = NewRecord<ParsedFuncSpecList>();
  cell->spec = spec;
  cell->next = next;
  return cell;
}

ParsedCallAnnotation *ParsedCallAnnotationNew(char *spec_name, char *mark_name,
                                              StringList *by_names, ParsedTypeArg *type_args,
                                              ParsedTermBinding *bindings) {
  // The next link is not a parameter. ParsedCallAnnotationDepth follows it, so a new record
  // depends on NewRecord leaving it null until someone chains it.
  auto *annot = NewRecord<ParsedCallAnnotation>();
  annot->spec_name = spec_name;
  annot->mark_name = mark_name;
  annot->by_names = by_names;
  annot->type_args = type_args;
  annot->bindings = bindings;
  return annot;
}

ParsedTypeArg *ParsedTypeArgCons(char *name, Atype *type, ParsedTypeArg *next) {
  auto *arg = NewRecord<ParsedTypeArg>();
  arg->name = name;
  // The type is stored without ParserLogicTypeRetain, unlike in ParsedBinderCons, so no reference
  // is added here.
  arg->type = type;
  arg->next = next;
  return arg;
}

ParsedTermBinding *ParsedTermBindingCons(char *name, ParsedAssertion *value,
                                         ParsedTermBinding *next) {
  auto *binding = NewRecord<ParsedTermBinding>();
  binding->name = name;
  // The depth of value counts towards the call that carries the annotation, so value must be
  // complete before ParsedExprCall runs.
  binding->value = value;
  binding->next = next;
  return binding;
}

ParsedTypeBinder *ParsedTypeBinderCons(char *name, Kind *kind, ParsedTypeBinder *next) {
  auto *binder = NewRecord<ParsedTypeBinder>();
  binder->name = name;
  // The reference to kind is stored as given and not retained. A caller that builds several cells
  // from one kind has to retain it for each further cell, as ParsedTypeBindersFromNames does.
  binder->kind = kind;
  binder->next = next;
  return binder;
}

ParsedBinder *ParsedBinderCons(char *name, Atype *type, ParsedBinder *next) {
  auto *binder = NewRecord<ParsedBinder>();
  binder->name = name;
  // The binder takes a reference of its own and the caller keeps the one it had, so the same type
  // can be passed for many binders.
  binder->type = ParserLogicTypeRetain(type);
  binder->next = next;
  return binder;
}

ParsedExternTerm *ParsedExternTermNew(char *name, ParsedTypeBinder *binders, Atype *type,
                                      ParsedExternTerm *next) {
  auto *term = NewRecord<ParsedExternTerm>();
  term->name = name;
  term->binders = binders;
  // As in ParsedBinderCons, the type is retained here, while the binder list is stored as given
  // and must not be shared between terms.
  term->type = ParserLogicTypeRetain(type);
  term->next = next;
  return term;
}

ParsedArrayDecl *ParsedArrayDeclNew(char *name, ParsedTypeName *element, ParsedAssertion *length,
                                    ParsedArrayDecl *next) {
  auto *decl = NewRecord<ParsedArrayDecl>();
  decl->name = name;
  decl->element = element;
  decl->length = length;
  decl->next = next;
  return decl;
}

ParsedAssertItem *ParsedAssertItemNew(StringList *case_names, ParsedAssertion *assertion,
                                      int32_t plain, StringList *by_names,
                                      ParsedAssertItem *next) {
  auto *item = NewRecord<ParsedAssertItem>();
  // The case names, the assertion and the by-names are stored without copies, so the two lists
  // must be separate ones.
  item->case_names = case_names;
  item->assertion = assertion;
  item->plain = plain;
  item->by_names = by_names;
  item->next = next;
  return item;
}

ParsedBranchCase *ParsedBranchCaseNew(StringList *names, ParsedAssertion *assertion,
                                      ParsedBranchCase *next) {
  auto *c = NewRecord<ParsedBranchCase>();
  c->names = names;
  c->assertion = assertion;
  c->next = next;
  return c;
}

ParsedGiven *ParsedGivenNew(char *name, char *source, ParsedGiven *next) {
  auto *given = NewRecord<ParsedGiven>();
  given->name = name;
  given->source = source;
  given->next = next;
  return given;
}

ParsedCaseTransition *ParsedCaseTransitionNew(StringList *sources, char *target,
                                              ParsedCaseTransition *next) {
  auto *t = NewRecord<ParsedCaseTransition>();
  // One transition can name several sources but has a single target.
  t->sources = sources;
  t->target = target;
  t->next = next;
  return t;
}

// ---------------------------------------------------------------------------
// Fan-out builders

ParsedTypeBinder *ParsedTypeBindersFromNames(PtrCell *names, Kind *kind, ParsedTypeBinder *rest) {
  // Uses up one reference to kind whatever the number of names, and also the name cells.
  if (names == nullptr) {
    // No cell takes the reference over.
    KindRelease(kind);
    return rest;
  }
  ParsedTypeBinder *head = nullptr;
  ParsedTypeBinder **tail = &head;
  bool first = true;
  while (names != nullptr) {
    PtrCell *cell = names;
    names = cell->next;
    // The first cell takes the reference that was passed in and each further cell gets a new one.
    // For three names that is one given and two retained, which matches the three cells.
    Kind *own = first ? kind : KindRetain(kind);
    first = false;
    *tail = ParsedTypeBinderCons(static_cast<char *>(cell->value), own, nullptr);
    tail = &(*tail)->next;
    // The string in value has moved into the binder as its name, so only the cell goes.
    free(cell);
  }
  *tail = rest;
  // rest now follows the last new cell, so names a and b before a rest of c give a, b, c.
  return head;
}

ParsedBinder *ParsedBindersFromNames(PtrCell *names, Atype *type, ParsedBinder *rest) {
  // No early return is needed for an empty name list: tail still points at head, so the result is
  // simply rest. Each binder retains type itself, and the reference passed in stays with the
  // caller.
  ParsedBinder *head = nullptr;
  ParsedBinder **tail = &head;
  while (names != nullptr) {
    PtrCell *cell = names;
    names = cell->next;
    *tail = ParsedBinderCons(static_cast<char *>(cell->value), type, nullptr);
    tail = &(*tail)->next;
    free(cell);
  }
  *tail = rest;
  return head;
}

ParsedExternTerm *ParsedExternTermsFromNames(PtrCell *names, ParsedTypeBinder *binders,
                                             Atype *type, ParsedExternTerm *rest) {
  // Each name becomes a term with its own copy of the type binders, so that terms can be freed
  // independently of each other.
  ParsedExternTerm *head = nullptr;
  ParsedExternTerm **tail = &head;
  while (names != nullptr) {
    PtrCell *cell = names;
    names = cell->next;
    *tail = ParsedExternTermNew(static_cast<char *>(cell->value),
                                ParsedTypeBinderListCopy(binders), type, nullptr);
    tail = &(*tail)->next;
    free(cell);
  }
  *tail = rest;
  // No term received the original list, so it is freed here, also when there were no names. It has
  // to stay until the loop is done, since each pass copies from it.
  ParsedTypeBinderListFree(binders);
  return head;
}
