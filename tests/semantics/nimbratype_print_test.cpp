// Nimbratype text forms: declarators from the inside out, fixed-width words,
// records and enums by name or by id.
#include "semantics/nimbratype_print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/common/printed.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"

namespace {

// These tests build Nimbratype trees, print them and compare the text with what is expected. The
// string printers return heap text that passes through Take, which copies and frees it, while the
// printers that write to a FILE are captured with PrintedText. The first tests need no
// environment; those for records, enums and lists use a fixture with the built-in prelude loaded,
// because names can only be found through it. A type stays alive until its last comparison and is
// then freed by the test that built it.
std::string Take(char *text) {
  std::string s = text != nullptr ? text : "<null>";
  free(text);
  return s;
}

// The list keeps the order of the braces, which is the order the parameters are printed in. It is
// meant to be passed to NimbratypeFunction or freed by the test.
NimbratypeList *Params(std::initializer_list<Nimbratype *> types) {
  NimbratypeList *list = NimbratypeListNew();
  for (Nimbratype *t : types) NimbratypeListAppend(t, list);
  return list;
}

struct TypeCase {
  const char *name;
  // A builder rather than a finished type, so each tree is made inside the loop, used once and
  // freed there.
  std::function<Nimbratype *()> build;
  const char *declarator;
  const char *want;
};

TEST(NimbratypePrintTest, WordsAndDeclarators) {
  // Suffixes bind tighter than the pointer star, which decides the parentheses. A pointer to an
  // array of 4 gives "uint (*p)[4]", while an array of 3 pointers gives "int *a[3]" with none.
  // Nested arrays list the outer length first, so an array of 2 arrays of 3 is "m[2][3]".
  const TypeCase cases[] = {
      {"Void", [] { return NimbratypeVoid(); }, "", "void"},
      {"Bool", [] { return NimbratypeBool(); }, "b", "_Bool b"},
      {"I8", [] { return NimbratypeInt8(0); }, "", "I8"},
      {"U8", [] { return NimbratypeInt8(1); }, "", "U8"},
      {"Int16", [] { return NimbratypeInt16(0); }, "", "int16"},
      {"Uint16", [] { return NimbratypeInt16(1); }, "", "uint16"},
      {"Int", [] { return NimbratypeInt(0); }, "", "int"},
      {"Uint", [] { return NimbratypeInt(1); }, "", "uint"},
      {"Int64", [] { return NimbratypeInt64(0); }, "", "int64"},
      {"Uint64", [] { return NimbratypeInt64(1); }, "", "uint64"},
      {"Int128", [] { return NimbratypeInt128(0); }, "", "int128"},
      {"Uint128", [] { return NimbratypeInt128(1); }, "", "uint128"},
      {"Floats", [] { return NimbratypeFloat(); }, "f", "float f"},
      {"Double", [] { return NimbratypeDouble(); }, "", "double"},
      {"LongDouble", [] { return NimbratypeLongDouble(); }, "x", "long double x"},
      {"MissingType", [] { return nullptr; }, "", "NULL"},
      {"MissingTypeWithDeclarator", [] { return nullptr; }, "x", "NULL x"},
      {"PointerToMissing",
       [] {
         // The constructor refuses a missing pointee; a damaged tree may still have one.
         Nimbratype *p = NimbratypePointer(NimbratypeVoid());
         // The pointee is freed before the field is cleared, otherwise nothing would point to it
         // any more. NimbratypeFree later receives this tree with its null pointee.
         NimbratypeFree(p->pointee);
         p->pointee = nullptr;
         return p;
       },
       "x", "NULL *x"},
      {"PointerToArray", [] { return NimbratypePointer(NimbratypeArray(NimbratypeInt(1), 4)); },
       "p", "uint (*p)[4]"},
      {"ArrayOfPointers", [] { return NimbratypeArray(NimbratypePointer(NimbratypeInt(0)), 3); },
       "a", "int *a[3]"},
      {"FunctionOfIntAndI8Pointer",
       [] {
         // Parameters are printed without names. With an empty declarator the list follows the
         // result type after a space, unlike "int f()", where the name stands directly before the
         // parenthesis.
         return NimbratypeFunction(NimbratypeVoid(),
                                   Params({NimbratypeInt(0), NimbratypePointer(NimbratypeInt8(0))}));
       },
       "", "void (int, I8 *)"},
      {"FunctionWithoutParams", [] { return NimbratypeFunction(NimbratypeInt(0), nullptr); }, "f",
       "int f()"},
      {"PointerToFunction",
       [] { return NimbratypePointer(NimbratypeFunction(NimbratypeInt(0), Params({NimbratypeBool()}))); },
       "fp", "int (*fp)(_Bool)"},
      {"ArrayOfArrays", [] { return NimbratypeArray(NimbratypeArray(NimbratypeInt8(1), 3), 2); },
       "m", "U8 m[2][3]"},
  };
  for (const TypeCase &c : cases) {
    SCOPED_TRACE(c.name);
    Nimbratype *type = c.build();
    // The final 1 asks for names instead of ids. It can go with a null environment here because no
    // type in the table carries an id.
    EXPECT_EQ(Take(NimbratypeBaseToString(type, c.declarator, nullptr, 1)), c.want);
    NimbratypeFree(type);
  }
  // A null declarator gives the same text as the empty one in the table, also with the resolve
  // flag off.
  EXPECT_EQ(Take(NimbratypeBaseToString(nullptr, nullptr, nullptr, 0)), "NULL");
}

TEST(NimbratypePrintTest, UnknownTag) {
  Nimbratype *type = NimbratypeVoid();
  // The cast forces a tag for which the printer has no word, so the number itself must appear in
  // the text.
  type->t = static_cast<NimbratypeTag>(16);
  EXPECT_EQ(Take(NimbratypeToString(type, nullptr)), "<unknown type:16>");
  // The real tag is put back so that NimbratypeFree sees the type it was built as.
  type->t = NT_VOID;
  NimbratypeFree(type);
}

// Every test starts with a fresh environment that already holds the built-in entities, so records
// and enums made in a test get ids that are known only at run time.
class NimbratypePrintEnvTest : public testing::Test {
 protected:
  void SetUp() override { EnvInitBuiltin(&env_); }
  void TearDown() override { EnvFree(&env_); }
  SymbolEnv env_;
};

// Checks both ways of naming a record or enum: by looking the id up in the environment, and by
// printing the bare id. An id that is not found gives an "<unknown:id>" text instead of a failure.
TEST_F(NimbratypePrintEnvTest, RecordsAndEnumsByNameOrId) {
  RecordInfo *list = EnvNewStructRecord("list", &env_);
  // The result is dropped on purpose: this struct only has to exist so that the next anonymous one
  // is printed with the number 2.
  EnvNewAnonymousStruct("<anonymous struct>", &env_.tables);
  RecordInfo *second = EnvNewAnonymousStruct("<anonymous struct>", &env_.tables);
  RecordInfo *u = EnvNewUnionRecord("u", &env_);
  EnumInfo *color = EnvNewEnumTag("color", &env_);
  struct Case {
    const char *name;
    Nimbratype *type;
    // A null in either text column skips that check in the loop. It marks texts that depend on a
    // run-time id, some of which are compared after the loop.
    const char *resolved;
    const char *by_id;
  };
  const std::string list_id = std::to_string(list->id);
  const std::string color_id = std::to_string(color->id);
  // Checks after the loop pick rows by position: 0 is the named struct, 4 the struct with a
  // union's id and 5 the named enum. Inserting or moving rows means changing those indexes.
  Case cases[] = {
      {"NamedStruct", NimbratypeStruct(list->id), "struct list", nullptr},
      {"SecondAnonymousStruct", NimbratypeStruct(second->id), "struct <anonymous struct 2>",
       nullptr},
      {"NamedUnion", NimbratypeUnion(u->id), "union u", nullptr},
      {"MissingUnion", NimbratypeUnion(12), "union <unknown:12>", "union 12"},
      {"StructIdIsAUnionId", NimbratypeStruct(u->id), nullptr, nullptr},
      {"NamedEnum", NimbratypeEnum(color->id), "enum color", nullptr},
      {"MissingEnum", NimbratypeEnum(9999), "enum <unknown:9999>", "enum 9999"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.resolved != nullptr) {
      EXPECT_EQ(Take(NimbratypeToString(c.type, &env_)), c.resolved);
    }
    if (c.by_id != nullptr) {
      EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypePrintIds(c.type, out); }), c.by_id);
    }
  }
  // A struct id that names a union is no struct.
  EXPECT_EQ(Take(NimbratypeToString(cases[4].type, &env_)),
            "struct <unknown:" + std::to_string(u->id) + ">");
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypePrintIds(cases[0].type, out); }),
            "struct " + list_id);
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypePrintIds(cases[5].type, out); }),
            "enum " + color_id);
  // The resolve flag without an environment cannot name anything.
  EXPECT_EQ(Take(NimbratypeBaseToString(cases[0].type, "", nullptr, 1)),
            "struct <unknown:" + list_id + ">");
  // With the resolve flag at 0 the id is printed even though the environment could supply the
  // name, and the declarator follows it as usual.
  EXPECT_EQ(Take(NimbratypeBaseToString(cases[0].type, "s", &env_, 0)), "struct " + list_id + " s");
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypePrint(cases[0].type, &env_, out); }),
            "struct list");
  // Freed only here because rows 0, 4 and 5 are still used after the loop above.
  for (Case &c : cases) NimbratypeFree(c.type);
}

TEST_F(NimbratypePrintEnvTest, Lists) {
  RecordInfo *list = EnvNewStructRecord("list", &env_);
  NimbratypeList *types =
      Params({NimbratypeInt(0), NimbratypePointer(NimbratypeStruct(list->id)), NimbratypeVoid()});
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypeListPrint(types, &env_, out); }),
            "int, struct list *, void");
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypeListPrintIds(types, out); }),
            "int, struct " + std::to_string(list->id) + " *, void");
  // An empty list and a missing list both print nothing, not even a placeholder.
  NimbratypeList *empty = NimbratypeListNew();
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypeListPrint(empty, &env_, out); }), "");
  EXPECT_EQ(PrintedText([&](FILE *out) { NimbratypeListPrintIds(nullptr, out); }), "");
  NimbratypeListFree(types);
  NimbratypeListFree(empty);
}

}  // namespace
