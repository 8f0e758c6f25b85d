// Name and type resolution over parsed C text: declarator shapes, tags,
// parameter adjustment, object types, completeness and constant folding.
#include "semantics/resolve.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/semantics/semantic_support.h"

namespace {

using sem_test::FatalOf;
using sem_test::Session;
using sem_test::TypeText;

// The closing hint shared by the expectations for non-constant expressions. FatalOf yields the
// first line without its location and then every hint, so the comparison is exact down to this
// final newline.
const char kNotConstant[] =
    "Array bounds and other compile-time constants must be integer constant expressions; "
    "variables, function calls, floating-point values, and non-integer expressions are not "
    "allowed here.\n";

// One row: the text is declared in a Session of its own, and the type of one chosen name is
// compared as printed text.
struct DeclCase {
  const char *name;
  const char *text;
  const char *declared;  // the name whose type is compared
  const char *type;
};

// Expected types use the printer's spelling: int is int32 and char is int8, while long stays long.
// Typedef names survive on objects, as U does, but an array or function typedef used as a
// parameter is replaced by a pointer. In NestedFunctionResultAdjusted both lists are adjusted, f's
// own a[2] and the b[3] of the function its result points to, so each prints as int32 *.
const DeclCase kDeclCases[] = {
    {"ArrayOfArrays", "int a[3][2];", "a", "int32 [3][2]"},
    {"ArrayOfPointers", "int *a[3];", "a", "int32 *[3]"},
    {"PointerToArray", "int (*a)[3];", "a", "int32 (*)[3]"},
    {"FunctionPointer", "int (*a)(char, long);", "a", "int32 (*)(int8, long)"},
    {"ArrayAndFunctionParametersBecomePointers", "int f(int a[10], int g(char));", "f",
     "int32 (int32 *, int32 (*)(int8))"},
    {"TypedefArrayParameterBecomesPointer", "typedef int A[4]; int f(A x);", "f",
     "int32 (int32 *)"},
    {"TypedefFunctionParameterBecomesPointer", "typedef int F(char); int f(F x);", "f",
     "int32 (int32 (*)(int8))"},
    {"NestedFunctionResultAdjusted", "int (*f(int a[2]))(int b[3]);", "f",
     "int32 (*(int32 *))(int32 *)"},
    {"VoidParameterListIsEmpty", "int f(void);", "f", "int32 ()"},
    {"TypedefNameKept", "typedef unsigned U; U u;", "u", "U"},
    {"StructTag", "struct S { int a; }; struct S s;", "s", "struct S"},
    {"StructShadowedByUnionTagElsewhere", "struct S { int a; }; struct S *p;", "p", "struct S *"},
    {"AnonymousStruct", "struct { int a; } v;", "v", "struct <anonymous struct>"},
    {"InlineNestedDefinition", "struct O { struct I { int x; } i; }; struct I j;", "j",
     "struct I"},
    {"EnumTag", "enum E { A }; enum E e;", "e", "enum E"},
    {"ForwardStructPointer", "struct S; struct S *p;", "p", "struct S *"},
};

TEST(ResolveTest, DeclaratorShapesAndParameterAdjustment) {
  for (const DeclCase &c : kDeclCases) {
    SCOPED_TRACE(c.name);
    // The rows reuse names such as a, f and struct S, so each needs a fresh environment; a shared
    // one would carry earlier declarations into later rows.
    Session s;
    s.Run(c.text);
    EXPECT_EQ(s.DeclaredType(c.declared), c.type);
  }
}

// Builds the expected text for a missing struct or union tag. It ends with the advice to use a
// pointer to an opaque object, which the enum message lacks, so the NoEnum row spells out its own
// text.
std::string MissingTag(const char *word, const char *name) {
  std::string w = word, n = name;
  return "Use of undeclared type `" + w + " " + n + "'\nMissing tag: " + w + " " + n +
         "\nDeclare or define `" + w + " " + n +
         "` before using this type name. If this is only an opaque object, use a pointer type "
         "such as `" +
         w + " " + n + " *`.\n";
}

struct ErrorCase {
  const char *name;
  const char *text;
  // A std::string rather than a pointer, because some rows compute their text with MissingTag or
  // by concatenation and must own the result.
  std::string want;
};

// Rows with hints end in a newline; rows without, such as Array of functions, are the bare first
// line, because WithoutLocation adds a newline only before hints. Tags are matched by kind as well
// as by name, so a visible union S does not satisfy struct S. Rows with a __probe fail in the
// expression passes, the others while a declaration is entered.
const ErrorCase kErrorCases[] = {
    {"NoStruct", "struct S *p;", MissingTag("struct", "S")},
    {"UnionTagIsNotStruct", "union S { int a; }; struct S *p;", MissingTag("struct", "S")},
    {"StructTagIsNotUnion", "struct S { int a; }; union S *p;", MissingTag("union", "S")},
    {"NoEnum", "enum E *p;",
     "Use of undeclared type `enum E'\nMissing tag: enum E\nDeclare or define `enum E` before "
     "using this type name.\n"},
    {"ArrayOfFunctionTypedef", "typedef int F(void); F a[3];", "Array of functions"},
    {"UndeclaredIdentifier", "int __probe = zz + 1;",
     "Use of undeclared identifier `zz'\nIdentifier `zz' was used in C code before any visible "
     "declaration.\nDeclare a local variable, parameter, global variable, function, or "
     "enumerator named `zz' before this expression.\n"},
    {"UndeclaredTagInSizeof", "int __probe = sizeof(struct Q *);", MissingTag("struct", "Q")},
    {"UndeclaredTagInCast", "int __probe = (union Q *)0;", MissingTag("union", "Q")},
    {"ArrayBoundNotConstant", "int x; int a[x];",
     std::string("Expression is not an integer constant expression\nExpression: x\nExpression "
                 "type: int32\n") +
         kNotConstant},
    {"ParameterBoundWithIncrement", "int x; int f(int a[x++]);",
     "Increment/decrement is not allowed in a constant expression"},
    {"CallAnnotationBindsTwice", "int f(int); int __probe = f(1) /*@ where x = 1, x = 2 */;",
     "Multiple assignment to same variable x"},
};

TEST(ResolveDeathTest, MessagesWithHintsInOrder) {
  for (const ErrorCase &c : kErrorCases) {
    SCOPED_TRACE(c.name);
    // A fatal error ends the process, so each row runs in a child. A row that unexpectedly
    // succeeds yields a text starting with its exit status instead, which cannot equal the wanted
    // message.
    EXPECT_EQ(FatalOf([&] {
                Session s;
                s.Run(c.text);
              }),
              c.want);
  }
}

// Lines count from 1 and columns from 0: zz follows three spaces on the third line, hence 3:3.
TEST(ResolveTest, ErrorsNameTheNodeTheyAreFoundAt) {
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("typedef int F(void);\nF a[3];");
            }),
            "t.c:2:0");
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("int x;\nint __probe = x +\n   zz;");
            }),
            "t.c:3:3");
}

// A type as a ParsedType: the declared typedef's CType translated back.
struct TypedefProbe {
  // Declared before the type, so the environment is ready when the constructor body runs and is
  // freed only after the destructor body has released the type. Session cannot be copied, which
  // also keeps the owning pointer below from being copied.
  Session s;
  ParsedType *type = nullptr;
  // The text must define a typedef named T, since the lookup result is used at once.
  explicit TypedefProbe(const std::string &text) {
    s.Run(text);
    type = CTypeToParsedType(EnvLookupTypeAlias("T", &s.env)->ctype);
  }
  ~TypedefProbe() { ParsedTypeFree(type); }
};

TEST(ResolveTest, CompletenessVoidAndFunctionPredicates) {
  struct Case {
    const char *text;
    int32_t incomplete, is_void, is_function;
  };
  // A pointer to an incomplete struct is complete, but an array of incomplete elements is not,
  // even behind further pointers: struct S (**T)[2] gives 1 until S is defined. A forward enum
  // counts as complete, and void is both incomplete and void.
  const Case cases[] = {
      {"struct S; typedef struct S (**T)[2];", 1, 0, 0},
      {"struct S; typedef struct S *T;", 0, 0, 0},
      {"struct S; typedef struct S T;", 1, 0, 0},
      {"struct S; typedef struct S T[2];", 1, 0, 0},
      {"struct S { int a; }; typedef struct S (**T)[2];", 0, 0, 0},
      {"typedef void T;", 1, 1, 0},
      {"typedef int T(int);", 0, 0, 1},
      {"enum E; typedef enum E T;", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    TypedefProbe probe(c.text);
    EXPECT_EQ(ParsedTypeIsIncomplete(probe.type), c.incomplete);
    EXPECT_EQ(ParsedTypeIsVoid(probe.type), c.is_void);
    EXPECT_EQ(ParsedTypeIsFunction(probe.type), c.is_function);
    // Through a typedef name the same answers.
    ParsedType *name = ParsedTypeTypedefName(xstrdup("T"));
    // The node is built by hand and no resolving pass visits it, so its binding is set here; the
    // predicates stop with a fatal error on an unresolved alias.
    name->named.resolved = EnvLookupTypeAlias("T", &probe.s.env);
    EXPECT_EQ(ParsedTypeIsIncomplete(name), c.incomplete);
    EXPECT_EQ(ParsedTypeIsVoid(name), c.is_void);
    EXPECT_EQ(ParsedTypeIsFunction(name), c.is_function);
    ParsedTypeFree(name);
  }
}

// Folds the probe after giving it the type of the typedef T.
uint64_t FoldAt(const char *type, const char *expr) {
  Session s;
  ParsedExpr *e = s.Run(std::string("typedef ") + type + " T;\nint __probe = " + expr + ";\n");
  CType *t = EnvLookupTypeAlias("T", &s.env)->ctype;
  // The expression needs its own reference to T's type. Taking it before releasing the old type
  // keeps the object alive even if both are the same.
  t->references++;
  CTypeRelease(e->type);
  e->type = t;
  FoldIntegerConstantExpr(e);
  // Folding rewrites the node in place, so the same pointer now holds a literal, and its assigned
  // type must be unchanged.
  EXPECT_EQ(e->kind, PE_INT_LIT);
  EXPECT_EQ(e->type, t);
  return e->int_lit.value;
}

// The value is reduced to the width of the type and then widened to 64 bits, by sign for signed
// types. So 300 as unsigned char is 300 - 256 = 44, 32768 as short is 32768 - 65536 = -32768, and
// -1 as char stays -1 once cast back to int64_t.
TEST(ResolveTest, FoldingCutsToTheExpressionType) {
  EXPECT_EQ(FoldAt("unsigned char", "300"), 44u);
  EXPECT_EQ(FoldAt("unsigned int", "-1"), 4294967295u);
  EXPECT_EQ(static_cast<int64_t>(FoldAt("char", "-1")), -1);
  EXPECT_EQ(FoldAt("_Bool", "258"), 2u);
  EXPECT_EQ(static_cast<int64_t>(FoldAt("short", "32768")), -32768);
  EXPECT_EQ(FoldAt("unsigned short", "-1"), 65535u);
  EXPECT_EQ(FoldAt("unsigned long long", "-1"), UINT64_MAX);
  {
    int32_t saved = ParasArch;
    ParasArch = 32;
    // The width of unsigned long follows ParasArch: at 32 it has 32 bits, so -1 gives 4294967295
    // and not the 64-bit maximum seen for unsigned long long.
    EXPECT_EQ(FoldAt("unsigned long", "-1"), 4294967295u);
    ParasArch = saved;
  }
  // An untyped expression is typed first; the literal keeps the type.
  Session s;
  parser_test::Recorder rec;
  // Parsing directly instead of through Run skips TypeCheckExpr, so the initializer arrives
  // without a type and folding has to supply int32.
  parser_test::ParseOk("int a = (2 + 3) * 4;", &rec);
  ParsedExpr *e = rec.At(0)->declaration.declarators->init->expr;
  FoldIntegerConstantExpr(e);
  EXPECT_EQ(e->kind, PE_INT_LIT);
  EXPECT_EQ(e->int_lit.value, 20u);
  EXPECT_EQ(TypeText(e->type), "int32");
}

TEST(ResolveDeathTest, FoldingAndReportingNonConstants) {
  // With no expression to print, the Expression and Expression type lines are left out.
  EXPECT_EQ(FatalOf([] { FoldIntegerConstantExpr(nullptr); }),
            std::string("Expression is not an integer constant expression\n") + kNotConstant);
  EXPECT_EQ(FatalOf([] {
              Session s;
              // The printed operand shows the implicit cast that type checking put around 0, so
              // this text depends on Run having typed the probe.
              FoldIntegerConstantExpr(s.Run("int *p;\nint __probe = p != 0;\n"));
            }),
            std::string("Expression is not an integer constant expression\nExpression: (p != "
                        "((<implicit>)0))\nExpression type: int32\n") +
                kNotConstant);
  EXPECT_EQ(FatalOf([] {
              Session s;
              // The report names the operand that stopped the folding, d + 1 of type double, and
              // not the enclosing cast to int.
              FoldIntegerConstantExpr(s.Run("double d;\nint __probe = (int)(d + 1);\n"));
            }),
            std::string("Expression is not an integer constant expression\nExpression: (d + "
                        "((<implicit>)1))\nExpression type: double\n") +
                kNotConstant);
  EXPECT_EQ(FatalOf([] {
              Session s;
              ParsedExpr *e = s.Run("int __probe = 1;\n");
              // The reporting function does not judge its argument: even the literal 1 is reported
              // as not constant.
              ReportNotIntegerConstant(e);
            }),
            std::string("Expression is not an integer constant expression\nExpression: 1\n"
                        "Expression type: int32\n") +
                kNotConstant);
}

TEST(ResolveTest, ConversionKeepsShellsAndMovesParts) {
  parser_test::Recorder rec;
  // The tag W is never declared. That is harmless here because conversion only builds the type's
  // shape and looks no names up; Run would stop on the missing tag.
  parser_test::ParseOk("int __probe = sizeof(struct W *[3]);", &rec);
  ParsedExpr *e = rec.At(0)->declaration.declarators->init->expr;
  ParsedTypeName *tn = e->sizeof_type.type_name;
  // The return value is the declared name, and a type name inside sizeof declares none.
  EXPECT_EQ(ParsedTypeNameConvert(tn), nullptr);
  ASSERT_NE(tn->type, nullptr);
  EXPECT_EQ(tn->type->kind, PTY_ARRAY);
  EXPECT_EQ(tn->type->array.element->kind, PTY_POINTER);
  EXPECT_EQ(tn->type->array.element->pointer.pointee->kind, PTY_STRUCT);
  // The printers still read the specifier and declarator.
  EXPECT_EQ(sem_test::Take(ParsedExprToString(e)), "(sizeof(struct W (*([3]))))");
  // A second conversion changes nothing.
  ParsedType *before = tn->type;
  EXPECT_EQ(ParsedTypeNameConvert(tn), nullptr);
  EXPECT_EQ(tn->type, before);
}

// A replaced typedef parameter leaves the printers nothing stale to read.
TEST(ResolveTest, AdjustedTypedefParameterPrintsSafely) {
  Session s;
  ParsedExpr *e = s.Run("typedef int A[4];\nint __probe = sizeof(int (*)(A, A *));\n");
  ParsedType *type = e->sizeof_type.type_name->type;
  // Adjustment works in place and reaches the parameter list through the outer pointer. Only a
  // parameter that is itself an array changes: A becomes a pointer, while A * already is one and
  // keeps its typedef name underneath.
  AdjustArrayParams(type);
  ParsedVarDeclList *params = type->pointer.pointee->function.params;
  EXPECT_EQ(params->decl->type_name->type->kind, PTY_POINTER);
  EXPECT_EQ(params->next->decl->type_name->type->kind, PTY_POINTER);
  EXPECT_EQ(params->next->decl->type_name->type->pointer.pointee->kind, PTY_TYPEDEF_NAME);
  // The replaced first parameter prints as nothing, hence the bare comma; the untouched second one
  // still prints from its specifier and declarator.
  EXPECT_EQ(sem_test::Take(ParsedExprToString(e)), "(sizeof(int (*)(, A (*))))");
  CType *ctype = ParsedTypeToCType(type);
  EXPECT_EQ(TypeText(ctype), "int32 (*)(int32 *, A *)");
  // The count is raised first so that the release has a reference to drop.
  ctype->references++;
  CTypeRelease(ctype);
}

// These trees are built by hand and passed straight to one function, skipping the passes that
// normally run before it, to reach its internal checks.
TEST(ResolveDeathTest, InternalStatesOfDamagedTrees) {
  EXPECT_EQ(FatalOf([] { CheckObjectType(nullptr); }), "Missing C type in object-type check");
  EXPECT_EQ(FatalOf([] { ResolveDeclaratorTypeNames(nullptr, nullptr); }),
            "Missing declaration type");
  EXPECT_EQ(FatalOf([] {
              // The pointer around the anonymous struct shows that the pass descends into the
              // pointee before it stops.
              ResolveDeclaratorTypeNames(
                  sem_test::Kept(ParsedTypePointer(ParsedTypeStructDef(nullptr, nullptr, 0))),
                  nullptr);
            }),
            "Anonymous aggregate type cannot appear in a declaration-only type binding pass");
  EXPECT_EQ(FatalOf([] { AdjustArrayParams(sem_test::Kept(ParsedTypeEnumDef(nullptr, nullptr))); }),
            "Anonymous aggregate type was not resolved before array parameter adjustment");
  EXPECT_EQ(FatalOf([] { ParsedTypeIsIncomplete(sem_test::Kept(ParsedTypeStruct(xstrdup("S")))); }),
            "Unresolved struct type while checking completeness");
  EXPECT_EQ(FatalOf([] { ParsedTypeIsVoid(sem_test::Kept(ParsedTypeTypedefName(xstrdup("T")))); }),
            "Unresolved type alias while checking void type");
  EXPECT_EQ(FatalOf([] { AdjustParamType(sem_test::Kept(ParsedTypeTypedefName(xstrdup("T")))); }),
            "Unresolved type alias in parameter declaration");
}

}  // namespace
