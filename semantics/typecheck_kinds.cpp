// Type predicates, integer kind tables, literal types and the implicit
// conversions of the type checker.
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/settings.h"
#include "semantics/checks_internal.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/typecheck.h"

namespace {

// Answers questions about C types, picks the kinds of arithmetic results and literals, and wraps
// operands in implicit casts where C converts them. The slot functions take the address of an
// expression pointer and swap in the wrapped node, so the parent sees the conversion and the old
// node lives on beneath it. BinOpResultType and CondCommonType classify both operands first and
// then call the converters; null tells the caller that the operand types do not go together. A
// fresh type starts with count 0 and gains an owner when SetSlotType stores it.
bool IsBasic(CType *t) { return t != nullptr && t->tag == CTYPE_BASIC; }

// Reads the record pointer without looking at the tag, so callers test for a struct or union
// first.
bool RecordDefined(CType *t) { return t->record != nullptr && t->record->defined; }

// Puts one reference of type into a slot, releasing what it held.
void SetSlotType(CType **slot, CType *type) {
  // The new reference is taken before the old one is dropped, so storing the type a slot already
  // holds cannot free it in between.
  if (type != nullptr) type->references++;
  CTypeRelease(*slot);
  *slot = type;
}

// Expects a resolved type: an alias is neither an enum nor basic here and would come out as not
// promotable.
bool IsPromotable(CType *t) {
  if (t == nullptr) return false;
  if (t->tag == CTYPE_ENUM) return true;
  if (t->tag != CTYPE_BASIC) return false;
  switch (t->basic.kind) {
    case CTYPE_BOOL:
    case CTYPE_CHAR:
    case CTYPE_UCHAR:
    case CTYPE_SHORT:
    case CTYPE_USHORT:
      return true;
    default:
      return false;
  }
}

// An enum keeps its compatible type: int or unsigned int, both of int's rank.
int32_t PromotedKind(CType *t) {
  t = CTypeResolveAlias(t);
  // Must come before IsPromotable, which also accepts enums and would turn one compatible with
  // unsigned int into plain int.
  if (t != nullptr && t->tag == CTYPE_ENUM) return EnumCompatibleKind(t->enum_info);
  if (IsPromotable(t)) return CTYPE_INT;
  // Callers pass arithmetic types, so what is left here is a basic type that keeps its own kind,
  // such as long or double.
  return t->basic.kind;
}


}  // namespace

// ---- Predicates -----------------------------------------------------------------

bool CTypeIsArithmetic(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  if (t->tag == CTYPE_ENUM) return true;
  // Void is stored as a basic kind too and has to be ruled out by name.
  return IsBasic(t) && t->basic.kind != CTYPE_VOID;
}

bool CTypeIsInteger(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  if (t->tag == CTYPE_ENUM) return true;
  return CTypeIsBasicInteger(t);
}

bool CTypeIsBasicInteger(CType *type) {
  CType *t = CTypeResolveAlias(type);
  // A range test, so it depends on the order of the kind enum: integer kinds must lie between
  // CTYPE_BOOL and CTYPE_UINT128, and floating kinds outside that range.
  return IsBasic(t) && t->basic.kind >= CTYPE_BOOL && t->basic.kind <= CTYPE_UINT128;
}

bool CTypeIsScalar(CType *type) {
  CType *t = CTypeResolveAlias(type);
  return CTypeIsArithmetic(t) || (t != nullptr && t->tag == CTYPE_POINTER);
}

bool CTypeIsCompleteObject(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  switch (t->tag) {
    case CTYPE_BASIC:
      return t->basic.kind != CTYPE_VOID;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return RecordDefined(t);
    case CTYPE_ENUM:
      return t->enum_info != nullptr && t->enum_info->defined;
    case CTYPE_POINTER:
      return true;
    case CTYPE_ARRAY:
      // Length 0 counts as not complete, and the element is checked in turn, so an array of an
      // undefined struct is not complete either.
      return t->array.length != 0 && CTypeIsCompleteObject(t->array.element);
    case CTYPE_FUNCTION:
    case CTYPE_ALIAS:
      return false;
  }
  return false;
}

// Not the opposite of CTypeIsCompleteObject: void, functions and arrays of length 0 reach the
// default and give false in both. A caller that cares about those must test for them itself, as
// CTypePointsToIncomplete does for void and functions.
bool CTypeIsIncomplete(CType *type) {
  if (type == nullptr) return true;
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return true;
  switch (t->tag) {
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return !RecordDefined(t);
    case CTYPE_ENUM:
      return t->enum_info == nullptr || !t->enum_info->defined;
    case CTYPE_ALIAS:
      return true;
    default:
      return false;
  }
}

bool CTypePointsToIncomplete(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  CType *target = nullptr;
  if (t->tag == CTYPE_POINTER) {
    target = t->pointer.pointee;
  } else if (t->tag == CTYPE_ARRAY) {
    target = t->array.element;
  } else {
    return false;
  }
  // A missing element or pointee type is treated like an incomplete one, which keeps arithmetic on
  // such a pointer from being accepted.
  if (target == nullptr) return true;
  CType *r = CTypeResolveAlias(target);
  if (r == nullptr) return true;
  if (r->tag == CTYPE_BASIC) return r->basic.kind == CTYPE_VOID;
  if (r->tag == CTYPE_FUNCTION) return true;
  return CTypeIsIncomplete(r);
}

// Arrays and functions fail because C has no assignment to them. An enum passes even while
// undefined, unlike in CTypeIsCompleteObject.
bool CTypeIsAssignable(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  switch (t->tag) {
    case CTYPE_BASIC:
      return t->basic.kind != CTYPE_VOID;
    case CTYPE_STRUCT:
    case CTYPE_UNION:
      return RecordDefined(t);
    case CTYPE_ENUM:
    case CTYPE_POINTER:
      return true;
    default:
      return false;
  }
}

CType *CTypeReferencedType(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return nullptr;
  if (t->tag == CTYPE_POINTER) return t->pointer.pointee;
  if (t->tag == CTYPE_ARRAY) return t->array.element;
  // Hands back the resolved function type, not the alias that was passed in.
  if (t->tag == CTYPE_FUNCTION) return t;
  return nullptr;
}

bool ParsedExprIsNullPointerConstant(const ParsedExpr *e) {
  // Looks at the node kind and value alone, so 0, 0u and 0L all qualify, while a cast such as
  // (void *)0 is a PE_CAST and does not. Such a cast is still accepted against object pointers
  // through VoidCompatiblePointers.
  return e != nullptr && e->kind == PE_INT_LIT && e->int_lit.value == 0;
}

int32_t ParsedExprIsLvalueKind(const ParsedExpr *e) {
  if (e == nullptr) return 0;
  switch (e->kind) {
    case PE_VAR:
    case PE_DEREF:
    case PE_INDEX:
    case PE_DOT:
    case PE_ARROW:
      return 1;
    default:
      // Compares positions in the kind enum, so a kind added after PE_COMPOUND_LIT counts as an
      // lvalue unless it gets a case of its own.
      return e->kind > PE_COMPOUND_LIT ? 1 : 0;
  }
}

// ---- Integer kinds -----------------------------------------------------------------

int32_t ArithCommonKind(int32_t a, int32_t b) {
  // Floating kinds are settled before any rank is compared, widest first, so long long with float
  // gives float.
  if (a == CTYPE_LONGDOUBLE || b == CTYPE_LONGDOUBLE) return CTYPE_LONGDOUBLE;
  if (a == CTYPE_DOUBLE || b == CTYPE_DOUBLE) return CTYPE_DOUBLE;
  if (a == CTYPE_FLOAT || b == CTYPE_FLOAT) return CTYPE_FLOAT;
  if (a == b) return a;
  bool sa = BasicKindIsSigned(a), sb = BasicKindIsSigned(b);
  int32_t ra = BasicKindRank(a), rb = BasicKindRank(b);
  // With equal signedness the higher rank wins, and a tie keeps a.
  if (sa == sb) return rb > ra ? b : a;
  int32_t s = sa ? a : b, u = sa ? b : a;
  // An unsigned kind of at least equal rank wins: int with unsigned int gives unsigned int, so -1
  // < 1u compares two unsigned values.
  if (BasicKindRank(u) >= BasicKindRank(s)) return u;
  // The signed kind has the higher rank from here on, but it wins only if it can hold every value
  // of the unsigned one. With an 8-byte long, unsigned int and long give long; with a 4-byte long
  // the sizes are equal and the next line gives unsigned long.
  if (BasicKindSize(s) > BasicKindSize(u)) return s;
  return BasicKindUnsigned(s);
}

CType *ArithCommonType(CType *a, CType *b) {
  if (!CTypeIsArithmetic(a) || !CTypeIsArithmetic(b)) {
    // The check has to precede PromotedKind, which reads the basic kind without testing the tag.
    FatalInternalError("integer promotion requires arithmetic type");
  }
  return CTypeBasic(static_cast<CTypeBasicKind>(ArithCommonKind(PromotedKind(a), PromotedKind(b))));
}

// ---- Literal types ------------------------------------------------------------------

CType *IntLiteralType(const ParsedExpr *e) {
  uint64_t v = e->int_lit.value;
  bool lp64 = ArchPointerSize() == 8;
  // Tells whether the value fits a kind on the target machine, where the limits of long follow the
  // pointer size. The default covers unsigned long long, which holds any 64-bit value.
  auto fits = [&](int32_t kind) {
    switch (kind) {
      case CTYPE_INT:
        return v <= 2147483647u;
      case CTYPE_UINT:
        return v <= 4294967295u;
      case CTYPE_LONG:
        return v <= (lp64 ? 9223372036854775807u : 2147483647u);
      case CTYPE_ULONG:
        return v <= (lp64 ? 18446744073709551615u : 4294967295u);
      case CTYPE_LONGLONG:
        return v <= 9223372036854775807u;
      default:
        return true;
    }
  };
  // The row is the number of l suffixes and lists the kinds to try in order, ended by -1. Decimal
  // literals without u never become unsigned: with 8-byte pointers 4294967295 is a long.
  static const int32_t kDecimal[3][4] = {
      {CTYPE_INT, CTYPE_LONG, CTYPE_LONGLONG, -1}, {CTYPE_LONG, CTYPE_LONGLONG, -1, -1},
      {CTYPE_LONGLONG, -1, -1, -1}};
  // Hexadecimal and octal literals may also turn unsigned, so 0xFFFFFFFF is an unsigned int where
  // the same decimal value is a long or long long.
  static const int32_t kHexOctal[3][7] = {
      {CTYPE_INT, CTYPE_UINT, CTYPE_LONG, CTYPE_ULONG, CTYPE_LONGLONG, CTYPE_ULONGLONG, -1},
      {CTYPE_LONG, CTYPE_ULONG, CTYPE_LONGLONG, CTYPE_ULONGLONG, -1, -1, -1},
      {CTYPE_LONGLONG, CTYPE_ULONGLONG, -1, -1, -1, -1, -1}};
  static const int32_t kUnsigned[3][4] = {{CTYPE_UINT, CTYPE_ULONG, CTYPE_ULONGLONG, -1},
                                          {CTYPE_ULONG, CTYPE_ULONGLONG, -1, -1},
                                          {CTYPE_ULONGLONG, -1, -1, -1}};
  // Clamps the count to 0..2 so that it stays a valid row index.
  int32_t suffix = e->int_lit.long_count < 0 ? 0 : e->int_lit.long_count > 2 ? 2 : e->int_lit.long_count;
  // A u suffix decides before the base does, so 0x10u uses the unsigned table.
  const int32_t *candidates = e->int_lit.is_unsigned ? kUnsigned[suffix]
                              : e->int_lit.hex      ? kHexOctal[suffix]
                                                    : kDecimal[suffix];
  for (int i = 0; candidates[i] >= 0; i++) {
    if (fits(candidates[i])) return CTypeBasic(static_cast<CTypeBasicKind>(candidates[i]));
  }
  // Reached by decimal literals without u above 9223372036854775807; the other tables end each row
  // in unsigned long long, which takes everything.
  FatalSyntaxError("Integer literal is too large");
}

CType *FloatLiteralType(const ParsedExpr *e) {
  const char *text = e->text.text;
  if (text == nullptr || text[0] == '\0') FatalSyntaxError("Invalid float literal");
  char last = text[strlen(text) - 1];
  // A trailing f is a suffix even in a hexadecimal literal, because C requires a p exponent there
  // and its digits are decimal.
  if (last == 'f' || last == 'F') return CTypeBasic(CTYPE_FLOAT);
  if (last == 'l' || last == 'L') return CTypeBasic(CTYPE_LONGDOUBLE);
  return CTypeBasic(CTYPE_DOUBLE);
}

// ---- Conversions ---------------------------------------------------------------------

ParsedExpr *ExprImplicitCast(CType *target, ParsedExpr *e) {
  if (target == nullptr || e == nullptr) {
    FatalSyntaxError("Cannot create cast for missing type or expression");
  }
  ParsedTypeName *type_name = ParsedTypeNameNew(nullptr, nullptr);
  // The target is stored twice, as the parsed type inside the type name and as the type of the
  // cast node, and both must describe the same type.
  type_name->type = CTypeToParsedType(target);
  ParsedTypeSetLocationFrom(type_name->type, e->loc);
  ParsedExpr *cast = ParsedExprCast(type_name, e);
  LocationCopyInto(&cast->loc, e->loc);
  // Takes a reference on target, so a new type with count 0 gets its owner here.
  SetSlotType(&cast->type, target);
  return cast;
}

// Turns an array a into &a[0] in its slot. For int a[4] the index node is typed int and the
// address node int *, while a keeps its array type below them. Anything else is left alone and its
// present type returned, so the call can be made without a test.
CType *ExprDecayArray(ParsedExpr **slot) {
  ParsedExpr *e = *slot;
  CType *t = e != nullptr ? CTypeResolveAlias(e->type) : nullptr;
  if (t == nullptr || t->tag != CTYPE_ARRAY) return e != nullptr ? e->type : nullptr;
  ParsedExpr *zero = ParsedExprIntLiteral(0, 0, 0, 0);
  LocationCopyInto(&zero->loc, e->loc);
  SetSlotType(&zero->type, CTypeBasic(CTYPE_INT));
  ParsedExpr *index = ParsedExprIndex(e, zero);
  LocationCopyInto(&index->loc, e->loc);
  SetSlotType(&index->type, t->array.element);
  ParsedExpr *address = ParsedExprAddressOf(index);
  LocationCopyInto(&address->loc, e->loc);
  SetSlotType(&address->type, CTypePointer(t->array.element));
  *slot = address;
  return address->type;
}

CType *ExprDecayFunction(ParsedExpr **slot) {
  ParsedExpr *e = *slot;
  CType *t = e != nullptr ? CTypeResolveAlias(e->type) : nullptr;
  if (t == nullptr || t->tag != CTYPE_FUNCTION) return e != nullptr ? e->type : nullptr;
  ParsedExpr *address = ParsedExprAddressOf(e);
  LocationCopyInto(&address->loc, e->loc);
  // Points at the type as written, so an alias of a function type survives in the pointer.
  SetSlotType(&address->type, CTypePointer(e->type));
  *slot = address;
  return address->type;
}

// At most one step changes the slot: after an array has decayed its type is a pointer, and the
// second call just returns it.
CType *ExprDecay(ParsedExpr **slot) {
  ExprDecayArray(slot);
  return ExprDecayFunction(slot);
}

void ExprPromote(ParsedExpr **slot) {
  ParsedExpr *e = *slot;
  // An empty slot, a missing type or an operand of int's rank and above is left as it is, except
  // that an enum is always wrapped.
  if (e == nullptr || !IsPromotable(CTypeResolveAlias(e->type))) return;
  *slot = ExprImplicitCast(CTypeBasic(static_cast<CTypeBasicKind>(PromotedKind(e->type))), e);
}

CType *ExprUsualArithConv(ParsedExpr **left, ParsedExpr **right) {
  ExprPromote(left);
  ExprPromote(right);
  // Computed from the promoted types. For char + unsigned long the left side is first cast to int
  // and then to unsigned long, which leaves two nested casts.
  CType *common = ArithCommonType((*left)->type, (*right)->type);
  // Held for the length of the function because the new type has no owner yet; if neither side
  // needs a cast, the release below is what disposes of it.
  common->references++;
  if (!CTypeEqual(CTypeResolveAlias((*left)->type), common)) {
    *left = ExprImplicitCast(common, *left);
  }
  if (!CTypeEqual(CTypeResolveAlias((*right)->type), common)) {
    *right = ExprImplicitCast(common, *right);
  }
  CTypeRelease(common);
  // Both sides now have equal types, so the left one stands for both; it is borrowed from the
  // tree.
  return (*left)->type;
}

namespace {

// True if one side is void * and the other does not point to a function, as C gives no implicit
// conversion between void * and function pointers. Both arguments must be resolved already.
bool VoidCompatiblePointers(CType *a, CType *b) {
  if (a == nullptr || b == nullptr || a->tag != CTYPE_POINTER || b->tag != CTYPE_POINTER) {
    return false;
  }
  CType *pa = CTypeResolveAlias(a->pointer.pointee), *pb = CTypeResolveAlias(b->pointer.pointee);
  auto is_function = [](CType *t) { return t != nullptr && t->tag == CTYPE_FUNCTION; };
  return (CTypeIsVoid(pa) && !is_function(pb)) || (CTypeIsVoid(pb) && !is_function(pa));
}

bool SameObjectPointers(CType *a, CType *b) {
  if (a == nullptr || b == nullptr || a->tag != CTYPE_POINTER || b->tag != CTYPE_POINTER) {
    return false;
  }
  return CTypeIsCompleteObject(a->pointer.pointee) && CTypeIsCompleteObject(b->pointer.pointee) &&
         CTypeEqual(a->pointer.pointee, b->pointer.pointee);
}

// Needed next to SameObjectPointers, which demands complete objects and so refuses every function
// pointee.
bool FunctionPointers(CType *a, CType *b) {
  if (a == nullptr || b == nullptr || a->tag != CTYPE_POINTER || b->tag != CTYPE_POINTER) {
    return false;
  }
  CType *pa = CTypeResolveAlias(a->pointer.pointee), *pb = CTypeResolveAlias(b->pointer.pointee);
  return pa != nullptr && pb != nullptr && pa->tag == CTYPE_FUNCTION &&
         pb->tag == CTYPE_FUNCTION && CTypeEqual(pa, pb);
}

// The condition for pointer arithmetic: a step is scaled by the size of the pointee, which void,
// functions and undefined records do not have.
bool PointerToCompleteObject(CType *t) {
  return t != nullptr && t->tag == CTYPE_POINTER && CTypeIsCompleteObject(t->pointer.pointee);
}

bool IsPointer(CType *t) { return t != nullptr && t->tag == CTYPE_POINTER; }

}  // namespace

bool AssignmentAccepts(CType *target, const ParsedExpr *e) {
  CType *t = CTypeResolveAlias(target);
  CType *s = e != nullptr ? CTypeResolveAlias(e->type) : nullptr;
  if (t == nullptr || s == nullptr) return false;
  // The one way in for structs and unions, and for pointers that are neither void * nor given a
  // literal 0.
  if (CTypeEqual(t, s)) return true;
  if (t->tag == CTYPE_BASIC || t->tag == CTYPE_ENUM) return CTypeIsArithmetic(s);
  if (t->tag == CTYPE_POINTER) {
    return VoidCompatiblePointers(t, s) || ParsedExprIsNullPointerConstant(e);
  }
  return false;
}

// Returns 0 with the slot untouched if the value is not acceptable, so the caller can word the
// error; 1 means the slot now has the target's type, with a cast added only where the types
// differed.
int32_t ConvertForAssignment(CType *target, ParsedExpr **slot) {
  if (!AssignmentAccepts(target, *slot)) return 0;
  CType *t = CTypeResolveAlias(target);
  if (CTypeEqual(t, CTypeResolveAlias((*slot)->type))) return 1;
  *slot = ExprImplicitCast(t, *slot);
  return 1;
}

CType *BinOpResultType(int32_t op, ParsedExpr **left, ParsedExpr **right) {
  // Taken before any conversion; they stay usable afterwards because the original operands remain
  // in the tree below the casts.
  CType *l = CTypeResolveAlias((*left)->type), *r = CTypeResolveAlias((*right)->type);
  bool arith = CTypeIsArithmetic(l) && CTypeIsArithmetic(r);
  bool integer = CTypeIsInteger(l) && CTypeIsInteger(r);
  switch (op) {
    case PBO_ADD:
      if (arith) return ExprUsualArithConv(left, right);
      if (PointerToCompleteObject(l) && CTypeIsInteger(r)) return (*left)->type;
      if (PointerToCompleteObject(r) && CTypeIsInteger(l)) return (*right)->type;
      break;
    case PBO_SUB:
      if (arith) return ExprUsualArithConv(left, right);
      if (PointerToCompleteObject(l) && CTypeIsInteger(r)) return (*left)->type;
      // The difference of two pointers has the target's ptrdiff_t kind.
      if (SameObjectPointers(l, r)) return CTypeBasic(static_cast<CTypeBasicKind>(ArchPtrdiffTKind()));
      break;
    case PBO_MUL:
    case PBO_DIV:
      if (arith) return ExprUsualArithConv(left, right);
      break;
    case PBO_MOD:
    case PBO_BAND:
    case PBO_BOR:
    case PBO_XOR:
      if (integer) return ExprUsualArithConv(left, right);
      break;
    case PBO_SHL:
    case PBO_SHR:
      if (integer) {
        // Shift operands are promoted separately and never brought to a common type: with a char c
        // and a long n, c << n has type int.
        ExprPromote(left);
        ExprPromote(right);
        return (*left)->type;
      }
      break;
    case PBO_LT:
    case PBO_GT:
    case PBO_LE:
    case PBO_GE:
      if (arith) {
        // The result is int, but the operands still need their common type, since that decides how
        // they compare.
        ExprUsualArithConv(left, right);
        return CTypeBasic(CTYPE_INT);
      }
      if (SameObjectPointers(l, r)) return CTypeBasic(CTYPE_INT);
      break;
    case PBO_EQ:
    case PBO_NE:
      if (arith) {
        ExprUsualArithConv(left, right);
        return CTypeBasic(CTYPE_INT);
      }
      if (SameObjectPointers(l, r) || FunctionPointers(l, r) || VoidCompatiblePointers(l, r)) {
        return CTypeBasic(CTYPE_INT);
      }
      // In p == 0 the literal is cast to the type of p, so later stages see two pointers.
      if (IsPointer(l) && ParsedExprIsNullPointerConstant(*right)) {
        ConvertForAssignment(l, right);
        return CTypeBasic(CTYPE_INT);
      }
      if (IsPointer(r) && ParsedExprIsNullPointerConstant(*left)) {
        ConvertForAssignment(r, left);
        return CTypeBasic(CTYPE_INT);
      }
      break;
    case PBO_LAND:
    case PBO_LOR:
      // Each operand is tested against zero on its own, so neither is converted.
      if (CTypeIsScalar(l) && CTypeIsScalar(r)) return CTypeBasic(CTYPE_INT);
      break;
    default:
      break;
  }
  return nullptr;
}

CType *CondCommonType(ParsedExpr **then_slot, ParsedExpr **else_slot) {
  CType *a = CTypeResolveAlias((*then_slot)->type), *b = CTypeResolveAlias((*else_slot)->type);
  if (a == nullptr || b == nullptr) return nullptr;
  if (CTypeIsArithmetic(a) && CTypeIsArithmetic(b)) return ExprUsualArithConv(then_slot, else_slot);
  // Compared before the pointer rules, and the way struct and void branches are accepted; two
  // equal pointer types also end here without a cast.
  if (CTypeEqual(a, b) || (CTypeIsVoid(a) && CTypeIsVoid(b))) return (*then_slot)->type;
  if (IsPointer(a) && ParsedExprIsNullPointerConstant(*else_slot)) {
    *else_slot = ExprImplicitCast(a, *else_slot);
    return (*then_slot)->type;
  }
  if (IsPointer(b) && ParsedExprIsNullPointerConstant(*then_slot)) {
    *then_slot = ExprImplicitCast(b, *then_slot);
    return (*else_slot)->type;
  }
  if (VoidCompatiblePointers(a, b)) {
    // The void * side gives the result: for a void * and an int * branch, the int * one is cast to
    // void *.
    if (CTypeIsVoid(CTypeResolveAlias(a->pointer.pointee))) {
      *else_slot = ExprImplicitCast(a, *else_slot);
      return (*then_slot)->type;
    }
    *then_slot = ExprImplicitCast(b, *then_slot);
    return (*else_slot)->type;
  }
  return nullptr;
}

void CheckIncDec(ParsedExpr *operand, CType **step_type, CType **one_type,
                 CType **operand_type) {
  // Members reached by dots are judged by what they are part of: s.a.b is decided by s, and f().x
  // is refused because a call is not an lvalue.
  const ParsedExpr *base = operand;
  while (base != nullptr && base->kind == PE_DOT) base = base->member.operand;
  if (!ParsedExprIsLvalueKind(base)) {
    FatalSyntaxError("Increment/decrement requires a modifiable scalar lvalue");
  }
  CType *t = CTypeResolveAlias(operand->type);
  // Stepping a pointer needs no conversion, so all three output slots keep what they held.
  if (PointerToCompleteObject(t)) return;
  if (CTypeIsArithmetic(t)) {
    // The step is computed in the common type with int. A short sets step_type to int and
    // operand_type to short and leaves one_type alone; a long needs no step conversion but sets
    // one_type to long, as the added 1 must be a long too.
    int32_t common = ArithCommonKind(PromotedKind(t), CTYPE_INT);
    CType *common_type = CTypeBasic(static_cast<CTypeBasicKind>(common));
    common_type->references++;
    if (!CTypeEqual(t, common_type)) {
      SetSlotType(step_type, common_type);
      SetSlotType(operand_type, operand->type);
    }
    if (common != CTYPE_INT) SetSlotType(one_type, common_type);
    CTypeRelease(common_type);
    return;
  }
  char *text = CTypeToString(operand->type);
  AddErrorHint("%s type: %s\n", "Increment/decrement operand", text);
  free(text);
  FatalSyntaxError("Cannot increment or decrement value of this type");
}
