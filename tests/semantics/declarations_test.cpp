// Aggregate declarations over parsed C text: tags, struct, union and enum
// definitions, fields, enumerators, and the ParsedType <-> CType translations.
#include "semantics/declarations.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/semantics/semantic_support.h"

namespace {

using sem_test::FatalOf;
using sem_test::Session;
using sem_test::TypeText;

// The name must be bound to an enumerator in a scope visible now. The expectations only record a
// failure, since a function that returns a value cannot use the ASSERT forms, and the last line
// reads the binding either way.
int32_t EnumeratorValue(Session &s, const char *name) {
  EnvBinding *b = EnvLookupBinding(name, &s.env);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(b->kind, ENV_BIND_ENUMERATOR);
  return b->enumerator->value;
}

TEST(DeclarationsTest, EnumeratorValues) {
  Session s;
  // An enumerator without a value is one more than the entry before it, and an explicit value
  // restarts the count. So A is 5, B is 6, and C copies A and falls back to 5. MIN shows that the
  // minus sign is taken together with its digits: 2147483648 alone is rejected as too large in the
  // error table below.
  s.Run(
      "enum E { A = 5, B, C = A };\n"
      "enum F { MAX = 2147483647, MIN = -2147483648, NEXT = MIN, AFTER };\n"
      "enum G { G0, G1, G2 = -1, G3 };");
  EXPECT_EQ(EnumeratorValue(s, "A"), 5);
  EXPECT_EQ(EnumeratorValue(s, "B"), 6);
  EXPECT_EQ(EnumeratorValue(s, "C"), 5);
  EXPECT_EQ(EnumeratorValue(s, "MAX"), 2147483647);
  EXPECT_EQ(EnumeratorValue(s, "MIN"), INT32_MIN);
  // NEXT copies MIN, so the count goes on from -2147483648 and AFTER is -2147483647. MAX, two
  // entries earlier, has no effect on it.
  EXPECT_EQ(EnumeratorValue(s, "AFTER"), INT32_MIN + 1);
  EXPECT_EQ(EnumeratorValue(s, "G1"), 1);
  // G2 is set to -1, so G3 is 0, the same value as G0. Two enumerators of one enum may share a
  // value.
  EXPECT_EQ(EnumeratorValue(s, "G3"), 0);
  // The enum's list runs in declaration order and every entry knows its enum.
  EnumInfo *e = EnvLookupEnumTag("E", &s.env);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->defined);
  std::string names;
  // Joining the names lets one comparison with "ABC" check the order, the number of entries and
  // the end of the list together.
  for (EnumeratorInfo *x = e->enumerators; x != nullptr; x = x->next) {
    names += x->name;
    EXPECT_EQ(x->owner, e);
  }
  EXPECT_EQ(names, "ABC");
}

TEST(DeclarationsTest, TagsAndForwardDeclarations) {
  Session s;
  // S appears in three states: declared only, used through a pointer while incomplete, and defined
  // with a member that points to S itself. All three must lead to one record.
  s.Run(
      "struct S; struct S *p; struct S { int a; struct S *next; };\n"
      "enum E; enum E { X };\n"
      "struct T { int a; }; struct U { int a; };");
  RecordInfo *r = EnvLookupRecordTag("S", &s.env);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->defined);
  // The pointer declared before the definition sees the same record.
  EXPECT_EQ(EnvLookupBinding("p", &s.env)->progvar->ctype->pointer.pointee->record, r);
  EXPECT_TRUE(EnvLookupEnumTag("E", &s.env)->defined);
  // Fields in declaration order; the last is declared first (lowest id).
  ASSERT_NE(r->fields, nullptr);
  EXPECT_STREQ(r->fields->name, "a");
  EXPECT_STREQ(r->fields->next->name, "next");
  EXPECT_GT(r->fields->id, r->fields->next->id);
  EXPECT_EQ(r->fields->owner, r);
  // The same field name in two structs is fine.
  EXPECT_NE(EnvLookupRecordTag("T", &s.env)->fields, EnvLookupRecordTag("U", &s.env)->fields);
}

TEST(DeclarationsTest, InnerScopesShadowTags) {
  Session s;
  s.Run("struct S { int a; };");
  // The second text runs in the same session but one scope further in. There `union S` makes a new
  // record; in the same scope as `struct S` it would be the tag mismatch error.
  EnvPushScope(&s.env);
  s.Run("union S { char c; }; enum E { A = 1 };");
  EXPECT_EQ(EnvLookupRecordTag("S", &s.env)->is_union, 1);
  EnvPopScope(&s.env);
  // Popping the scope uncovers the outer struct again, unchanged by the union that hid it.
  EXPECT_EQ(EnvLookupRecordTag("S", &s.env)->is_union, 0);
  EXPECT_EQ(EnvLookupEnumTag("E", &s.env), nullptr);
}

TEST(DeclarationsTest, AnonymousAggregates) {
  Session s;
  s.Run("struct { int a; char b; } v; union { int i; char c[6]; } w; enum { K = 3 } k;");
  CType *v = EnvLookupBinding("v", &s.env)->progvar->ctype;
  ASSERT_EQ(v->tag, CTYPE_STRUCT);
  EXPECT_STREQ(v->record->name, "<anonymous struct>");
  EXPECT_TRUE(v->record->defined);
  // The int takes bytes 0 to 3 and the char byte 4; rounding 5 up to the int's alignment of 4
  // gives 8.
  EXPECT_EQ(v->record->size, 8u);
  // The placeholder name is for messages only. It is not entered as a tag, so two anonymous
  // structs cannot meet through it.
  EXPECT_EQ(EnvLookupRecordTag("<anonymous struct>", &s.env), nullptr);
  CType *w = EnvLookupBinding("w", &s.env)->progvar->ctype;
  EXPECT_STREQ(w->record->name, "<anonymous union>");
  // A union is as large as its largest member, here 6 bytes, rounded up to the alignment of its
  // int member, which gives 8.
  EXPECT_EQ(w->record->size, 8u);
  // The enum has no tag, yet its enumerators are bound by name in the enclosing scope like those
  // of a named one.
  EXPECT_EQ(EnumeratorValue(s, "K"), 3);
  EXPECT_STREQ(EnvLookupBinding("k", &s.env)->progvar->ctype->enum_info->name, "<anonymous enum>");
}

// A member declared with a width keeps where it was declared, and every
// record knows the bit-field an object of it holds: its own first one, or one
// inside a member record, array of records or typedef of one.
TEST(DeclarationsTest, BitFieldMembers) {
  Session s;
  testing::internal::CaptureStderr();  // the warnings that the widths are ignored
  s.Run(
      "struct Plain { int a; int b[2]; };\n"
      "struct B { int a; unsigned f : 3, g : 2; };\n"
      "typedef struct B TB;\n"
      "struct InArray { int x; TB b[2]; };\n"
      "union InUnion { int i; struct { int y; struct InArray n; } s; };\n"
      "struct Pointer { struct B *p; };");
  testing::internal::GetCapturedStderr();
  // A null result stands both for a missing tag and for a record without bit-fields. The
  // expectation inside tells the two apart, so a misspelt tag cannot pass as the "no bit-field"
  // answer.
  auto member = [&s](const char *tag) {
    RecordInfo *r = EnvLookupRecordTag(tag, &s.env);
    EXPECT_NE(r, nullptr) << tag;
    return r != nullptr ? r->bitfield_member : nullptr;
  };
  RecordInfo *b = EnvLookupRecordTag("B", &s.env);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->fields->bitfield_at, nullptr);
  const SourceLocation *at = b->fields->next->bitfield_at;
  ASSERT_NE(at, nullptr);
  // `struct B` is on the second line of the text, and lines count from 1.
  EXPECT_EQ(at->line, 2);
  ASSERT_NE(b->fields->next->next->bitfield_at, nullptr);
  // B has two bit-fields, f and g; the record keeps the first, f.
  EXPECT_EQ(member("B"), b->fields->next);
  // The search goes through the array and the typedef TB and yields B's own field entry, not a
  // copy, so comparing pointers is enough.
  EXPECT_EQ(member("InArray"), b->fields->next);
  // Here the path is longer: the anonymous struct member s, its member n of type InArray, then the
  // array of TB, and again f of B.
  EXPECT_EQ(member("InUnion"), b->fields->next);
  EXPECT_EQ(member("Plain"), nullptr);
  EXPECT_EQ(member("Pointer"), nullptr);  // the pointee is another object
  TypeAliasInfo *tb = EnvLookupTypeAlias("TB", &s.env);
  ASSERT_NE(tb, nullptr);
  // The same question can be put to a type directly, and the alias is looked through to the struct
  // it names.
  EXPECT_EQ(CTypeBitFieldMember(tb->ctype), b->fields->next);
}

// One rejected text and the complete message expected for it. `want` is a std::string so that a
// row can join its own text with a shared hint by `+`.
struct ErrorCase {
  const char *name;
  const char *text;
  std::string want;
};

// The closing text of the reports made through IncompleteTypeError below. The field cases in the
// table expect their message without it.
const char kIncompleteHint[] =
    "A forward-declared struct or union is incomplete until its fields are defined. Use a "
    "pointer type for opaque values, or provide the full definition before this declaration.\n";
const char kVoidParamHint[] =
    "A `void` parameter must be the only parameter in the list and must be unnamed. Use `int "
    "f(void)` for an empty parameter list, or `void *` for a pointer parameter.\n";

// The wanted text is compared whole, so a hint that is added or lost fails the row. Some rows
// depend on order: repeating a struct with the same fields stops at the duplicate member, before
// the redefinition report that different fields get. In EnumeratorOverflows, A is 2147483646 and B
// 2147483647, so C is the first value out of range. In EnumeratorRedefined, the second A follows
// B, which is 0, and so has the value 1, equal to the first; equal values do not excuse the
// repetition.
const ErrorCase kErrorCases[] = {
    {"StructThenUnionTag", "struct S; union S { int a; };",
     "Use of `S' with tag type that does not match previous declaration"},
    {"UnionThenStructTag", "union S { int a; }; struct S;",
     "Use of `S' with tag type that does not match previous declaration"},
    {"EnumDefinedTwice", "enum E; enum E { A }; enum E { B };", "Redefinition of type `enum E'"},
    {"StructDefinedTwiceSameFields", "struct S { int a; }; struct S { int a; };",
     "Duplicate member `a'"},
    {"StructDefinedTwiceOtherFields", "struct S { int a; }; struct S { int b; };",
     "Redefinition of type `struct S'"},
    {"UnionDefinedTwice", "union U { int a; }; union U { int b; };",
     "Redefinition of type `union U'"},
    {"DuplicateMember", "struct S { int a; char a; };", "Duplicate member `a'"},
    {"EnumeratorTooLarge", "enum E { A = 2147483648 };",
     "Integer literal is too large to be represented as int type"},
    {"EnumeratorTooSmall", "enum E { A = -2147483649 };",
     "Integer literal is too large to be represented as int type"},
    {"EnumeratorOverflows", "enum E { A = 2147483646, B, C };",
     "Enumerator value exceeds the range of int type"},
    {"EnumeratorNamesVariable", "int x; enum E { A = x };",
     "Undefined enumerator `x'\nEnum initializer references an enumerator that has not been "
     "declared earlier in this enum or an enclosing scope.\n"},
    {"EnumeratorNamesNothing", "enum E { A = nothing };",
     "Undefined enumerator `nothing'\nEnum initializer references an enumerator that has not "
     "been declared earlier in this enum or an enclosing scope.\n"},
    {"EnumeratorRedefined", "enum E { A = 1 }; enum F { B, A };",
     "Redefinition of enumerator `A'\nPrevious enum: E\nPrevious enumerator value: 1\nCurrent "
     "enum: F\nCurrent enumerator value: 1\n"},
    {"EnumeratorRedefinedAnonymous", "enum { A } u; enum { A = 7 } v;",
     "Redefinition of enumerator `A'\nPrevious enum: <anonymous enum>\nPrevious enumerator "
     "value: 0\nCurrent enum: <anonymous enum>\nCurrent enumerator value: 7\n"},
    {"EnumeratorNamesProgramVariable", "int A; enum E { A };",
     "Redefinition of enumerator `A' as different kind of symbol\nExisting symbol kind: program "
     "variable or function\nCurrent symbol kind: enumerator\n"},
    {"FieldOfIncompleteType", "struct T; struct S { struct T t; };", "Field has incomplete type"},
    {"FieldOfVoid", "struct S { void v; };", "Field has incomplete type"},
    {"FieldOfFunctionType", "typedef int F(void); struct S { F f; };",
     "Field declared as a function"},
    {"FieldArrayWithoutSize", "struct S { int n; int a[]; };",
     "Array with unknown size\nArray type has no explicit bound. Local arrays and complete "
     "object types must specify a constant size.\n"},
    {"VoidAndMore", "int f(void, int);",
     std::string("Invalid void parameter in function parameter list\nParameter type: "
                 "void\nParameter count: 2\n") +
         kVoidParamHint},
    {"NamedVoid", "int f(void x);",
     std::string("Invalid void parameter in function parameter list\nParameter name: "
                 "x\nParameter type: void\nParameter count: 1\n") +
         kVoidParamHint},
};

// Each row builds its own Session inside the callable, so the tag S or the enumerator A of one row
// cannot collide with that of the next.
TEST(DeclarationsDeathTest, MessagesWithHintsInOrder) {
  for (const ErrorCase &c : kErrorCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FatalOf([&] {
                Session s;
                s.Run(c.text);
              }),
              c.want);
  }
}

TEST(DeclarationsTest, ErrorLocations) {
  // Fields are declared from the last one, so the duplicate is reported at
  // the earlier field.
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("struct S {\n  int a;\n  char a;\n};");
            }),
            "t.c:2:6");
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("enum E { A = 2147483646,\n B,\n C };");
            }),
            "t.c:3:1");
  // The position is that of the parameter's name x, not of its type `void`, which starts at column
  // 1.
  EXPECT_EQ(sem_test::FatalLocation([] {
              Session s;
              s.Run("int f(int a,\n void x);");
            }),
            "t.c:2:6");
}

TEST(DeclarationsDeathTest, SharedReportsAndInternalForms) {
  EXPECT_EQ(FatalOf([] {
              Session s;
              s.Run("struct S;");
              ParsedType *t = sem_test::Kept(ParsedTypeStruct(xstrdup("S")));
              // This node is built by hand, not parsed, so its link to the record declared above
              // has to be filled in by hand as well.
              t->named.resolved = EnvLookupRecordTag("S", &s.env);
              IncompleteTypeError("Variable has incomplete type", t, "local object declaration");
            }),
            std::string("Variable has incomplete type\nIncomplete type: struct S\nContext: local "
                        "object declaration\n") +
                kIncompleteHint);
  // Without a type and a context their two lines are left out, while the message and the hint
  // stay.
  EXPECT_EQ(FatalOf([] { IncompleteTypeError("Plain", nullptr, nullptr); }),
            std::string("Plain\n") + kIncompleteHint);
  EXPECT_EQ(FatalOf([] { ParsedTypeToCType(nullptr); }),
            "Missing parsed type while translating to internal type");
  EXPECT_EQ(FatalOf([] { ParsedTypeToCType(sem_test::Kept(ParsedTypeStructDef(nullptr, nullptr, 0))); }),
            "Anonymous aggregate type reached internal type translation before binding");
  // The translation itself reports only the short message; the longer text with the explanation
  // appears when a field declaration is parsed, as in FieldArrayWithoutSize.
  EXPECT_EQ(FatalOf([] { ParsedTypeToCType(sem_test::Kept(ParsedTypeArray(ParsedTypeBasic(PBT_INT), nullptr))); }),
            "Array with unknown size");
  // The translation does not evaluate bounds. An expression that is still a variable reference at
  // this point is an error in the order of the stages.
  EXPECT_EQ(FatalOf([] {
              ParsedTypeToCType(sem_test::Kept(
                  ParsedTypeArray(ParsedTypeBasic(PBT_INT), ParsedExprVar(xstrdup("n")))));
            }),
            "Array size was not folded to a constant");
  EXPECT_EQ(FatalOf([] { ParsedTypeToCType(sem_test::Kept(ParsedTypeTypedefName(xstrdup("T")))); }),
            "Unbound type alias while translating parsed type");
  EXPECT_EQ(FatalOf([] { CTypeToParsedType(nullptr); }),
            "Missing internal type while translating to parsed type");
  EXPECT_EQ(FatalOf([] { DeclareFields(nullptr, nullptr, nullptr); }),
            "Missing parent record while defining fields");
}

// Each type goes from CType to ParsedType and back, and the result must equal the original in
// structure, printed text and size.
TEST(DeclarationsTest, TranslationsRoundTrip) {
  Session s(64);
  s.Run(
      "struct S { int a; }; union U { char c; }; enum E { X }; typedef long L;\n"
      "struct S *v1[3]; int (*v2)(union U, enum E, L *); L v3[2][5]; void (*v4)(void);");
  for (const char *name : {"v1", "v2", "v3", "v4"}) {
    SCOPED_TRACE(name);
    CType *original = EnvLookupBinding(name, &s.env)->progvar->ctype;
    ParsedType *back = CTypeToParsedType(original);
    CType *again = ParsedTypeToCType(back);
    // This counts the test's own hold on the new type, which CTypeRelease below gives back. The
    // original belongs to the environment and is not released here.
    again->references++;
    EXPECT_TRUE(CTypeEqual(original, again));
    EXPECT_EQ(TypeText(again), TypeText(original));
    EXPECT_EQ(ParsedTypeSizeOf(back), CTypeSizeOf(original));
    CTypeRelease(again);
    ParsedTypeFree(back);
  }
  // v2 is a pointer to a function, so the parameter list is reached through the pointee. It is
  // borrowed from the environment; only the two lists made from it are freed below.
  CTypeList *params = EnvLookupBinding("v2", &s.env)->progvar->ctype->pointer.pointee->function.params;
  ParsedVarDeclList *decls = CTypeListToParsedParams(params);
  CTypeList *list = ParsedParamsToCTypeList(decls);
  EXPECT_TRUE(CTypeListEqual(list, params));
  CTypeListFree(list);
  ParsedVarDeclListFree(decls);
}

}  // namespace
