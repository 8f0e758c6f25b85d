// Expression type checking over C text parsed with the real parser: literal
// types, usual conversions, binary operators, calls, members, subscripts,
// sizeof, compound literals and increments, with their exact messages.
#include "semantics/typecheck.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/semantics/semantic_support.h"

namespace {

using sem_test::FatalOf;
using sem_test::Session;
using sem_test::TypeText;

// One row of the table of accepted expressions. The test pastes decls and then expr into a small C
// text, so decls has to be valid at file scope and declare each name that expr uses.
struct TypeCase {
  const char *name;
  // Target word size handed to Session. It matters for expectations: 2147483648 is int64 under 32
  // but long under 64, and p - q goes from int32 to long.
  int32_t arch;
  const char *decls;
  const char *expr;
  // Compared as exact text, in the checker's own spelling: a char prints as int8, an int as int32,
  // and long keeps its C name because its width depends on arch.
  const char *type;  // the checked expression's type
  // An <implicit> in this text marks a conversion the checker inserted. In 1 + 2u the left side
  // becomes ((<implicit>)1) while 2u stays bare, which the result type alone would not show.
  const char *tree;  // the checked tree, or null when not compared
};

// Shared declarations for most rows here and for the tests below. Several details are
// load-bearing: struct S is never defined, so sp points to an incomplete type; NEG_M = -1 makes
// enum Neg signed while enum E stays unsigned; and the members of struct P and union U are listed
// in expected error texts. The text ends right after a semicolon, so callers can append further
// declarations.
const char kVars[] =
    "int i; unsigned u; long l; char c; char c2; double d; float fl; short sh; _Bool b;\n"
    "int *p; int *q; void *vp; int a[10]; struct S; struct S *sp;\n"
    "struct P { int x; char y; } pt; struct P *pp; union U { int i; char ch; } un;\n"
    "enum E { E0, E1 } e; enum Neg { NEG_M = -1, NEG_Z } ng;\n"
    "int f(int, char); void g(void); int (*fp)(int, char);\n"
    "typedef int T; T t; typedef int *IP; IP ip; struct Q { struct P in; int c; };";

// Literal rows follow C's rule that decimal and hex or octal constants climb different type lists.
// Octal 020000000000 is 2 * 8^10 = 2147483648, one above the int maximum, so it becomes uint32,
// while the same value in decimal skips unsigned and becomes int64 under 32. Later rows separate
// places where an array or function decays (a + 1 gives &(a[0]), fp == f gives &f) from &a, where
// the array type survives as int32 (*)[10].
const TypeCase kTypeCases[] = {
    // Literals.
    {"IntLiteral", 32, "", "1", "int32", nullptr},
    {"DecimalBeyondIntUnder64", 64, "", "2147483648", "long", nullptr},
    {"DecimalBeyondIntUnder32", 32, "", "2147483648", "int64", nullptr},
    {"HexBeyondInt", 32, "", "0x80000000", "uint32", nullptr},
    {"HexBeyondUnsignedUnder32", 32, "", "0x100000000", "int64", nullptr},
    {"HexBeyondUnsignedUnder64", 64, "", "0x100000000", "long", nullptr},
    {"UnsignedMaxUnder64", 64, "", "18446744073709551615u", "unsigned long", nullptr},
    {"UnsignedMaxUnder32", 32, "", "18446744073709551615u", "uint64", nullptr},
    {"LongSuffixKeepsLong", 32, "", "1l", "long", nullptr},
    {"LongSuffixTooWideUnder32", 32, "", "4294967296l", "int64", nullptr},
    {"LongLongSuffix", 32, "", "1ll", "int64", nullptr},
    {"HexLongLongUnsigned", 32, "", "0x8000000000000000ll", "uint64", nullptr},
    {"UnsignedLong", 32, "", "1ul", "unsigned long", nullptr},
    {"OctalBeyondInt", 32, "", "020000000000", "uint32", nullptr},
    {"FloatLiteral", 32, "", "1.5f", "float", nullptr},
    {"DoubleLiteral", 32, "", "1.5", "double", nullptr},
    {"LongDoubleLiteral", 32, "", "1.5L", "long double", nullptr},
    {"StringLiteral", 32, "", "\"abc\"", "int8 [4]", nullptr},
    // Usual arithmetic conversions.
    {"IntPlusUnsigned", 32, "", "1 + 2u", "uint32", "(((<implicit>)1) + 2u)"},
    {"CompareSignedUnsigned", 32, "", "-1 < 1u", "int32", "(((<implicit>)(-1)) < 1u)"},
    {"LongPlusUnsignedUnder32", 32, kVars, "1L + u", "unsigned long",
     "(((<implicit>)1l) + ((<implicit>)u))"},
    {"LongPlusUnsignedUnder64", 64, kVars, "1L + u", "long", "(1l + ((<implicit>)u))"},
    {"CharPlusChar", 32, kVars, "c + c2", "int32", "(((<implicit>)c) + ((<implicit>)c2))"},
    {"BoolAndShortPromote", 32, kVars, "b * sh", "int32", "(((<implicit>)b) * ((<implicit>)sh))"},
    {"IntPlusDouble", 32, kVars, "i + d", "double", "(((<implicit>)i) + d)"},
    {"FloatPlusDouble", 32, kVars, "fl + d", "double", "(((<implicit>)fl) + d)"},
    // An enum without negative enumerators is unsigned int, one with is int;
    // the enumerators are ints either way.
    {"UnsignedEnumPromotes", 32, kVars, "e + 1", "uint32", "(((<implicit>)e) + ((<implicit>)1))"},
    {"SignedEnumPromotes", 32, kVars, "ng + 1", "int32", "(((<implicit>)ng) + 1)"},
    {"UnsignedEnumAgainstNegative", 32, kVars, "e < -1", "int32",
     "(((<implicit>)e) < ((<implicit>)(-1)))"},
    {"EnumeratorIsInt", 32, kVars, "E1", "int32", nullptr},
    {"EnumeratorArithmeticIsSigned", 32, kVars, "E0 - 1", "int32", "(E0 - 1)"},
    {"TypedefOperand", 32, kVars, "t + 1", "T", "(t + 1)"},
    // Pointer arithmetic and comparisons.
    {"PointerPlusInt", 32, kVars, "p + 1", "int32 *", "(p + 1)"},
    {"IntPlusPointer", 32, kVars, "1 + p", "int32 *", "(1 + p)"},
    {"PointerMinusInt", 32, kVars, "p - i", "int32 *", nullptr},
    {"PointerDifferenceUnder32", 32, kVars, "p - q", "int32", nullptr},
    {"PointerDifferenceUnder64", 64, kVars, "p - q", "long", nullptr},
    {"ArrayDecaysInArithmetic", 32, kVars, "a + 1", "int32 *", "((&(a[0])) + 1)"},
    {"PointerEqualsNull", 32, kVars, "p == 0", "int32", "(p == ((<implicit>)0))"},
    {"NullEqualsPointer", 32, kVars, "0 == p", "int32", "(((<implicit>)0) == p)"},
    {"PointerEqualsVoidCast", 32, kVars, "p == (void *)0", "int32", nullptr},
    {"PointerEqualsVoidPointer", 32, kVars, "vp != p", "int32", "(vp != p)"},
    {"PointerOrdering", 32, kVars, "p < q", "int32", nullptr},
    {"FunctionPointersCompare", 32, kVars, "fp == f", "int32", "(fp == (&f))"},
    {"LogicalOnPointers", 32, kVars, "p && d", "int32", "(p && d)"},
    {"ShiftPromotesSeparately", 32, kVars, "c << l", "int32", "(((<implicit>)c) << l)"},
    // Unary operators.
    {"NegatePromotes", 32, kVars, "-c", "int32", "(-((<implicit>)c))"},
    {"NotOnPointer", 32, kVars, "!p", "int32", nullptr},
    {"ComplementUnsigned", 32, kVars, "~u", "uint32", nullptr},
    {"IncrementKeepsType", 32, kVars, "c++", "int8", nullptr},
    // Casts, dereference, address-of.
    {"CastPointerToInt", 32, kVars, "(long)p", "long", nullptr},
    {"CastToVoid", 32, kVars, "(void)f(1, 2)", "void", nullptr},
    {"CastThroughTypedef", 32, kVars, "(IP)0", "int32 *", nullptr},
    {"DereferencePointer", 32, kVars, "*p", "int32", nullptr},
    {"DereferenceArray", 32, kVars, "*a", "int32", "(*(&(a[0])))"},
    {"AddressOfArray", 32, kVars, "&a", "int32 (*)[10]", "(&a)"},
    // Subscripts and members.
    {"SubscriptArray", 32, kVars, "a[1]", "int32", "(a[1])"},
    {"SubscriptSwapped", 32, kVars, "1[a]", "int32", "((&(a[0]))[1])"},
    {"SubscriptPointer", 32, kVars, "p[c]", "int32", nullptr},
    {"DotMember", 32, kVars, "pt.y", "int8", nullptr},
    {"ArrowMember", 32, kVars, "pp->x", "int32", nullptr},
    {"UnionMember", 32, kVars, "un.ch", "int8", nullptr},
    // sizeof.
    {"SizeofArrayVariable", 32, kVars, "sizeof a", "uint32", "(sizeof(<implicit>))"},
    {"SizeofUnder64", 64, kVars, "sizeof(int)", "unsigned long", nullptr},
    // Conditional.
    {"ConditionalArithmetic", 32, kVars, "i ? c : d", "double", nullptr},
    {"ConditionalPointerAndNull", 32, kVars, "i ? p : 0", "int32 *", nullptr},
    {"ConditionalVoidPointer", 32, kVars, "i ? vp : p", "void *", nullptr},
    {"ConditionalSameStruct", 32, kVars, "i ? pt : pt", "struct P", nullptr},
    {"ConditionalVoids", 32, kVars, "i ? g() : g()", "void", nullptr},
    // Calls.
    {"CallConvertsArguments", 32, kVars, "f(d, 1)", "int32", "(f(((<implicit>)d), ((<implicit>)1)))"},
    {"CallThroughPointer", 32, kVars, "fp(1, c)", "int32", nullptr},
    {"CallArrayArgumentDecays", 32, "int h(int *);\nint a[3];", "h(a)", "int32", "(h((&(a[0]))))"},
    // Compound literals.
    {"CompoundLiteral", 32, kVars, "(struct P){ 1, 2 }", "struct P", nullptr},
    {"CompoundLiteralDesignated", 32, kVars, "(struct P){ .y = 1 }", "struct P", nullptr},
    {"CompoundLiteralNested", 32,
     "struct In { int a; int b; }; struct Out { struct In in; int c; };",
     "(struct Out){ 1, 2, 3 }", "struct Out", nullptr},
    {"CompoundLiteralNestedBraces", 32,
     "struct In { int a; int b; }; struct Out { struct In in; int c; };",
     "(struct Out){ { 1, 2 }, 3 }", "struct Out", nullptr},
    {"CompoundLiteralUnionOne", 32, kVars, "(union U){ 1 }", "union U", nullptr},
    {"CompoundLiteralUnionDesignated", 32, kVars, "(union U){ .ch = 1 }", "union U", nullptr},
    {"CompoundLiteralNestedThenDesignated", 32,
     "struct In { int a; int b; }; struct Out { struct In in; int c; };",
     "(struct Out){ 1, .c = 3 }", "struct Out", nullptr},
    {"CompoundLiteralDesignatedBraces", 32,
     "struct In { int a; int b; }; struct Out { struct In in; int c; };",
     "(struct Out){ .in = { 1, 2 }, .c = 3 }", "struct Out", nullptr},
    {"CompoundLiteralTextIsElided", 32, kVars, "(struct P){ 1.5, 2 }", "struct P",
     "(struct P){...}"},
};

// Wraps each expression as the initializer of __probe and inspects the tree that Run returns.
// Although __probe is declared int, the type compared is the expression's own, which is why rows
// may expect void, struct P or a pointer.
TEST(TypeCheckTest, TypesAndImplicitConversions) {
  for (const TypeCase &c : kTypeCases) {
    // EXPECT failures let the loop go on, so the trace is what ties a failure to its row.
    SCOPED_TRACE(c.name);
    // A new Session per row, because most rows declare the same kVars names and tags again, and
    // because arch differs between rows.
    Session s(c.arch);
    // The newline keeps the probe on its own line, also when decls is empty.
    ParsedExpr *e = s.Run(std::string(c.decls) + "\nint __probe = " + c.expr + ";\n");
    EXPECT_EQ(TypeText(e->type), c.type);
    // A null tree means the row checks the type alone, so it has to be tested before it is used as
    // text.
    if (c.tree != nullptr) { EXPECT_EQ(sem_test::Take(ParsedExprToString(e)), c.tree); }
  }
}

// One row of the table of rejected expressions. There is no decls or arch field: expr is compiled
// against kVars with a default Session.
struct ErrorCase {
  const char *name;
  const char *expr;
  // The complete message, matched exactly. Texts with detail lines end in a newline, while the
  // one-line messages have none, so the ending is part of the expectation.
  std::string want;
};

// Call rows show how the position is found. f takes (int, char): in f(1, 2, 3) the first two
// arguments convert, so #3 is the first incompatible one; f(1) runs out of arguments at #2; f(p,
// 1) already fails at #1. The literal 18446744073709551615 is rejected here because a plain
// decimal constant may not become unsigned, whereas the same digits with a u suffix are accepted
// in the other table.
const ErrorCase kErrorCases[] = {
    {"DecimalTooLarge", "18446744073709551615", "Integer literal is too large"},
    {"VoidPointerPlusInt", "vp + 1",
     "Invalid operand type in binary operation `+'\nleft operand type: void *\nright operand "
     "type: int32\n"},
    {"IncompleteStructPointerPlusInt", "sp + 1",
     "Invalid operand type in binary operation `+'\nleft operand type: struct S *\nright operand "
     "type: int32\n"},
    {"PointerEqualsOne", "p == 1",
     "Invalid operand type in binary operation `=='\nleft operand type: int32 *\nright operand "
     "type: int32\n"},
    {"StructPlusInt", "pt + 1",
     "Invalid operand type in binary operation `+'\nleft operand type: struct P\nright operand "
     "type: int32\n"},
    {"ModuloOfDouble", "d % 2",
     "Invalid operand type in binary operation `%'\nleft operand type: double\nright operand "
     "type: int32\n"},
    {"SubscriptDouble", "a[1.0]", "Subscript is not an integer\nSubscript expression type: double\n"},
    {"SubscriptInt", "i[1]",
     "Subscripted value is not an array or pointer\nSubscripted expression type: int32\n"},
    {"SubscriptIncomplete", "sp[0]",
     "Subscripted value is not an array or pointer\nSubscripted expression type: struct S *\n"},
    {"SizeofFunction", "sizeof f", "`sizeof' cannot be used with function types"},
    {"SizeofVoid", "sizeof g()", "Invalid application of `sizeof' to void type\nOperand type: void\n"},
    {"SizeofIncomplete", "sizeof *sp",
     "Invalid application of `sizeof' to an incomplete type\nOperand type: struct S\n"},
    {"DereferenceInt", "*i", "indirection requires pointer operand\nDereference operand type: int32\n"},
    {"NegatePointer", "-p", "Invalid argument to unary arithmetic expression\nArgument type: int32 *\n"},
    {"ComplementDouble", "~d", "Invalid argument to unary expression `~'\nArgument type: double\n"},
    {"NotStruct", "!pt", "Invalid argument to unary expression `!'\nArgument type: struct P\n"},
    {"CastStructToInt", "(int)pt",
     "Invalid operand in cast expression where arithmetic or pointer type is required\nSource "
     "expression type: struct P\nTarget cast type: int32\n"},
    {"CastIntToStruct", "(struct P)i",
     "Invalid type in cast expression where arithmetic or pointer type is required\nSource "
     "expression type: int32\nTarget cast type: struct P\n"},
    {"DotOnPointer", "pp.x",
     "Member reference base type is not a structure or union\nMember name: x\nMember reference "
     "base type: struct P *\n"},
    {"ArrowOnInt", "i->x", "Member reference type is not a pointer\nMember reference operand type: int32\n"},
    {"ArrowOnIntPointer", "p->x",
     "Member reference base type is not a structure or union\nMember name: x\nPointer base type: "
     "int32\n"},
    {"NoSuchMember", "pt.z",
     "No member named `z' in `struct P'\nTried to access field `z' on `struct P'.\nAvailable "
     "fields: x : int32, y : int8\nUse one of the declared field names or update the struct "
     "definition before this access.\n"},
    {"NoSuchUnionMember", "un.z",
     "No member named `z' in `union U'\nTried to access field `z' on `union U'.\nAvailable "
     "fields: i : int32, ch : int8\nUse one of the declared field names or update the union "
     "definition before this access.\n"},
    {"MemberOfIncomplete", "sp->x", "Use of incomplete type `struct S'"},
    {"ConditionOnStruct", "pt ? 1 : 2",
     "Invalid operand in conditional expression where arithmetic or pointer type is "
     "required\nConditional operand type: struct P\n"},
    {"ConditionalMismatch", "i ? p : d",
     "Type mismatch in conditional expression\nTrue branch type: int32 *\nFalse branch type: "
     "double\n"},
    {"CallNonFunction", "i(1)",
     "Called object type is not a function or function pointer\nCalled expression type: int32\n"},
    {"CallTooMany", "f(1, 2, 3)",
     "Incompatible argument passing in function call\nFirst incompatible argument: #3\nActual "
     "argument type: int32\nExpected parameter count: 2\nActual argument count: 3\nExpected "
     "parameter types: int32, int8\nActual argument types: int32, int8, int32\n"},
    {"CallTooFew", "f(1)",
     "Incompatible argument passing in function call\nArgument count mismatch starts at position "
     "#2\nExpected parameter count: 2\nActual argument count: 1\nExpected parameter types: int32, "
     "int8\nActual argument types: int32\n"},
    {"CallIncompatible", "f(p, 1)",
     "Incompatible argument passing in function call\nFirst incompatible argument: #1\nActual "
     "argument type: int32 *\nExpected parameter type: int32\nExpected parameter count: "
     "2\nActual argument count: 2\nExpected parameter types: int32, int8\nActual argument "
     "types: int32 *, int32\n"},
    {"CallNoArgumentsExpected", "g(1)",
     "Incompatible argument passing in function call\nFirst incompatible argument: #1\nActual "
     "argument type: int32\nExpected parameter count: 0\nActual argument count: 1\nExpected "
     "parameter types: <none>\nActual argument types: int32\n"},
    {"CompoundTooMany", "(struct P){ 1, 2, 3 }", "Too many compound literal initializer elements"},
    {"CompoundNestedTooMany", "(struct Q){ { 1, 2, 3 } }",
     "Too many compound literal initializer elements"},
    {"CompoundDesignatedRecordFromScalar", "(struct Q){ .in = 5 }",
     "Incompatible compound literal field initializer"},
    {"CompoundNoSuchField", "(struct P){ .z = 1 }",
     "No member named `z' in `struct P'\nTried to access field `z' on `struct P'.\nAvailable "
     "fields: x : int32, y : int8\nUse one of the declared field names or update the struct "
     "definition before this access.\n"},
    {"CompoundUnionTwo", "(union U){ 1, 2 }", "Union compound literal supports one active field"},
    {"CompoundNotRecord", "(int){ 1 }", "Compound literal currently requires a struct or union type"},
    {"CompoundIncompatibleField", "(struct P){ p }", "Incompatible compound literal field initializer"},
    {"CompoundIndexDesignator", "(struct P){ [0] = 1 }", "Unsupported compound literal designator"},
    {"CompoundListForScalar", "(struct P){ { 1 } }", "Unsupported compound literal initializer list"},
    {"CompoundIncomplete", "(struct S){ 1 }", "Compound literal target is not a complete object type"},
    {"IncrementRvalue", "(i + 1)++", "Increment/decrement requires a modifiable scalar lvalue"},
    {"IncrementStruct", "pt++",
     "Cannot increment or decrement value of this type\nIncrement/decrement operand type: struct "
     "P\n"},
    {"IncrementVoidPointer", "vp++",
     "Cannot increment or decrement value of this type\nIncrement/decrement operand type: void "
     "*\n"},
};

// Every row must end in a fatal error with the given text, so a change of wording, hint order or
// line break in the checker has to be matched in the table. GoogleTest runs suites whose names end
// in DeathTest before the others.
TEST(TypeCheckDeathTest, MessagesWithHintsInOrder) {
  for (const ErrorCase &c : kErrorCases) {
    SCOPED_TRACE(c.name);
    // The Session is created inside the lambda, so each row declares kVars in a session of its
    // own. The result of Run is dropped, since the message is all that is compared.
    EXPECT_EQ(FatalOf([&] {
                Session s;
                s.Run(std::string(kVars) + "\nint __probe = " + c.expr + ";\n");
              }),
              c.want);
  }
}

// Checks that an error is placed at the innermost node at fault and not at the expression around
// it. Lines count from 1 and columns from 0, as the expected positions show.
TEST(TypeCheckTest, ErrorsNameTheNodeBeingTyped) {
  // Adding two pointers is invalid. In the second line the outer + stands at column 16 and the
  // inner one at 21, so 2:21 names the inner addition.
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("int *p;\nint __probe = 1 + (p + p);\n");
            }),
            "t.c:2:21");
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("int f(int);\nint __probe = f(1,\n  f);\n");
            }),
            "t.c:3:2");
}

// The checker rewrites the initializer items in place, wrapping each value in a cast to the type
// of the field it lands on. The designator .x moves back to the first field, so x is given twice
// and both items stay in the list.
TEST(TypeCheckTest, CompoundLiteralItemsAreConvertedToTheirFields) {
  Session s;
  ParsedExpr *e = s.Run(std::string(kVars) + "\nint __probe = (struct P){ 1.5, i, .x = c };\n");
  ParsedInitItem *items = e->compound.init->items;
  // Tree and type for each item in source order: 1.5 goes to x (int32), i to y (int8), and c to x
  // again (int32).
  const char *want[][2] = {{"((<implicit>)1.5)", "int32"}, {"((<implicit>)i)", "int8"},
                           {"((<implicit>)c)", "int32"}};
  // Declared outside the loop because the count is checked after it.
  int n = 0;
  for (ParsedInitItem *item = items; item != nullptr; item = item->next, n++) {
    SCOPED_TRACE(n);
    // Stops the test before want[n] is read past its three rows if the list is longer than
    // expected.
    ASSERT_LT(n, 3);
    EXPECT_EQ(sem_test::Take(ParsedExprToString(item->init->expr)), want[n][0]);
    EXPECT_EQ(TypeText(item->init->expr->type), want[n][1]);
  }
  // Catches a list that is too short; with an empty one the loop body would never run and nothing
  // else would fail.
  EXPECT_EQ(n, 3);
}

// The three slots of an increment: step type, type of the one, own type.
TEST(TypeCheckTest, IncrementSlots) {
  struct Case {
    const char *name;
    const char *expr;
    const char *step, *one, *own;
  };
  // A slot is filled when its type differs from what the addition already has. For c++ the char is
  // widened to int32 for the step, the constant one is an int already, and the result goes back to
  // int8. For e++ the unsigned enum steps as uint32, so the one must be converted too. With --d
  // just the one changes, to double. Plain int and pointer operands need nothing.
  const Case cases[] = {
      {"Char", "c++", "int32", "<none>", "int8"},
      {"Double", "--d", "<none>", "double", "<none>"},
      {"Int", "i++", "<none>", "<none>", "<none>"},
      {"Pointer", "p--", "<none>", "<none>", "<none>"},
      {"UnsignedLong", "++ul", "<none>", "unsigned long", "<none>"},
      {"UnsignedEnum", "e++", "uint32", "uint32", "enum E"},
      {"SignedEnum", "ng++", "int32", "<none>", "enum Neg"},
      {"Member", "pt.y++", "int32", "<none>", "int8"},
  };
  auto text = [](CType *t) { return t == nullptr ? std::string("<none>") : TypeText(t); };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    // kVars has no unsigned long variable, so ul is declared here for the ++ul row.
    ParsedExpr *e =
        s.Run(std::string(kVars) + " unsigned long ul;\nint __probe = " + c.expr + ";\n");
    // An ASSERT, because the unop fields read next belong to this kind of node.
    ASSERT_EQ(e->kind, PE_UNOP);
    EXPECT_EQ(text(e->unop.step_type), c.step);
    EXPECT_EQ(text(e->unop.one_type), c.one);
    EXPECT_EQ(text(e->unop.operand_type), c.own);
  }
}

// Assignment conversion of a value to a target type, as for `return`.
TEST(TypeCheckTest, AssignmentConversion) {
  // One attempted assignment: expr is converted to the type of the variable named by target, and
  // accepted is the expected return value of ConvertForAssignment.
  struct Case {
    const char *name;
    const char *target;  // a declared variable whose type is the target
    const char *expr;
    int32_t accepted;
    // The expression after the attempt, also for refused rows, or null when it is not compared.
    const char *tree;
  };
  // Three outcomes are covered. Equal types are accepted with the tree untouched (i stays i),
  // differing but compatible types are accepted and gain a cast, and refused pairs leave the tree
  // as it was. Constant 0 converts to a pointer but 1 does not, and char * to int * is refused
  // although void * to int * is accepted.
  const Case cases[] = {
      {"IntToVoid", "g", "1", 1, "((<implicit>)1)"},
      {"DoubleToChar", "c", "d", 1, "((<implicit>)d)"},
      {"SameType", "i", "i", 1, "i"},
      {"NullToPointer", "p", "0", 1, "((<implicit>)0)"},
      {"VoidPointerToPointer", "p", "vp", 1, "((<implicit>)vp)"},
      {"IntToPointer", "p", "1", 0, "1"},
      {"PointerToPointer", "p", "(char *)0", 0, nullptr},
      {"StructByEquality", "pt", "pt", 1, "pt"},
      {"IntToStruct", "pt", "1", 0, "1"},
      {"IntToEnum", "e", "1", 1, "((<implicit>)1)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    ParsedExpr *e = s.Run(std::string(kVars) + "\nint __probe = " + c.expr + ";\n");
    // The lookup has to follow Run, which is what parses the declarations into the session's
    // environment.
    EnvBinding *b = EnvLookupBinding(c.target, &s.env);
    CType *target = b->progvar->ctype;
    // C has no variables of type void, so the void target is taken from the return type of g.
    if (target->tag == CTYPE_FUNCTION) target = target->function.result;  // g: its void result
    (void)e;
    // The address of the pointer to the expression, not the pointer itself: a conversion puts a
    // new cast node above the old one, and the caller must see that replacement. The e returned by
    // Run would still point at the old node.
    ParsedExpr **slot = s.ProbeSlot();
    // Decay comes before conversion, so that an array or function would be matched against the
    // target as a pointer.
    ExprDecay(slot);
    EXPECT_EQ(ConvertForAssignment(target, slot), c.accepted);
    if (c.tree != nullptr) { EXPECT_EQ(sem_test::Take(ParsedExprToString(*slot)), c.tree); }
  }
}

// Tests the choice of common type on bare kind numbers, without parsing any C.
TEST(TypeCheckTest, CommonKindsOfTheUsualConversions) {
  struct Case {
    // The word size, the two operand kinds and the expected common kind; the last three hold
    // CTYPE_ values.
    int32_t arch, a, b, want;
  };
  // The same pair can differ by word size. Under 32 a long is no wider than unsigned int and
  // cannot hold all its values, so the result is unsigned long; under 64 it can, and long wins.
  // For long long with unsigned long it is the reverse: 32 keeps long long, while under 64 both
  // have 64 bits and the result is unsigned long long.
  const Case cases[] = {
      {32, CTYPE_LONG, CTYPE_UINT, CTYPE_ULONG},    {64, CTYPE_LONG, CTYPE_UINT, CTYPE_LONG},
      {32, CTYPE_INT, CTYPE_UINT, CTYPE_UINT},      {32, CTYPE_LONGLONG, CTYPE_UINT, CTYPE_LONGLONG},
      {32, CTYPE_LONGLONG, CTYPE_ULONG, CTYPE_LONGLONG},
      {64, CTYPE_LONGLONG, CTYPE_ULONG, CTYPE_ULONGLONG},
      {32, CTYPE_INT128, CTYPE_ULONGLONG, CTYPE_INT128}, {32, CTYPE_UINT, CTYPE_FLOAT, CTYPE_FLOAT},
      {32, CTYPE_FLOAT, CTYPE_DOUBLE, CTYPE_DOUBLE},
      {32, CTYPE_LONGDOUBLE, CTYPE_INT, CTYPE_LONGDOUBLE},
      {32, CTYPE_ULONGLONG, CTYPE_LONG, CTYPE_ULONGLONG}, {32, CTYPE_INT, CTYPE_LONG, CTYPE_LONG},
  };
  // ParasArch is global state, so its value is kept and put back for the tests that run later. The
  // loop uses EXPECT and not ASSERT, since an early return would skip the restore.
  int32_t saved = ParasArch;
  for (const Case &c : cases) {
    // These rows have no name, so the trace is built from the word size and the kind numbers.
    SCOPED_TRACE(std::to_string(c.arch) + ": " + std::to_string(c.a) + " " + std::to_string(c.b));
    // ArithCommonKind receives just the two kinds, so the word size has to be set here before it
    // is called.
    ParasArch = c.arch;
    EXPECT_EQ(ArithCommonKind(c.a, c.b), c.want);
    // The operands are swapped to show that the result does not depend on their order.
    EXPECT_EQ(ArithCommonKind(c.b, c.a), c.want);
  }
  ParasArch = saved;
}

// Pins the edges of the type predicates, using declared variables and functions as a source of
// types.
TEST(TypeCheckTest, PredicatesOverTypes) {
  Session s;
  // Adds a zero-length array and a pointer to function, two edge cases that kVars lacks. No probe
  // is needed, as only the declarations are used.
  s.Run(std::string(kVars) + " int z[0]; void (*vfp)(void);");
  // Gives the type a name was declared with. It reads progvar, so it is meant for variables and
  // functions, not for typedef names or tags.
  auto type = [&](const char *name) { return EnvLookupBinding(name, &s.env)->progvar->ctype; };
  EXPECT_TRUE(CTypeIsArithmetic(type("e")));
  EXPECT_TRUE(CTypeIsInteger(type("e")));
  // An enum counts as arithmetic and as an integer but not as a basic integer, so code that
  // switches on basic kinds has to treat enums separately.
  EXPECT_FALSE(CTypeIsBasicInteger(type("e")));
  EXPECT_TRUE(CTypeIsArithmetic(type("d")));
  EXPECT_FALSE(CTypeIsInteger(type("d")));
  EXPECT_TRUE(CTypeIsScalar(type("p")));
  EXPECT_FALSE(CTypeIsScalar(type("pt")));
  EXPECT_TRUE(CTypeIsInteger(type("t")));  // through the typedef
  EXPECT_TRUE(CTypeIsCompleteObject(type("a")));
  // An array of length zero is not a complete object here, unlike a[10] above.
  EXPECT_FALSE(CTypeIsCompleteObject(type("z")));
  EXPECT_FALSE(CTypeIsCompleteObject(type("f")));
  // The next three count alike as pointing to something without a size: an undefined struct, void,
  // and a function type. The first two are the operands refused in the sp + 1 and vp + 1 error
  // rows.
  EXPECT_TRUE(CTypePointsToIncomplete(type("sp")));
  EXPECT_TRUE(CTypePointsToIncomplete(type("vp")));
  EXPECT_TRUE(CTypePointsToIncomplete(type("vfp")));
  EXPECT_FALSE(CTypePointsToIncomplete(type("p")));
  // A whole struct can be assigned, while arrays and functions cannot.
  EXPECT_TRUE(CTypeIsAssignable(type("pt")));
  EXPECT_FALSE(CTypeIsAssignable(type("a")));
  EXPECT_FALSE(CTypeIsAssignable(type("f")));
  // A null type is reported as incomplete, so this predicate can be asked without a null check
  // first.
  EXPECT_TRUE(CTypeIsIncomplete(nullptr));
  // A function type yields itself, compared as the same object, and a type that refers to nothing,
  // such as int, yields null.
  EXPECT_EQ(CTypeReferencedType(type("f")), type("f"));
  EXPECT_EQ(CTypeReferencedType(type("i")), nullptr);
  // Char maps to unsigned int, not to an unsigned char kind, and bool stays as it is.
  EXPECT_EQ(BasicKindUnsigned(CTYPE_CHAR), CTYPE_UINT);
  EXPECT_EQ(BasicKindUnsigned(CTYPE_BOOL), CTYPE_BOOL);
}

// Calls the checker's functions directly with input that the C texts above do not produce. None of
// these lambdas opens a Session.
TEST(TypeCheckDeathTest, InternalAndMissingForms) {
  EXPECT_EQ(FatalOf([] { TypeCheckExpr(nullptr); }), "Missing expression during type checking");
  EXPECT_EQ(FatalOf([] {
              // The variable node is built by hand and never goes through name binding, so the
              // checker finds no program variable attached to it.
              ParsedExpr *v = sem_test::Kept(ParsedExprVar(xstrdup("x")));
              TypeCheckExpr(v);
            }),
            "Program variable `x' was not bound before type checking");
  EXPECT_EQ(FatalOf([] {
              // A struct has no arithmetic type to promote, and the message shows that the refusal
              // comes from the promotion step of ArithCommonType.
              CType *s = sem_test::Kept(CTypeStruct(nullptr));
              ArithCommonType(s, s);
            }),
            "integer promotion requires arithmetic type");
  // With no record to search, the message still names the requested member.
  EXPECT_EQ(FatalOf([] { RecordFindField(nullptr, "x"); }),
            "Cannot access member `x' of unknown record type");
  EXPECT_EQ(FatalOf([] { ExprImplicitCast(nullptr, nullptr); }),
            "Cannot create cast for missing type or expression");
}

}  // namespace
