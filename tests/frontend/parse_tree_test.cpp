/*
 * Builds small C parse trees by hand and checks their shape, source locations, copying and
 * release. Tables of lambdas create each tree inside the running test, and the tree_shape helpers
 * render it as text to compare with an expected string. A recurring sequence is build, render,
 * copy, free the original, render the copy, free the copy, which exposes a copy that leans on its
 * source. Nodes and strings passed to a constructor belong to the new node, so freeing the root
 * normally ends the whole tree; the shell releases leave parts behind for another owner. The later
 * tests follow reference counts on kinds and types as well.
 */
#include "frontend/parse_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/logic_type.h"
#include "frontend/expr_side_effects.h"
#include "frontend/parsed_assertion.h"
#include "tree_builders.h"
#include "tree_shape.h"

using namespace tree_builders;
using tree_shape::Declarator;
using tree_shape::Expr;
using tree_shape::Spec;
using tree_shape::Type;
using tree_shape::TypeName;

namespace {

// Constructors stamp the current location on nodes that take none from an operand or inner part.
// The expected strings spell it as @cur.c:3:4, so changing these values breaks them throughout the
// tests.
class ParseTreeTest : public testing::Test {
 protected:
  void SetUp() override { SetCurrentLocation("cur.c", 3, 4); }
};

// ---------------------------------------------------------------------------
// Specifiers

struct SpecCase {
  // Passed to SCOPED_TRACE, so a failure inside the loop says which row it came from.
  const char *name;
  // Called in the loop, not while the table is set up, so each tree is allocated just before it is
  // checked. The caller owns the result.
  std::function<ParsedTypeSpec *()> build;
  // Rendering of the node: kind number, location, the sc value, then the payload. The Extern row,
  // for example, is kind 0 at cur.c:3:4 with sc raised from 0 to 1 and PBT_INT printed as 6.
  const char *want;
};

TEST_F(ParseTreeTest, TypeSpecConstructorsSetKindPayloadAndCurrentLocation) {
  const SpecCase cases[] = {
      {"Basic", [] { return ParsedTypeSpecBasic(PBT_ULONGLONG); }, "(spec0@cur.c:3:4 sc0 11)"},
      {"StructTag", [] { return ParsedTypeSpecStruct(S("S")); }, "(spec1@cur.c:3:4 sc0 \"S\")"},
      {"UnionTag", [] { return ParsedTypeSpecUnion(S("U")); }, "(spec2@cur.c:3:4 sc0 \"U\")"},
      {"EnumTag", [] { return ParsedTypeSpecEnum(S("E")); }, "(spec3@cur.c:3:4 sc0 \"E\")"},
      {"StructDef",
       [] {
         // ParsedVarDeclNew fills in neither name nor location, hence "decl null@-" in the
         // expected text even though the declarator inside carries the name c. The last null in
         // the type name is its type, which stays empty until resolution.
         ParsedVarDeclList *fields = ParsedVarDeclListCons(
             ParsedVarDeclNew(ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_CHAR),
                                                ParsedDeclaratorIdent(S("c")))),
             ParsedVarDeclListNil());
         // The null tag makes the struct anonymous, and the closing 1 is printed after the field
         // list. The union constructor below takes no such argument, and its rendering ends in 0.
         return ParsedTypeSpecStructDef(nullptr, fields, 1);
       },
       "(spec4@cur.c:3:4 sc0 null {(decl null@- (tn (spec0@cur.c:3:4 sc0 2) "
       "(d0@cur.c:3:4 \"c\") null))} 1)"},
      {"UnionDef", [] { return ParsedTypeSpecUnionDef(S("U"), nullptr); },
       "(spec5@cur.c:3:4 sc0 \"U\" {} 0)"},
      {"EnumDef",
       [] {
         // The last argument is the next enumerator, so B is built first and A heads the list. The
         // integers and the string print in argument order: 1 1 5 null for A and 1 0 0 "A" for B.
         // The closing @- is the value location, which the constructor leaves unset.
         return ParsedTypeSpecEnumDef(
             S("E"), ParsedEnumeratorNew(S("A"), 1, 1, 5, nullptr,
                                         ParsedEnumeratorNew(S("B"), 1, 0, 0, S("A"), nullptr)));
       },
       "(spec6@cur.c:3:4 sc0 \"E\" {(enum \"A\"@cur.c:3:4 1 1 5 null@-)"
       "(enum \"B\"@cur.c:3:4 1 0 0 \"A\"@-)})"},
      {"TypedefName", [] { return ParsedTypeSpecTypedefName(S("T")); },
       "(spec7@cur.c:3:4 sc0 \"T\")"},
      {"Extern", [] { return ParsedTypeSpecSetExtern(ParsedTypeSpecBasic(PBT_INT)); },
       "(spec0@cur.c:3:4 sc1 6)"},
      {"MovedLocation",
       [] {
         // The constructor has already stamped cur.c:3:4, so the setter must replace it, and the
         // copy must carry x.c:9:1 along rather than take the current location afresh.
         ParsedTypeSpec *s = ParsedTypeSpecBasic(PBT_VOID);
         ParsedTypeSpecSetLocation(s, "x.c", 9, 1);
         return s;
       },
       "(spec0@x.c:9:1 sc0 0)"},
  };
  for (const SpecCase &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedTypeSpec *spec = c.build();
    EXPECT_EQ(Spec(spec), c.want);
    // The copy is made before the free and rendered after it. A string or child node shared by the
    // two would then be read after its release.
    ParsedTypeSpec *copy = ParsedTypeSpecCopy(spec);
    ParsedTypeSpecFree(spec);
    EXPECT_EQ(Spec(copy), c.want);
    ParsedTypeSpecFree(copy);
  }
}

// ---------------------------------------------------------------------------
// Declarators

TEST_F(ParseTreeTest, AbstractPointerToArrayHasArrayOutermostAndNoName) {
  // int (*)[3]
  ParsedDeclarator *ident = ParsedDeclaratorIdent(nullptr);
  // Gives the identifier a place of its own, so the rendering shows where each layer gets its
  // location: the pointer takes the current 3:4, not 1:5, and the array then takes the pointer's.
  ParsedDeclaratorSetLocation(ident, "cur.c", 1, 5);
  // The constructor applied last is the outermost. Wrapping the name in a pointer and that in an
  // array reads as pointer to array; swapping the two calls would describe an array of pointers.
  ParsedDeclarator *d = ParsedDeclaratorArray(ParsedDeclaratorPointer(ident), Int(3));
  EXPECT_EQ(Declarator(d),
            "(d2@cur.c:3:4 (d1@cur.c:3:4 (d0@cur.c:1:5 null)) (e0@cur.c:3:4 3 0 0 0))");
  // The identifier does have a location, 1:5, but without a name there is no name location to
  // report, so both lookups give null.
  EXPECT_EQ(ParsedDeclaratorNameLocation(d), nullptr);
  EXPECT_EQ(ParsedDeclaratorName(d), nullptr);
  ParsedDeclaratorFree(d);
}

TEST_F(ParseTreeTest, PointerToFunctionNameIsTheIdentifiersOwnString) {
  // int (*f)(void)
  ParsedDeclarator *ident = ParsedDeclaratorIdent(S("f"));
  ParsedDeclaratorSetLocation(ident, "cur.c", 2, 7);
  ParsedVarDeclList *params = ParsedVarDeclListCons(
      ParsedVarDeclNew(ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_VOID), ParsedDeclaratorIdent(nullptr))),
      nullptr);
  ParsedDeclarator *d = ParsedDeclaratorFunction(ParsedDeclaratorPointer(ident), params);
  EXPECT_EQ(d->kind, PD_FUNCTION);
  EXPECT_EQ(d->function.inner->kind, PD_POINTER);
  // Compared as pointers: the lookup goes through the function and the pointer down to the
  // identifier and returns the string stored there. The tree still owns it, so a caller must not
  // free it and must not use it once the tree is gone.
  EXPECT_EQ(ParsedDeclaratorName(d), ident->ident.name);
  EXPECT_EQ(ParsedDeclaratorNameLocation(d), ident->loc);
  EXPECT_EQ(tree_shape::Loc(ParsedDeclaratorNameLocation(d)), "@cur.c:2:7");
  ParsedDeclarator *copy = ParsedDeclaratorCopy(d);
  EXPECT_EQ(Declarator(copy), Declarator(d));
  // The copy holds a duplicate of the name. With a shared string, the two frees below would
  // release it twice.
  EXPECT_NE(ParsedDeclaratorName(copy), ParsedDeclaratorName(d));
  ParsedDeclaratorFree(d);
  ParsedDeclaratorFree(copy);
}

TEST_F(ParseTreeTest, ArrayAndFunctionDeclaratorsStartAtTheirInnerDeclarator) {
  struct Case {
    const char *name;
    // Puts the given inner declarator, which may be null, inside a new one of the kind under test.
    // The new declarator owns it.
    std::function<ParsedDeclarator *(ParsedDeclarator *)> wrap;
  };
  const Case cases[] = {
      {"Array", [](ParsedDeclarator *in) { return ParsedDeclaratorArray(in, nullptr); }},
      {"Function", [](ParsedDeclarator *in) { return ParsedDeclaratorFunction(in, nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedDeclarator *inner = ParsedDeclaratorIdent(S("a"));
    // Differs from the fixture's cur.c:3:4 in file, line and column, so the outer declarator can
    // show this location only by taking it from the inner one.
    ParsedDeclaratorSetLocation(inner, "in.c", 8, 2);
    ParsedDeclarator *d = c.wrap(inner);
    EXPECT_EQ(tree_shape::Loc(d->loc), "@in.c:8:2");
    EXPECT_NE(d->loc, inner->loc);  // an independent copy
    ParsedDeclaratorFree(d);

    // With no inner declarator there is nothing to start at, and the location stays null instead
    // of falling back to the current one.
    ParsedDeclarator *bare = c.wrap(nullptr);
    EXPECT_EQ(bare->loc, nullptr);
    ParsedDeclaratorFree(bare);
  }
}

TEST_F(ParseTreeTest, EveryDeclaratorKindCopiesAndReleases) {
  struct Case {
    const char *name;
    std::function<ParsedDeclarator *()> build;
    const char *want;
  };
  // VarAt puts its variables in a file called op. In the ArrayWithSize row, e3@op:2:2 therefore
  // shows that the size expression keeps its own location while the declarators around it carry
  // the current one.
  const Case cases[] = {
      {"Ident", [] { return ParsedDeclaratorIdent(S("x")); }, "(d0@cur.c:3:4 \"x\")"},
      {"Abstract", [] { return ParsedDeclaratorIdent(nullptr); }, "(d0@cur.c:3:4 null)"},
      {"Pointer", [] { return ParsedDeclaratorPointer(ParsedDeclaratorIdent(S("p"))); },
       "(d1@cur.c:3:4 (d0@cur.c:3:4 \"p\"))"},
      {"ArrayWithSize",
       [] { return ParsedDeclaratorArray(ParsedDeclaratorIdent(S("a")), VarAt("n", 2, 2)); },
       "(d2@cur.c:3:4 (d0@cur.c:3:4 \"a\") (e3@op:2:2 \"n\"))"},
      {"ArrayWithoutSize", [] { return ParsedDeclaratorArray(ParsedDeclaratorIdent(S("a")), nullptr); },
       "(d2@cur.c:3:4 (d0@cur.c:3:4 \"a\") null)"},
      {"Function",
       [] {
         ParsedVarDeclList *params = ParsedVarDeclListCons(
             ParsedVarDeclNew(ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_CHAR),
                                                ParsedDeclaratorPointer(ParsedDeclaratorIdent(S("s"))))),
             nullptr);
         return ParsedDeclaratorFunction(ParsedDeclaratorIdent(S("f")), params);
       },
       "(d3@cur.c:3:4 (d0@cur.c:3:4 \"f\") {(decl null@- (tn (spec0@cur.c:3:4 sc0 2) "
       "(d1@cur.c:3:4 (d0@cur.c:3:4 \"s\")) null))})"},
      {"FunctionWithoutParameters",
       [] { return ParsedDeclaratorFunction(ParsedDeclaratorIdent(S("f")), nullptr); },
       "(d3@cur.c:3:4 (d0@cur.c:3:4 \"f\") {})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedDeclarator *d = c.build();
    EXPECT_EQ(Declarator(d), c.want);
    ParsedDeclarator *copy = ParsedDeclaratorCopy(d);
    ParsedDeclaratorFree(d);
    EXPECT_EQ(Declarator(copy), c.want);
    ParsedDeclaratorFree(copy);
  }
}

TEST_F(ParseTreeTest, UnresolvedTypeNameAndVarDeclCopyEveryPart) {
  // Specifier and declarator are both present and the type is still null, so a copy has to
  // duplicate the two parts. ResolvedTypeNameCopiesOnlyTheType covers the opposite state.
  ParsedVarDecl *decl = ParsedVarDeclNew(ParsedTypeNameNew(
      ParsedTypeSpecUnion(S("U")), ParsedDeclaratorPointer(ParsedDeclaratorIdent(S("u")))));
  // Set by hand because the constructor fills in neither field. This string is separate from the
  // "u" inside the declarator, since each owner releases its own.
  decl->name = S("u");
  decl->loc = CopyCurrentLocation();
  ParsedVarDeclList *list = ParsedVarDeclListCons(decl, nullptr);
  ParsedVarDeclList *copy = ParsedVarDeclListCopy(list);
  EXPECT_EQ(tree_shape::VarDecls(copy), tree_shape::VarDecls(list));
  EXPECT_EQ(tree_shape::VarDecls(copy),
            "{(decl \"u\"@cur.c:3:4 (tn (spec2@cur.c:3:4 sc0 \"U\") "
            "(d1@cur.c:3:4 (d0@cur.c:3:4 \"u\")) null))}");
  // Equal text could also come from a shared specifier. Different pointers rule that out, which is
  // what allows both lists to be freed in full.
  EXPECT_NE(copy->decl->type_name->spec, decl->type_name->spec);
  ParsedVarDeclListFree(list);
  ParsedVarDeclListFree(copy);
}

TEST_F(ParseTreeTest, DeclaratorOfUnknownKindHasNoName) {
  ParsedDeclarator *d = ParsedDeclaratorIdent(S("x"));
  ParsedDeclarator *odd = ParsedDeclaratorPointer(d);
  // The declarator kinds render as d0 to d3, so 9 matches none of them. Both lookups must give up
  // here rather than follow the inner link, which would still lead to the name x.
  odd->kind = 9;
  EXPECT_EQ(ParsedDeclaratorName(odd), nullptr);
  EXPECT_EQ(ParsedDeclaratorNameLocation(odd), nullptr);
  // Restored so that the release sees an ordinary pointer declarator again and reaches the
  // identifier and its name through it.
  odd->kind = PD_POINTER;
  ParsedDeclaratorFree(odd);
}

TEST_F(ParseTreeTest, FieldDeclaratorsGetTheirOwnSpecifierCopiesExceptTheLast) {
  // Ownership passes to ParsedVarDeclListFromDeclarators below. The local pointer is kept so that
  // the test can tell which field received the original.
  ParsedTypeSpec *spec = ParsedTypeSpecStruct(S("S"));
  ParsedInitDeclarator *decls = ParsedInitDeclaratorNew(
      ParsedDeclaratorIdent(S("a")), nullptr,
      ParsedInitDeclaratorNew(ParsedDeclaratorPointer(ParsedDeclaratorIdent(S("b"))), nullptr,
                              ParsedInitDeclaratorNew(ParsedDeclaratorIdent(S("c")), nullptr,
                                                      nullptr)));
  ParsedVarDeclList *fields = ParsedVarDeclListFromDeclarators(spec, decls);
  ASSERT_NE(fields, nullptr);
  ASSERT_NE(fields->next, nullptr);
  ASSERT_NE(fields->next->next, nullptr);
  EXPECT_EQ(fields->next->next->next, nullptr);
  // Models the fields "struct S a, *b, c": a and b get copies, and c, the last, takes the
  // original. Every field then owns a specifier, and none is left over to free.
  EXPECT_NE(fields->decl->type_name->spec, spec);
  EXPECT_NE(fields->next->decl->type_name->spec, spec);
  EXPECT_EQ(fields->next->next->decl->type_name->spec, spec);
  EXPECT_EQ(ParsedDeclaratorName(fields->next->decl->type_name->declarator), std::string("b"));
  for (const ParsedVarDeclList *f = fields; f != nullptr; f = f->next) {
    EXPECT_EQ(Spec(f->decl->type_name->spec), "(spec1@cur.c:3:4 sc0 \"S\")");
  }
  ParsedVarDeclListFree(fields);
  // No declarators: the specifier is released rather than lost.
  EXPECT_EQ(ParsedVarDeclListFromDeclarators(ParsedTypeSpecStruct(S("T")), nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Types

TEST_F(ParseTreeTest, TypeConstructorsAndCopies) {
  struct Case {
    const char *name;
    std::function<ParsedType *()> build;
    const char *want;
  };
  // A pointer type starts where its pointee does. The row with a null pointee therefore renders as
  // t4@-, with no location at all, instead of taking the current one.
  const Case cases[] = {
      {"Basic", [] { return ParsedTypeBasic(PBT_DOUBLE); }, "(t0@cur.c:3:4 15)"},
      {"Struct", [] { return ParsedTypeStruct(S("S")); }, "(t1@cur.c:3:4 \"S\")"},
      {"Union", [] { return ParsedTypeUnion(S("U")); }, "(t2@cur.c:3:4 \"U\")"},
      {"Enum", [] { return ParsedTypeEnum(S("E")); }, "(t3@cur.c:3:4 \"E\")"},
      {"PointerFromPointee",
       [] {
         ParsedType *base = ParsedTypeBasic(PBT_INT);
         // A null source clears the location stamped by the constructor. The second call then has
         // to work from an empty slot, and the pointer type picks up the resulting b.c:4:1.
         ParsedTypeSetLocationFrom(base, nullptr);
         // This object ends with the lambda, while the type is rendered after the lambda has
         // returned. The setter must therefore copy the location, file name included, and cannot
         // keep the address.
         SourceLocation at{const_cast<char *>("b.c"), 4, 1};
         ParsedTypeSetLocationFrom(base, &at);
         return ParsedTypePointer(base);
       },
       "(t4@b.c:4:1 (t0@b.c:4:1 6))"},
      {"Array", [] { return ParsedTypeArray(ParsedTypeBasic(PBT_CHAR), Int(8)); },
       "(t5@cur.c:3:4 (t0@cur.c:3:4 2) (e0@cur.c:3:4 8 0 0 0))"},
      {"StructDef",
       [] {
         return ParsedTypeStructDef(
             S("S"),
             ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr), 1);
       },
       "(t6@cur.c:3:4 \"S\" {(decl null@- (tn (spec0@cur.c:3:4 sc0 6) (d0@cur.c:3:4 null) "
       "null))} 1)"},
      {"UnionDef", [] { return ParsedTypeUnionDef(nullptr, nullptr); },
       "(t7@cur.c:3:4 null {} 0)"},
      {"EnumDef",
       [] { return ParsedTypeEnumDef(S("E"), ParsedEnumeratorNew(S("A"), 0, 0, 0, nullptr, nullptr)); },
       "(t8@cur.c:3:4 \"E\" {(enum \"A\"@cur.c:3:4 0 0 0 null@-)})"},
      {"Function",
       [] {
         return ParsedTypeFunction(ParsedTypeBasic(PBT_VOID),
                                   ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr));
       },
       "(t9@cur.c:3:4 (t0@cur.c:3:4 0) {(decl null@- (tn (spec0@cur.c:3:4 sc0 6) "
       "(d0@cur.c:3:4 null) null))})"},
      {"TypedefName", [] { return ParsedTypeTypedefName(S("T")); }, "(t10@cur.c:3:4 \"T\")"},
      {"NoInnerLocation", [] { return ParsedTypePointer(nullptr); }, "(t4@- null)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedType *type = c.build();
    EXPECT_EQ(Type(type), c.want);
    ParsedType *copy = ParsedTypeCopy(type);
    ParsedTypeFree(type);
    EXPECT_EQ(Type(copy), c.want);
    ParsedTypeFree(copy);
  }
}

TEST_F(ParseTreeTest, TypeCopySharesTheResolutionWord) {
  // Supplies a recognizable address for the resolution slot. Nothing reads through it, and the
  // test compares the pointer alone.
  int record = 0;
  ParsedType *t = ParsedTypeStruct(S("S"));
  t->named.resolved = &record;
  ParsedType *copy = ParsedTypeCopy(t);
  // The resolution pointer is carried over as it is, while the name is duplicated. The type node
  // does not own what the pointer refers to: both types are freed below, and the target is a local
  // variable.
  EXPECT_EQ(copy->named.resolved, &record);
  EXPECT_NE(copy->named.name, t->named.name);
  ParsedTypeFree(t);
  ParsedTypeFree(copy);
}

TEST_F(ParseTreeTest, TypeShellFreeStopsAtTheBaseType) {
  ParsedType *base = ParsedTypeStruct(S("S"));
  ParsedType *layers = ParsedTypePointer(
      ParsedTypeArray(ParsedTypeFunction(base, ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr)),
                      Int(2)));
  // The pointer, array and function layers go, and the struct at the bottom stays. Nothing else
  // holds the size 2 or the parameter list, so they have to be released together with the layers
  // that own them.
  ParsedTypeShellFree(layers);
  EXPECT_EQ(Type(base), "(t1@cur.c:3:4 \"S\")");  // still alive for its owner
  ParsedTypeFree(base);
}

// Resolution moves the parts of specifier and declarator into the resolved
// type; the name, the array size and the tag are then released once, through
// the type.
ParsedTypeName *ResolvedArrayTypeName() {
  ParsedTypeName *tn = ParsedTypeNameNew(
      ParsedTypeSpecStruct(S("S")),
      ParsedDeclaratorArray(ParsedDeclaratorIdent(S("x")), Int(4)));
  // The new types take the very string and expression held by the specifier and the declarator,
  // without copying them.
  ParsedType *base = ParsedTypeStruct(tn->spec->named.name);
  ParsedType *type = ParsedTypeArray(base, tn->declarator->array.size);
  // These two slots are cleared because the type is now the sole owner of the tag and of the size.
  // Leaving them set would give each part two owners.
  tn->spec->named.name = nullptr;
  tn->declarator->array.size = nullptr;
  // A non-null type marks the name as resolved. From here on, freeing it releases the two shells
  // plus the type, and copying it duplicates the type alone.
  tn->type = type;
  return tn;  // the identifier name x stays in the declarator: a shell keeps it
}

TEST_F(ParseTreeTest, ResolvedTypeNameReleasesShellsAndTheType) {
  ParsedTypeName *tn = ResolvedArrayTypeName();
  // Fetched before the release, because the declarator that leads to the string is gone
  // afterwards.
  char *ident = tn->declarator->array.inner->ident.name;
  ParsedTypeNameFree(tn);
  free(ident);  // the shell release left it for whoever took it
}

TEST_F(ParseTreeTest, ResolvedTypeNameCopiesOnlyTheType) {
  ParsedTypeName *tn = ResolvedArrayTypeName();
  ParsedTypeName *copy = ParsedTypeNameCopy(tn);
  // The old parts have already given up their tag and size, so copying them would yield an
  // incomplete description. The resolved type carries everything the copy needs.
  EXPECT_EQ(copy->spec, nullptr);
  EXPECT_EQ(copy->declarator, nullptr);
  EXPECT_EQ(Type(copy->type), Type(tn->type));
  char *ident = tn->declarator->array.inner->ident.name;
  ParsedTypeNameFree(tn);
  free(ident);
  ParsedTypeNameFree(copy);
}

TEST_F(ParseTreeTest, DeclaratorShellFreeKeepsNamesSizesAndParameters) {
  // The name, size and parameters are kept in locals, since after the shell release no declarator
  // is left to reach them through, and the test has to free each one itself.
  char *name = S("p");
  ParsedExpr *size = Int(3);
  ParsedVarDeclList *params = ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr);
  ParsedDeclarator *ident = ParsedDeclaratorIdent(name);
  ParsedDeclarator *d = ParsedDeclaratorPointer(
      ParsedDeclaratorArray(ParsedDeclaratorFunction(ident, params), size));
  ParsedDeclaratorShellFree(d);
  // Everything below the links still belongs to someone else.
  EXPECT_STREQ(name, "p");
  // Reads through the pointer, so a size that had been released along with its array link would be
  // touched after its free.
  EXPECT_EQ(size->int_lit.value, 3u);
  free(name);
  ParsedExprFree(size);
  ParsedVarDeclListFree(params);
}

// ---------------------------------------------------------------------------
// Expressions

TEST_F(ParseTreeTest, ExpressionConstructorsStartAtTheDocumentedLocation) {
  struct Case {
    const char *name;
    std::function<ParsedExpr *()> build;
    int32_t kind;
    const char *loc;
  };
  // Nodes with operands start at an operand: Binary at 7:1 from a rather than 7:5 from b,
  // Conditional at 4:4 from its condition, Cast at 7:9 from the value being cast. Literals, names
  // and both sizeof forms use the current location, so SizeofExpr gives 3:4 although its operand
  // is at 9:9. A compound literal starts with none.
  const Case cases[] = {
      {"IntLiteral", [] { return ParsedExprIntLiteral(1, 0, 0, 0); }, PE_INT_LIT, "@cur.c:3:4"},
      {"FloatLiteral", [] { return ParsedExprFloatLiteral(S("1.5f")); }, PE_FLOAT_LIT, "@cur.c:3:4"},
      {"StringLiteral", [] { return ParsedExprStringLiteral(S("hi")); }, PE_STRING_LIT, "@cur.c:3:4"},
      {"Var", [] { return ParsedExprVar(S("x")); }, PE_VAR, "@cur.c:3:4"},
      {"Binary", [] { return ParsedExprBinary(PBO_ADD, VarAt("a", 7, 1), VarAt("b", 7, 5)); },
       PE_BINOP, "@op:7:1"},
      {"Unary", [] { return ParsedExprUnary(PUO_NEG, VarAt("a", 7, 2)); }, PE_UNOP, "@op:7:2"},
      {"Cast", [] { return ParsedExprCast(IntTypeName(), VarAt("a", 7, 9)); }, PE_CAST, "@op:7:9"},
      {"Call", [] { return ParsedExprCall(VarAt("f", 2, 0), nullptr, nullptr); }, PE_CALL, "@op:2:0"},
      {"Deref", [] { return ParsedExprDeref(VarAt("p", 1, 1)); }, PE_DEREF, "@op:1:1"},
      {"AddressOf", [] { return ParsedExprAddressOf(VarAt("p", 1, 2)); }, PE_ADDRESS_OF, "@op:1:2"},
      {"SizeofType", [] { return ParsedExprSizeofType(IntTypeName()); }, PE_SIZEOF_TYPE, "@cur.c:3:4"},
      {"SizeofExpr", [] { return ParsedExprSizeofExpr(VarAt("a", 9, 9)); }, PE_SIZEOF_EXPR, "@cur.c:3:4"},
      {"Index", [] { return ParsedExprIndex(VarAt("a", 5, 1), VarAt("i", 5, 3)); }, PE_INDEX, "@op:5:1"},
      {"Dot", [] { return ParsedExprDot(VarAt("s", 6, 1), S("f")); }, PE_DOT, "@op:6:1"},
      {"Arrow", [] { return ParsedExprArrow(VarAt("p", 6, 2), S("f")); }, PE_ARROW, "@op:6:2"},
      {"Enumerator", [] { return ParsedExprEnumerator(S("RED")); }, PE_ENUMERATOR, "@cur.c:3:4"},
      {"Conditional",
       [] { return ParsedExprConditional(VarAt("c", 4, 4), VarAt("a", 4, 8), VarAt("b", 4, 12)); },
       PE_CONDITIONAL, "@op:4:4"},
      {"CompoundLiteral",
       [] { return ParsedExprCompoundLiteral(IntTypeName(), ParsedInitializerList(nullptr)); },
       PE_COMPOUND_LIT, "@-"},
      {"OperandWithoutLocation",
       [] {
         ParsedExpr *a = ParsedExprVar(S("a"));
         ParsedExprSetLocation(a, nullptr, 0, 0);
         // A location without a file name is still a location, as
         // LocationSettersIgnoreNullAndReplace shows. To leave the operand with none at all, the
         // record is freed and the pointer cleared, and the dereference then has nothing to copy.
         SourceLocationFree(a->loc);
         a->loc = nullptr;
         return ParsedExprDeref(a);
       },
       PE_DEREF, "@-"},
      {"AbsentOperand", [] { return ParsedExprDeref(nullptr); }, PE_DEREF, "@-"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedExpr *e = c.build();
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(tree_shape::Loc(e->loc), c.loc);
    // A new expression has no type; the slot belongs to the checker and stays null until checking
    // fills it.
    EXPECT_EQ(e->type, nullptr);
    ParsedExprFree(e);
  }
}

// The constants are passed by name and the expected codes are written as numbers, so renumbering
// an enumeration fails here. The operator >>, for example, goes in as PBO_SHR and must be stored
// as 17. Code that relies on these values has to change together with the tables.
TEST_F(ParseTreeTest, OperatorCodesFollowTheFixedTables) {
  const struct { const char *op; int32_t code; int32_t want; } binary[] = {
      {"+", PBO_ADD, 0}, {"-", PBO_SUB, 1}, {"*", PBO_MUL, 2}, {"/", PBO_DIV, 3},
      {"%", PBO_MOD, 4}, {"<", PBO_LT, 5}, {">", PBO_GT, 6}, {"<=", PBO_LE, 7},
      {">=", PBO_GE, 8}, {"==", PBO_EQ, 9}, {"!=", PBO_NE, 10}, {"&&", PBO_LAND, 11},
      {"||", PBO_LOR, 12}, {"&", PBO_BAND, 13}, {"|", PBO_BOR, 14}, {"^", PBO_XOR, 15},
      {"<<", PBO_SHL, 16}, {">>", PBO_SHR, 17},
  };
  for (const auto &c : binary) {
    SCOPED_TRACE(c.op);
    ParsedExpr *e = ParsedExprBinary(c.code, Int(1), Int(2));
    EXPECT_EQ(e->binop.op, c.want);
    ParsedExprFree(e);
  }
  // Prefix and postfix updates take codes 4 to 7 here, but increment and decrement commands number
  // the same four from 0 to 3. PUO_PRE_DEC is 6 in an expression and becomes 2 in a command, as
  // CommandFromExpression shows.
  const struct { const char *op; int32_t code; int32_t want; } unary[] = {
      {"-", PUO_NEG, 0}, {"+", PUO_PLUS, 1}, {"!", PUO_NOT, 2}, {"~", PUO_BNOT, 3},
      {"++x", PUO_PRE_INC, 4}, {"x++", PUO_POST_INC, 5}, {"--x", PUO_PRE_DEC, 6},
      {"x--", PUO_POST_DEC, 7},
  };
  for (const auto &c : unary) {
    SCOPED_TRACE(c.op);
    ParsedExpr *e = ParsedExprUnary(c.code, ParsedExprVar(S("x")));
    EXPECT_EQ(e->unop.op, c.want);
    ParsedExprFree(e);
  }
  // Assignment codes form a separate table and do not line up with the binary ones: + is 0 but +=
  // is 1, because plain = takes 0, and << is 16 while <<= is 9. One cannot be passed where the
  // other is expected.
  const struct { const char *op; int32_t code; int32_t want; } assign[] = {
      {"=", PAO_ASSIGN, 0}, {"+=", PAO_ADD, 1}, {"-=", PAO_SUB, 2}, {"*=", PAO_MUL, 3},
      {"/=", PAO_DIV, 4}, {"%=", PAO_MOD, 5}, {"&=", PAO_AND, 6}, {"|=", PAO_OR, 7},
      {"^=", PAO_XOR, 8}, {"<<=", PAO_SHL, 9}, {">>=", PAO_SHR, 10},
  };
  for (const auto &c : assign) {
    SCOPED_TRACE(c.op);
    ParsedCommand *cmd = ParsedCommandAssign(c.code, ParsedExprVar(S("x")), Int(1));
    EXPECT_EQ(cmd->kind, PC_ASSIGN);
    EXPECT_EQ(cmd->assign.op, c.want);
    ParsedCommandFree(cmd);
  }
}

// One expression of every kind with every payload field set.
ParsedExpr *EveryKind(int32_t kind) {
  // The caller owns the result. EveryExpressionKindCopiesAndReleases walks the whole range of
  // kinds and reads the node it gets back, so each kind in that range needs a case; any other
  // value falls through to null.
  switch (kind) {
    case PE_INT_LIT: return ParsedExprIntLiteral(0xffu, 1, 2, 1);
    case PE_FLOAT_LIT: return ParsedExprFloatLiteral(S("0x1p3"));
    case PE_STRING_LIT: return ParsedExprStringLiteral(S("a\\nb"));
    case PE_VAR: return VarAt("v", 1, 1);
    case PE_BINOP: return ParsedExprBinary(PBO_SHL, VarAt("a", 1, 2), Int(3));
    case PE_UNOP: return ParsedExprUnary(PUO_POST_DEC, VarAt("i", 1, 3));
    case PE_CAST: return ParsedExprCast(ArrayTypeName(Int(2)), VarAt("p", 1, 4));
    case PE_CALL: {
      ParsedArg *args = ParsedArgCons(VarAt("x", 2, 1), ParsedArgCons(Int(1), ParsedArgListNil()));
      // Not a constructor argument, so it is set afterwards, and on the first argument only. The
      // copy then meets one cell with this name and one without.
      args->where_name = S("w");
      ParsedCallAnnotation *annot = ParsedCallAnnotationNew(S("spec"), S("m"), Names({"b1"}),
                                                            nullptr, nullptr);
      annot->spec_selectors = Names({"s1", "s2"});
      // The second annotation is empty throughout, so one chain makes the copy and the release
      // handle both filled and absent parts.
      annot->next = ParsedCallAnnotationNew(nullptr, nullptr, nullptr, nullptr, nullptr);
      return ParsedExprCall(VarAt("f", 2, 0), args, annot);
    }
    case PE_DEREF: return ParsedExprDeref(VarAt("p", 3, 1));
    case PE_ADDRESS_OF: return ParsedExprAddressOf(VarAt("p", 3, 2));
    case PE_SIZEOF_TYPE: return ParsedExprSizeofType(IntTypeName());
    case PE_SIZEOF_EXPR: return ParsedExprSizeofExpr(VarAt("q", 3, 3));
    case PE_INDEX: return ParsedExprIndex(VarAt("a", 4, 1), VarAt("i", 4, 3));
    case PE_DOT: return ParsedExprDot(VarAt("s", 4, 5), S("f"));
    case PE_ARROW: return ParsedExprArrow(VarAt("p", 4, 6), S("g"));
    case PE_ENUMERATOR: return ParsedExprEnumerator(S("RED"));
    case PE_CONDITIONAL: return ParsedExprConditional(VarAt("c", 5, 1), Int(1), Int(2));
    case PE_COMPOUND_LIT: {
      // Corresponds to the initializer { [0].f = 7, {8} } for an array without a size. The first
      // item has a designator of two steps, and the second has none but holds a nested list.
      ParsedExpr *e = ParsedExprCompoundLiteral(
          ArrayTypeName(nullptr),
          ParsedInitializerList(ParsedInitItemDesignated(
              ParsedDesignatorIndex(Int(0), ParsedDesignatorField(S("f"), nullptr)),
              ParsedInitializerExpr(Int(7)),
              ParsedInitItemNew(ParsedInitializerList(ParsedInitItemNew(ParsedInitializerExpr(Int(8)), nullptr)),
                                nullptr))));
      // The constructor gives a compound literal no location. Without one, the copy test would
      // compare two null pointers and its check that the locations differ would fail.
      ParsedExprSetLocation(e, "lit.c", 6, 1);
      return e;
    }
  }
  return nullptr;
}

TEST_F(ParseTreeTest, EveryExpressionKindCopiesAndReleases) {
  // Counting upwards works because the kinds are consecutive integers. A kind added after
  // PE_COMPOUND_LIT is not reached until this bound is raised and EveryKind gets a case for it.
  for (int32_t kind = PE_INT_LIT; kind <= PE_COMPOUND_LIT; kind++) {
    SCOPED_TRACE(kind);
    ParsedExpr *e = EveryKind(kind);
    ASSERT_EQ(e->kind, kind);
    // Holds the text in a string of its own, so it can still be compared once the original tree
    // has been freed.
    std::string shape = Expr(e);
    ParsedExpr *copy = ParsedExprCopy(e);
    EXPECT_EQ(Expr(copy), shape);
    EXPECT_NE(copy->loc, e->loc);
    ParsedExprFree(e);  // the copy must not lean on the original
    EXPECT_EQ(Expr(copy), shape);
    ParsedExprFree(copy);
  }
  EXPECT_EQ(ParsedExprCopy(nullptr), nullptr);
}

TEST_F(ParseTreeTest, ExpressionCopyStartsCheckerSlotsEmpty) {
  // Give the checker slots distinct non-null addresses. These slots are plain pointers that the
  // tree does not release, so locals will do.
  int prog_var = 0, field = 0, info = 0;
  // The reference that comes with a held type passes to the slot it is stored in. These two
  // pointers are kept only to read the counts while inc is alive, and must not be used after the
  // loop that frees the trees.
  CType *type = HeldType();
  CType *step = HeldType();
  ParsedExpr *inc = ParsedExprUnary(PUO_PRE_INC, VarAt("i", 1, 1));
  inc->type = type;
  inc->unop.step_type = step;
  inc->unop.one_type = HeldType();
  inc->unop.operand_type = HeldType();
  inc->unop.operand->var.prog_var = reinterpret_cast<ProgVar *>(&prog_var);
  ParsedExpr *member = ParsedExprDot(VarAt("s", 1, 1), S("f"));
  member->member.field = reinterpret_cast<FieldInfo *>(&field);
  ParsedExpr *enumerator = ParsedExprEnumerator(S("RED"));
  enumerator->enumerator.info = reinterpret_cast<EnumeratorInfo *>(&info);

  ParsedExpr *inc_copy = ParsedExprCopy(inc);
  EXPECT_EQ(inc_copy->type, nullptr);
  EXPECT_EQ(inc_copy->unop.step_type, nullptr);
  EXPECT_EQ(inc_copy->unop.one_type, nullptr);
  EXPECT_EQ(inc_copy->unop.operand_type, nullptr);
  EXPECT_EQ(inc_copy->unop.operand->var.prog_var, nullptr);
  EXPECT_EQ(type->references, 1);  // the source keeps its references
  EXPECT_EQ(step->references, 1);
  ParsedExpr *member_copy = ParsedExprCopy(member);
  EXPECT_EQ(member_copy->member.field, nullptr);
  ParsedExpr *enumerator_copy = ParsedExprCopy(enumerator);
  // The exception among the checker slots: the enumerator's info pointer goes into the copy, while
  // the types, the variable link and the member's field come back null.
  EXPECT_EQ(enumerator_copy->enumerator.info, reinterpret_cast<EnumeratorInfo *>(&info));

  for (ParsedExpr *e : {inc, inc_copy, member, member_copy, enumerator, enumerator_copy}) {
    ParsedExprFree(e);  // drops the four counted slots of inc exactly once
  }
}

TEST_F(ParseTreeTest, ExpressionOfUnknownKindCopiesKindAndLocationOnly) {
  ParsedExpr *e = ParsedExprIntLiteral(5, 0, 0, 0);
  // With an unknown kind, the copy cannot tell which payload is in use and leaves it zeroed, so
  // the value 5 reads as 0 there. An integer literal holds only numbers, so freeing it under this
  // kind loses no memory.
  e->kind = 42;
  ParsedExpr *copy = ParsedExprCopy(e);
  EXPECT_EQ(copy->kind, 42);
  EXPECT_EQ(tree_shape::Loc(copy->loc), "@cur.c:3:4");
  EXPECT_EQ(copy->int_lit.value, 0u);
  ParsedExprFree(e);
  ParsedExprFree(copy);
}

// ---------------------------------------------------------------------------
// Commands and side effects

struct CommandCase {
  const char *name;
  std::function<ParsedExpr *()> build;
  int32_t kind;
  int32_t code;          // for increment/decrement commands
  const char *operand;   // shape of the command's expression or operand
};

TEST_F(ParseTreeTest, CommandFromExpression) {
  // An update becomes an increment command when its operand has no update of its own. (*f())++
  // still qualifies, because a call alone does not count in ExprHasSideEffects, while a[i++]++
  // stays an expression command. Other expressions, such as -x or g(), are wrapped unchanged.
  const CommandCase cases[] = {
      {"PostIncrementOfVariable", [] { return ParsedExprUnary(PUO_POST_INC, VarAt("x", 1, 1)); },
       PC_INCDEC, 1, "(e3@op:1:1 \"x\")"},
      {"PreIncrement", [] { return ParsedExprUnary(PUO_PRE_INC, VarAt("x", 1, 3)); }, PC_INCDEC, 0,
       "(e3@op:1:3 \"x\")"},
      {"PreDecrement", [] { return ParsedExprUnary(PUO_PRE_DEC, VarAt("x", 1, 3)); }, PC_INCDEC, 2,
       "(e3@op:1:3 \"x\")"},
      {"PostDecrementOfMember",
       [] { return ParsedExprUnary(PUO_POST_DEC, ParsedExprArrow(VarAt("p", 2, 1), S("n"))); },
       PC_INCDEC, 3, "(e14@op:2:1 (e3@op:2:1 \"p\") \"n\")"},
      {"IncrementOfCallResult",
       [] { return ParsedExprUnary(PUO_POST_INC, ParsedExprDeref(ParsedExprCall(VarAt("f", 3, 1), nullptr, nullptr))); },
       PC_INCDEC, 1, "(e8@op:3:1 (e7@op:3:1 (e3@op:3:1 \"f\") {} {}))"},
      {"OperandWithSideEffect",
       [] {
         // The outer update must survive here: the expected text begins with e5 and code 5, which
         // is PUO_POST_INC itself. An increment command would hold just the operand, the indexed
         // element.
         return ParsedExprUnary(PUO_POST_INC,
                                ParsedExprIndex(VarAt("a", 4, 1),
                                                ParsedExprUnary(PUO_POST_INC, VarAt("i", 4, 3))));
       },
       PC_EXPR, 0,
       "(e5@op:4:1 5 (e12@op:4:1 (e3@op:4:1 \"a\") (e5@op:4:3 5 (e3@op:4:3 \"i\"))))"},
      {"Negation", [] { return ParsedExprUnary(PUO_NEG, VarAt("x", 5, 1)); }, PC_EXPR, 0,
       "(e5@op:5:1 0 (e3@op:5:1 \"x\"))"},
      {"Call", [] { return ParsedExprCall(VarAt("g", 6, 1), nullptr, nullptr); }, PC_EXPR, 0,
       "(e7@op:6:1 (e3@op:6:1 \"g\") {} {})"},
  };
  for (const CommandCase &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedCommand *cmd = ParsedCommandFromExpr(c.build());
    // Stops the test on a mismatch, because the kind decides which payload may be read below.
    ASSERT_EQ(cmd->kind, c.kind);
    if (c.kind == PC_INCDEC) {
      // The update node is gone by now. Its operator lives on as the code, its operand hangs
      // directly from the command, and freeing the command releases that operand.
      EXPECT_EQ(cmd->incdec.code, c.code);
      EXPECT_EQ(Expr(cmd->incdec.operand), c.operand);
      EXPECT_EQ(cmd->incdec.step_type, nullptr);
    } else {
      EXPECT_EQ(Expr(cmd->expr.expr), c.operand);
    }
    ParsedCommandFree(cmd);
  }
  // A null expression still yields a command object, which has to be freed like any other.
  ParsedCommand *none = ParsedCommandFromExpr(nullptr);
  EXPECT_EQ(none->kind, PC_EXPR);
  ParsedCommandFree(none);
}

TEST_F(ParseTreeTest, CommandsReleaseTheirTypeSlots) {
  // The two commands own one counted reference for each filled type slot, two for the assignment
  // and three for the increment. No count is asserted, so a slot missed by the release would show
  // only as a leak.
  ParsedCommand *assign = ParsedCommandAssign(PAO_ADD, VarAt("x", 1, 1), Int(1));
  assign->assign.op_type = HeldType();
  assign->assign.target_type = HeldType();
  ParsedCommandFree(assign);
  ParsedCommand *incdec = ParsedCommandIncDec(3, VarAt("x", 1, 1));
  incdec->incdec.step_type = HeldType();
  incdec->incdec.one_type = HeldType();
  incdec->incdec.operand_type = HeldType();
  ParsedCommandFree(incdec);
}

// Used by both the side-effect and the shift test. The result is compared exactly, so the
// functions must return 0 or 1 and not just some nonzero value.
struct SideEffectCase {
  const char *name;
  std::function<ParsedExpr *()> build;
  int want;
};

// The smallest expression that counts as an update. The rows below plant it at different depths to
// see whether the walk gets there.
ParsedExpr *Inc(const char *name) { return ParsedExprUnary(PUO_POST_INC, VarAt(name, 1, 1)); }

TEST_F(ParseTreeTest, ExprHasSideEffectsFindsEveryUpdate) {
  // The walk looks at structure and evaluates nothing: 0 && i++, the branch not taken in 1 ? a :
  // i++, and the operand of sizeof all give 1. A call by itself gives 0, and only its callee and
  // arguments are searched.
  const SideEffectCase cases[] = {
      {"Literal", [] { return Int(1); }, 0},
      {"Variable", [] { return VarAt("x", 1, 1); }, 0},
      {"PostIncrement", [] { return Inc("x"); }, 1},
      {"PreDecrement", [] { return ParsedExprUnary(PUO_PRE_DEC, VarAt("x", 1, 1)); }, 1},
      {"Negation", [] { return ParsedExprUnary(PUO_NEG, VarAt("x", 1, 1)); }, 0},
      {"InRightOperand", [] { return ParsedExprBinary(PBO_ADD, VarAt("a", 1, 1), Inc("i")); }, 1},
      {"BehindDecidingAnd",
       [] { return ParsedExprBinary(PBO_LAND, Int(0), Inc("i")); }, 1},
      {"CallAlone", [] { return ParsedExprCall(VarAt("f", 1, 1), nullptr, nullptr); }, 0},
      {"InCallArgument",
       [] { return ParsedExprCall(VarAt("f", 1, 1), ParsedArgCons(Inc("i"), nullptr), nullptr); }, 1},
      {"InCallee",
       [] { return ParsedExprCall(ParsedExprDeref(Inc("fp")), nullptr, nullptr); }, 1},
      {"InSizeofOperand", [] { return ParsedExprSizeofExpr(Inc("i")); }, 1},
      {"InFalseBranch",
       [] { return ParsedExprConditional(Int(1), VarAt("a", 1, 1), Inc("i")); }, 1},
      {"InTrueBranch", [] { return ParsedExprConditional(Int(0), Inc("i"), Int(2)); }, 1},
      {"InIndex", [] { return ParsedExprIndex(VarAt("a", 1, 1), Inc("i")); }, 1},
      {"UnderMember", [] { return ParsedExprDot(ParsedExprDeref(Inc("p")), S("f")); }, 1},
      {"UnderAddressOf", [] { return ParsedExprAddressOf(ParsedExprIndex(VarAt("a", 1, 1), Inc("i"))); }, 1},
      {"InCastArraySize",
       [] { return ParsedExprCast(ArrayTypeName(Inc("n")), VarAt("p", 1, 1)); }, 1},
      {"InSizeofTypeArraySize", [] { return ParsedExprSizeofType(ArrayTypeName(Inc("n"))); }, 1},
      {"SizeofTypeConstantSize", [] { return ParsedExprSizeofType(ArrayTypeName(Int(3))); }, 0},
      {"InParameterArraySize",
       [] {
         // The increment is the array size of a parameter, under a function declarator, under a
         // pointer declarator, in a sizeof type. Finding it takes a walk that enters nested
         // declarators and the type names of parameters.
         ParsedVarDeclList *params =
             ParsedVarDeclListCons(ParsedVarDeclNew(ArrayTypeName(Inc("n"))), nullptr);
         return ParsedExprSizeofType(ParsedTypeNameNew(
             ParsedTypeSpecBasic(PBT_INT),
             ParsedDeclaratorPointer(ParsedDeclaratorFunction(ParsedDeclaratorIdent(nullptr), params))));
       },
       1},
      {"ConvertedTypeNameIsNotLookedAt",
       [] {
         // Resolution has moved the size into the type and folded it there.
         ParsedTypeName *tn = ArrayTypeName(nullptr);
         // Once the type is set, the walk skips the type name, so this n++ gives 0. In the
         // InSizeofTypeArraySize row the same increment sits in an unresolved declarator and gives
         // 1.
         tn->type = ParsedTypeArray(ParsedTypeBasic(PBT_INT), Inc("n"));
         return ParsedExprSizeofType(tn);
       },
       0},
      {"InCompoundLiteralInitializer",
       [] {
         return ParsedExprCompoundLiteral(
             IntTypeName(), ParsedInitializerList(ParsedInitItemNew(ParsedInitializerExpr(Inc("i")), nullptr)));
       },
       1},
      {"InDesignatorIndex",
       [] {
         // An index in a designator is an expression too: [i++] = 0 counts as an update although
         // the item's value is a constant.
         return ParsedExprCompoundLiteral(
             ArrayTypeName(nullptr),
             ParsedInitializerList(ParsedInitItemDesignated(ParsedDesignatorIndex(Inc("i"), nullptr),
                                                            ParsedInitializerExpr(Int(0)), nullptr)));
       },
       1},
      {"InNestedInitializerList",
       [] {
         // The update sits in a list inside a list, as in { {i++} }, so the walk has to recurse
         // into initializers and not stop at the outer items.
         return ParsedExprCompoundLiteral(
             IntTypeName(),
             ParsedInitializerList(ParsedInitItemNew(
                 ParsedInitializerList(ParsedInitItemNew(ParsedInitializerExpr(Inc("i")), nullptr)), nullptr)));
       },
       1},
      {"CompoundLiteralWithoutUpdates",
       [] {
         return ParsedExprCompoundLiteral(
             IntTypeName(), ParsedInitializerList(ParsedInitItemNew(ParsedInitializerExpr(Int(1)), nullptr)));
       },
       0},
  };
  for (const SideEffectCase &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedExpr *e = c.build();
    EXPECT_EQ(ExprHasSideEffects(e), c.want);
    ParsedExprFree(e);
  }
  EXPECT_EQ(ExprHasSideEffects(nullptr), 0);
}

// The shift walk looks at the same places as the update walk.
TEST_F(ParseTreeTest, ExprHasShiftFindsShiftsOnly) {
  // The Update row is the counterpart to the rows above it: i++ counts for ExprHasSideEffects but
  // not here. The two walks differ in the node they look for, so each needs rows of its own.
  const SideEffectCase cases[] = {
      {"Literal", [] { return Int(1); }, 0},
      {"LeftShift", [] { return ParsedExprBinary(PBO_SHL, Int(1), Int(2)); }, 1},
      {"RightShift", [] { return ParsedExprBinary(PBO_SHR, VarAt("x", 1, 1), Int(2)); }, 1},
      {"OtherOperator", [] { return ParsedExprBinary(PBO_BOR, Int(1), Int(2)); }, 0},
      {"Update", [] { return Inc("i"); }, 0},
      {"InSizeofOperand",
       [] { return ParsedExprSizeofExpr(ParsedExprBinary(PBO_SHL, Int(1), Int(2))); }, 1},
      {"InCastArraySize",
       [] {
         // The shift is in the array size of the cast's type and has constant operands. It still
         // counts, because 8 >> 1 is found as written and not reduced to 4 first.
         return ParsedExprCast(ArrayTypeName(ParsedExprBinary(PBO_SHR, Int(8), Int(1))),
                               VarAt("p", 1, 1));
       },
       1},
  };
  for (const SideEffectCase &c : cases) {
    SCOPED_TRACE(c.name);
    ParsedExpr *e = c.build();
    EXPECT_EQ(ExprHasShift(e), c.want);
    ParsedExprFree(e);
  }
  EXPECT_EQ(ExprHasShift(nullptr), 0);
}

// ---------------------------------------------------------------------------
// Initializers, enumerators, locations

TEST_F(ParseTreeTest, InitializerListsCopyDesignatorsAndNestedLists) {
  ParsedExpr *lit = EveryKind(PE_COMPOUND_LIT);
  // Borrowed from the literal, which still owns it. That is why the original goes away with
  // ParsedExprFree and only the copy is released as an initializer.
  ParsedInitializer *init = lit->compound.init;
  ParsedInitializer *copy = ParsedInitializerCopy(init);
  EXPECT_EQ(tree_shape::Initializer(copy), tree_shape::Initializer(init));
  // The digit after item tells whether a designator is present: item1 carries [0].f, item0 has
  // none.
  EXPECT_EQ(tree_shape::Initializer(copy),
            "(init-list {(item1 [(e0@cur.c:3:4 0 0 0 0)] .\"f\" (init (e0@cur.c:3:4 7 0 0 0)))"
            "(item0 (init-list {(item0 (init (e0@cur.c:3:4 8 0 0 0)))}))})");
  ParsedExprFree(lit);
  ParsedInitializerFree(copy);
}

TEST_F(ParseTreeTest, EnumeratorLocationsAndCopies) {
  // Built first because it is the tail of the list; its two locations are set before A is placed
  // in front of it.
  ParsedEnumerator *e = ParsedEnumeratorNew(S("B"), 1, 0, 0, S("A"), nullptr);
  ParsedEnumeratorSetLocation(e, "e.c", 2, 3);
  // The value has a location separate from that of the name. B renders with 2:3 after its name and
  // 2:7 at the end, while A, which gets no value location, ends in @-.
  ParsedEnumeratorSetValueLocation(e, "e.c", 2, 7);
  ParsedEnumerator *list = ParsedEnumeratorNew(S("A"), 1, 1, 9, nullptr, e);
  ParsedEnumerator *copy = ParsedEnumeratorListCopy(list);
  EXPECT_EQ(tree_shape::Enumerators(copy),
            "{(enum \"A\"@cur.c:3:4 1 1 9 null@-)(enum \"B\"@e.c:2:3 1 0 0 \"A\"@e.c:2:7)}");
  ParsedEnumeratorListFree(list);
  ParsedEnumeratorListFree(copy);
}

TEST_F(ParseTreeTest, LocationSettersIgnoreNullAndReplace) {
  // A null node, or a null address of a slot, makes each of these setters do nothing. The test
  // passes this part simply by getting through it.
  ParsedTypeSpecSetLocation(nullptr, "a", 1, 1);
  ParsedDeclaratorSetLocation(nullptr, "a", 1, 1);
  ParsedEnumeratorSetLocation(nullptr, "a", 1, 1);
  ParsedEnumeratorSetValueLocation(nullptr, "a", 1, 1);
  ParsedExprSetLocation(nullptr, "a", 1, 1);
  ParsedTypeSetLocationFrom(nullptr, nullptr);
  SourceLocationReplace(nullptr, "a", 1, 1);

  SourceLocation *slot = nullptr;
  // The first call fills an empty slot and the second replaces what is there, so a single free at
  // the end is enough. A null file name still makes a location, printed with a question mark.
  SourceLocationReplace(&slot, "a.c", 5, 6);
  EXPECT_EQ(tree_shape::Loc(slot), "@a.c:5:6");
  SourceLocationReplace(&slot, nullptr, 7, 8);
  EXPECT_EQ(tree_shape::Loc(slot), "@?:7:8");
  SourceLocationFree(slot);

  ParsedType *t = ParsedTypeBasic(PBT_INT);
  // Here null means that there is no source location at all, so the stamped one is removed. This
  // differs from the null file name above, which leaves a location in place.
  ParsedTypeSetLocationFrom(t, nullptr);
  EXPECT_EQ(t->loc, nullptr);
  ParsedTypeFree(t);
}

TEST_F(ParseTreeTest, ForInitDeclarationIsReleasedInFull) {
  // The declaration form owns the specifier, here a complete struct definition with its field, and
  // the declarators with their initializers. One call has to release all of it.
  ParsedForInit *init = ParsedForInitDeclaration(
      ParsedTypeSpecStructDef(S("S"), ParsedVarDeclListCons(ParsedVarDeclNew(IntTypeName()), nullptr), 0),
      ParsedInitDeclaratorNew(ParsedDeclaratorIdent(S("s")), ParsedInitializerExpr(Int(0)), nullptr));
  ParsedForInitFree(init);
  // The command form takes the command, which in turn took the expression, so the nested calls
  // leave nothing to free separately.
  ParsedForInitFree(ParsedForInitCommand(ParsedCommandFromExpr(Inc("i"))));
}

TEST_F(ParseTreeTest, ReleasesAcceptNull) {
  // Each release must treat null as nothing to do, which lets callers free optional parts without
  // testing every link. There is nothing to assert; returning normally is the result.
  ParsedTypeSpecFree(nullptr);
  ParsedDeclaratorFree(nullptr);
  ParsedDeclaratorShellFree(nullptr);
  ParsedTypeNameFree(nullptr);
  ParsedVarDeclFree(nullptr);
  ParsedVarDeclListFree(nullptr);
  ParsedEnumeratorListFree(nullptr);
  ParsedTypeFree(nullptr);
  ParsedTypeShellFree(nullptr);
  ParsedInitDeclaratorListFree(nullptr);
  ParsedExprFree(nullptr);
  ParsedArgListFree(nullptr);
  ParsedCommandFree(nullptr);
  ParsedInitializerFree(nullptr);
  ParsedInitItemListFree(nullptr);
  ParsedDesignatorListFree(nullptr);
  ParsedForInitFree(nullptr);
  ParsedFuncSpecFree(nullptr);
  ParsedFuncSpecListFree(nullptr);
  ParsedCallAnnotationListFree(nullptr);
  ParsedTypeArgListFree(nullptr);
  ParsedTermBindingListFree(nullptr);
  ParsedTypeBinderListFree(nullptr);
  ParsedBinderListFree(nullptr);
  ParsedExternTermListFree(nullptr);
  ParsedArrayDeclListFree(nullptr);
  ParsedAssertItemListFree(nullptr);
  ParsedBranchCaseListFree(nullptr);
  ParsedGivenListFree(nullptr);
  ParsedCaseTransitionListFree(nullptr);
  // The shell releases follow the same rule, so an absent list can be passed to them as well.
  ParsedTypeBinderListShellFree(nullptr);
  ParsedBinderListShellFree(nullptr);
  ParsedExternTermListShellFree(nullptr);
  ParsedBranchCaseListShellFree(nullptr);
  // Copying null gives null and not an empty node, so an absent part stays absent in the copy of a
  // larger tree.
  EXPECT_EQ(ParsedTypeSpecCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedDeclaratorCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedTypeNameCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedVarDeclCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedVarDeclListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedEnumeratorListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedTypeCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedArgListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedInitializerCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedInitItemListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedDesignatorListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedCallAnnotationCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedTypeArgListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedTermBindingListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedTypeBinderListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedBinderListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedArrayDeclListCopy(nullptr), nullptr);
  EXPECT_EQ(ParsedFuncSpecCopy(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Binder lists and annotation-side records

TEST_F(ParseTreeTest, TypeBindersFromNamesShareOneKindWithOneReferenceEach) {
  // {A B :: *}
  Kind *star = KindStar();
  KindRetain(star);  // the test's own reference, to watch the count
  ParsedTypeBinder *binders = ParsedTypeBindersFromNames(Cells({"A", "B"}), star, nullptr);
  EXPECT_EQ(tree_shape::TypeBinders(binders), "{(\"A\" kind)(\"B\" kind)}");
  EXPECT_EQ(binders->kind, star);
  EXPECT_EQ(binders->next->kind, star);
  // One reference for each of the two binders plus the test's own makes 3. The reference passed in
  // was handed over to the list, so with two names one more had to be taken.
  EXPECT_EQ(star->refcnt, 3u);
  ParsedTypeBinder *copy = ParsedTypeBinderListCopy(binders);
  // The copy shares the kind and adds a reference for each of its two binders, 3 + 2 = 5. Freeing
  // both lists takes four away and leaves the test's own.
  EXPECT_EQ(star->refcnt, 5u);
  ParsedTypeBinderListFree(binders);
  ParsedTypeBinderListFree(copy);
  EXPECT_EQ(star->refcnt, 1u);
  KindRelease(star);

  // Without a kind, and in front of a rest list.
  ParsedTypeBinder *rest = ParsedTypeBinderCons(S("C"), nullptr, nullptr);
  // The rest list becomes the tail of the result, which owns it from then on. Freeing the result
  // therefore covers C as well.
  ParsedTypeBinder *more = ParsedTypeBindersFromNames(Cells({"A"}), nullptr, rest);
  EXPECT_EQ(tree_shape::TypeBinders(more), "{(\"A\" -)(\"C\" -)}");
  ParsedTypeBinderListFree(more);
  // An empty name list keeps nothing: the kind reference is dropped.
  EXPECT_EQ(ParsedTypeBindersFromNames(nullptr, KindStar(), nullptr), nullptr);
}

TEST_F(ParseTreeTest, BindersTakeTheirOwnReferencesOnTheType) {
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  ParsedBinder *binders =
      ParsedBindersFromNames(Cells({"x", "y"}), t, ParsedBinderCons(S("z"), nullptr, nullptr));
  EXPECT_EQ(tree_shape::Binders(binders), "{(\"x\" type)(\"y\" type)(\"z\" -)}");
  // Unlike the kind in the previous test, the type is not handed over: x and y each take a
  // reference and the caller keeps its own, 1 + 2 = 3. The binder z has no type and adds none.
  EXPECT_EQ(t->refcnt, 3u);
  ParsedBinder *copy = ParsedBinderListCopy(binders);
  // Copied binders share the type instead of cloning it, so x and y add two more references, 3 + 2
  // = 5.
  EXPECT_EQ(t->refcnt, 5u);
  EXPECT_EQ(copy->type, t);
  ParsedBinderListFree(copy);
  ParsedBinderListFree(binders);
  EXPECT_EQ(t->refcnt, 1u);
  AtypeRelease(t);
}

TEST_F(ParseTreeTest, ExternTermsGetTheirOwnBinderCopies) {
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  Kind *star = KindStar();
  ParsedTypeBinder *binders = ParsedTypeBinderCons(S("A"), star, nullptr);
  ParsedExternTerm *terms = ParsedExternTermsFromNames(Cells({"f", "g"}), binders, t, nullptr);
  ASSERT_NE(terms->next, nullptr);
  EXPECT_STREQ(terms->name, "f");
  EXPECT_STREQ(terms->next->name, "g");
  // Each term owns its binder list. If the two shared one, releasing the terms would free binder A
  // twice.
  EXPECT_NE(terms->binders, terms->next->binders);
  EXPECT_STREQ(terms->next->binders->name, "A");
  EXPECT_EQ(star->refcnt, 2u);  // the list given was released
  // The test's own reference plus one for each of f and g. Releasing the terms brings it back to
  // 1.
  EXPECT_EQ(t->refcnt, 3u);
  ParsedExternTermListFree(terms);
  EXPECT_EQ(t->refcnt, 1u);
  AtypeRelease(t);
}

TEST_F(ParseTreeTest, ShellReleasesLeaveTheTakenParts) {
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  Kind *star = KindStar();
  char *a = S("A"), *x = S("x"), *f = S("f");
  // Frees only the cell. The string a and the reference on star stay with the test, which uses
  // both again in the extern term below.
  ParsedTypeBinderListShellFree(ParsedTypeBinderCons(a, star, nullptr));
  ParsedBinderListShellFree(ParsedBinderCons(x, t, nullptr));  // drops the cell's reference
  EXPECT_EQ(t->refcnt, 1u);
  ParsedExternTermListShellFree(
      ParsedExternTermNew(f, ParsedTypeBinderCons(a, star, nullptr), t, nullptr));
  EXPECT_EQ(t->refcnt, 2u);  // the term's reference went over to its taker
  StringList *names = Names({"b"});
  ParsedAssertion *body = ParsedAssertionEmp();
  // Leaves the name list and the assertion body alone, and both are released by hand further down.
  ParsedBranchCaseListShellFree(ParsedBranchCaseNew(names, body, nullptr));
  free(a);
  free(x);
  free(f);
  KindRelease(star);
  // Released twice: once for the test's own reference and once for the extern term's, which its
  // shell release left behind.
  AtypeRelease(t);
  AtypeRelease(t);
  StringListFree(names);
  ParsedAssertionFree(body);
}

// The checked form belongs to its annotation: a copy starts without one, and
// releasing the annotation releases it through the function stored with it.
TEST_F(ParseTreeTest, CallAnnotationCopyClonesTypesAndLeavesTheCheckedFormBehind) {
  // Static so that the release lambda below can reach it without a capture, which a plain function
  // pointer requires. It is reset at once because a static keeps its value if the test runs again
  // in the same process.
  static int released = 0;
  released = 0;
  int checked = 0;
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  ParsedTermBinding *bindings = ParsedTermBindingCons(S("v"), ParsedAssertionIntLiteral(4), nullptr);
  // ParsedTermBindingCons takes no type, so the slot is filled by hand with a reference of its
  // own, which goes away with the annotation.
  bindings->type = AtypeRetain(t);
  ParsedCallAnnotation *annot = ParsedCallAnnotationNew(
      S("spec"), S("mark"), Names({"by1", "by2"}), ParsedTypeArgCons(S("A"), AtypeRetain(t), nullptr),
      bindings);
  annot->name = S("caller");
  annot->spec_selectors = Names({"s"});
  annot->branch_selectors = Names({"b"});
  annot->checked = &checked;
  // The form is the local checked, which holds 0, so each call adds 0 + 1 to the counter. A total
  // of 1 means exactly one release.
  annot->checked_free = [](void *form) { released += *static_cast<int *>(form) + 1; };
  annot->next = ParsedCallAnnotationNew(nullptr, nullptr, nullptr, nullptr, nullptr);

  ParsedCallAnnotation *copy = ParsedCallAnnotationCopy(annot);
  EXPECT_EQ(tree_shape::CallAnnotations(copy), tree_shape::CallAnnotations(annot));
  EXPECT_EQ(copy->checked, nullptr);
  EXPECT_EQ(copy->checked_free, nullptr);
  EXPECT_NE(copy->type_args->type, t);  // cloned for a separate inference
  EXPECT_NE(copy->bindings->type, t);
  EXPECT_EQ(copy->next->spec_selectors, nullptr);  // absent lists stay absent
  EXPECT_EQ(copy->next->by_names, nullptr);
  // The test, the type argument and the binding hold one reference each. Copying leaves the count
  // at 3, since the copy refers to clones and not to this type.
  EXPECT_EQ(t->refcnt, 3u);
  ParsedCallAnnotationListFree(annot);
  EXPECT_EQ(released, 1);
  ParsedCallAnnotationListFree(copy);
  // Still 1: the copy has no checked form, so freeing it must not call the release function a
  // second time.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(t->refcnt, 1u);
  AtypeRelease(t);
}

TEST_F(ParseTreeTest, FuncSpecCopyKeepsEveryFieldAndTheRange) {
  Atype *t = AtypeNewUnifVarCopyName("T", nullptr);
  // The kind is handed over to its binder, but the parameter binder takes its own reference on t,
  // so the test still has to release t at the end.
  ParsedFuncSpec *spec = ParsedFuncSpecNew(
      S("good"), S("base"), ParsedTypeBinderCons(S("A"), KindStar(), nullptr),
      ParsedBinderCons(S("n"), t, nullptr), ParsedAssertionEmp(), ParsedAssertionTrue(),
      ParsedArrayDeclNew(S("arr"), IntTypeName(), ParsedAssertionIntLiteral(10), nullptr));
  // The source range is not part of the constructor's arguments and is filled in afterwards, as
  // first line and column, then last line and column.
  spec->first_line = 3;
  spec->first_column = 2;
  spec->last_line = 5;
  spec->last_column = 4;
  ParsedFuncSpec *copy = ParsedFuncSpecCopy(spec);
  std::string shape = tree_shape::FuncSpec(spec);
  EXPECT_EQ(tree_shape::FuncSpec(copy), shape);
  // Makes sure the rendering includes the range at all. Otherwise the comparison above could pass
  // even if the copy had lost it.
  EXPECT_NE(shape.find("3:2-5:4"), std::string::npos);
  // Releases the original through the list form, with a list of one cell, and the copy is then
  // rendered again to show that it stands alone.
  ParsedFuncSpecListFree(ParsedFuncSpecCons(spec, ParsedFuncSpecListNil()));
  EXPECT_EQ(tree_shape::FuncSpec(copy), shape);
  ParsedFuncSpecFree(copy);
  AtypeRelease(t);
}

TEST_F(ParseTreeTest, AnnotationSideListsRelease) {
  // The first item has every part filled and the second has null name lists, so the release meets
  // both states in a single list.
  ParsedAssertItem *items = ParsedAssertItemNew(Names({"a"}), ParsedAssertionEmp(), 1, Names({"l"}),
                                                ParsedAssertItemNew(nullptr, ParsedAssertionTrue(), 0,
                                                                    nullptr, nullptr));
  items->spec_selectors = Names({"s"});
  items->branch_selectors = Names({"b"});
  items->spec_name = S("s");
  ParsedAssertItemListFree(items);
  ParsedBranchCaseListFree(ParsedBranchCaseNew(Names({"a", "b"}), ParsedAssertionEmp(),
                                               ParsedBranchCaseNew(Names({"c"}), nullptr, nullptr)));
  ParsedGivenListFree(ParsedGivenNew(S("x"), S("y"), ParsedGivenNew(S("z"), nullptr, nullptr)));
  ParsedCaseTransitionListFree(ParsedCaseTransitionNew(
      Names({"a", "b"}), S("c"), ParsedCaseTransitionNew(Names({"d"}), S("e"), nullptr)));
  ParsedArrayDecl *arrays =
      ParsedArrayDeclNew(S("a"), IntTypeName(), ParsedAssertionIntLiteral(3), nullptr);
  ParsedArrayDecl *copy = ParsedArrayDeclListCopy(arrays);
  EXPECT_STREQ(copy->name, "a");
  // The length expression is duplicated, not shared, which allows both lists to be released in
  // full.
  EXPECT_NE(copy->length, arrays->length);
  ParsedArrayDeclListFree(arrays);
  ParsedArrayDeclListFree(copy);
}

}  // namespace
