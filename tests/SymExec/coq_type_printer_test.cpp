// C types in the constructor and notation forms of the Coq proof library,
// and the registry of the record names they wrote.
#include "SymExec/CoqPrint/CoqTypePrinter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "semantics/env.h"
#include "semantics/nimbratype.h"
#include "semantics/prelude.h"
#include "tests/common/printed.h"

namespace {

// Prints C types in two spellings, the constructor term and the shorter notation, and compares
// both with exact strings. SetUp fills env with the struct, union and enum tags that the rows
// refer to by id. Printing a struct also enters its name in a registry that lives outside env,
// which the Registry test reads back and prints as Coq definitions. Because of that, the registry
// is reset before and after every test. The last test feeds damaged types, missing arguments and
// unknown ids to the printers and checks the fatal messages.
class CoqTypePrinterTest : public testing::Test {
 protected:
  SymbolEnv env;
  // Ids of the tags made in SetUp. node and node2 share one tag name, which forces the printer to
  // tell them apart by an index.
  int32_t node = 0, node2 = 0, nil = 0, anon_union[3] = {0, 0, 0}, color = 0;
  void SetUp() override {
    EnvInitBuiltin(&env);
    CollectedAnnotReset();
    node = EnvNewStructRecord("node", &env)->id;
    node2 = EnvNewAnonymousStruct("node", &env.tables)->id;  // a second tag "node"
    // The printer writes this tag as NIL, which keeps it distinct from the nil that ends a
    // parameter list in the constructor form.
    nil = EnvNewStructRecord("nil", &env)->id;
    // Unnamed unions are told apart by a running number from 0, so the last of the three prints as
    // CTN_unnamed 2.
    for (int32_t &u : anon_union) u = EnvNewAnonymousUnion("<anonymous union>", &env.tables)->id;
    color = EnvNewEnumTag("color", &env)->id;
  }
  // The registry is separate from env, so freeing env would leave its entries for the next test.
  void TearDown() override {
    CollectedAnnotReset();
    EnvFree(&env);
  }
  // Returns the constructor form. For a struct the call also registers the printed name, an effect
  // the Registry test relies on.
  std::string TermText(const Nimbratype *t) {
    return PrintedText([&](FILE *f) { CoqNimbratypePrinter(t, &env, f); });
  }
  std::string NotationText(const Nimbratype *t) {
    return PrintedText([&](FILE *f) { CoqNimbratypeNotationPrinter(t, &env, f); });
  }
  // Keeps the order given. A function without parameters is built with a null list instead.
  static NimbratypeList *Params(std::vector<Nimbratype *> types) {
    NimbratypeList *list = NimbratypeListNew();
    for (Nimbratype *t : types) NimbratypeListAppend(t, list);
    return list;
  }
};

using CoqTypePrinterDeathTest = CoqTypePrinterTest;

TEST_F(CoqTypePrinterTest, BothForms) {
  struct Case {
    const char *name;
    std::function<Nimbratype *()> make;
    const char *term;
    const char *notation;
  };
  // Where no short spelling exists, the notation falls back to the constructor form, as for float
  // or the 128-bit integer. The number after a tag counts tags of the same name: node gets 0 and
  // node2 gets 1, and only index 0 has the struct "node" notation. An element or pointee that is
  // itself a pointer or function is put in parentheses, as in ( * i32).[10].
  std::vector<Case> cases = {
      {"pointer to int", [] { return NimbratypePointer(NimbratypeInt(0)); },
       "(CT_pointer (CT_basic (CT_int Signed I32)))", " * i32"},
      {"function of two ints to void",
       [] {
         // The result type comes first and the parameters second. The notation reverses this and
         // puts void at the end.
         return NimbratypeFunction(NimbratypeVoid(),
                                   Params({NimbratypeInt(0), NimbratypeInt(0)}));
       },
       "(CT_function (CT_basic (CT_void)) ((CT_basic (CT_int Signed I32)) :: (CT_basic (CT_int "
       "Signed I32)) :: nil))",
       "fn (i32, i32) void"},
      {"function without parameters",
       [] { return NimbratypeFunction(NimbratypeInt(0), nullptr); },
       "(CT_function (CT_basic (CT_int Signed I32)) (nil))", "fn () i32"},
      {"pointer to unsigned byte", [] { return NimbratypePointer(NimbratypeInt8(1)); },
       "(CT_pointer (CT_basic (CT_int Unsigned I8)))", " * u8"},
      {"array of ten pointers to i32",
       [] { return NimbratypeArray(NimbratypePointer(NimbratypeInt(0)), 10); },
       "(CT_array (CT_pointer (CT_basic (CT_int Signed I32))) 10)", "( * i32).[10]"},
      {"pointer to a function",
       [] {
         return NimbratypePointer(
             NimbratypeFunction(NimbratypeVoid(), Params({NimbratypeInt(0)})));
       },
       "(CT_pointer (CT_function (CT_basic (CT_void)) ((CT_basic (CT_int Signed I32)) :: nil)))",
       " * (fn (i32) void)"},
      {"array of four doubles", [] { return NimbratypeArray(NimbratypeDouble(), 4); },
       "(CT_array (CT_basic (CT_double)) 4)", "(CT_basic (CT_double)).[4]"},
      {"the other scalars", [] { return NimbratypeInt64(1); },
       "(CT_basic (CT_int Unsigned I64))", "u64"},
      {"bool", [] { return NimbratypeBool(); }, "(CT_basic (CT_bool))", "cbool"},
      {"short", [] { return NimbratypeInt16(0); }, "(CT_basic (CT_int Signed I16))", "i16"},
      {"128-bit integer", [] { return NimbratypeInt128(0); }, "(CT_basic (CT_int Signed I128))",
       "(CT_basic (CT_int Signed I128))"},
      {"float", [] { return NimbratypeFloat(); }, "(CT_basic (CT_float))",
       "(CT_basic (CT_float))"},
      {"long double", [] { return NimbratypeLongDouble(); }, "(CT_basic (CT_long_double))",
       "(CT_basic (CT_long_double))"},
      {"struct node", [&] { return NimbratypeStruct(node); },
       "(CT_struct (CTN_named \"node\") 0)", "struct \"node\""},
      {"second struct of tag node", [&] { return NimbratypeStruct(node2); },
       "(CT_struct (CTN_named \"node\") 1)", "(CT_struct (CTN_named \"node\") 1)"},
      {"struct nil", [&] { return NimbratypeStruct(nil); }, "(CT_struct (CTN_named \"NIL\") 0)",
       "struct \"NIL\""},
      {"third anonymous union", [&] { return NimbratypeUnion(anon_union[2]); },
       "(CT_union (CTN_unnamed 2) 0)", "(CT_union (CTN_unnamed 2) 0)"},
      {"enum", [&] { return NimbratypeEnum(color); }, "(CT_enum (CTN_named \"color\") 0)",
       "enum \"color\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One type goes through both printers and is freed after them, so neither may change or
    // release it.
    Nimbratype *t = c.make();
    EXPECT_EQ(TermText(t), c.term);
    EXPECT_EQ(NotationText(t), c.notation);
    NimbratypeFree(t);
  }
  Nimbratype *t = NimbratypeInt(0);
  // The term variant wraps the notation in parentheses with the ctype scope, so that Coq reads i32
  // as a C type wherever the text is placed.
  EXPECT_EQ(PrintedText([&](FILE *f) { CoqNimbratypeNotationTerm(t, &env, f); }), "( i32)%ctype");
  NimbratypeFree(t);
}

TEST_F(CoqTypePrinterTest, Registry) {
  Nimbratype *t = NimbratypeStruct(nil);
  // The text is dropped; the call is made for the entry it leaves in the registry, which outlives
  // the type freed next.
  TermText(t);
  NimbratypeFree(t);
  // The key is the printed spelling, NIL, while the id is still that of the struct tagged nil. The
  // assertion stops the test before the pointer is used below.
  ASSERT_NE(CollectedAnnotFind("NIL", CollectedAnnotList()), nullptr);
  EXPECT_EQ(CollectedAnnotFind("nil", CollectedAnnotList()), nullptr);
  EXPECT_EQ(CollectedAnnotFind("NIL", CollectedAnnotList())->id, nil);

  // The result tells what happened: 1 for a new entry, 0 for a repeat with the same id, -1 for the
  // same name with another id.
  EXPECT_EQ(CollectedAnnotRegister("tag", 7, COLLECTED_ANNOT_TAG), 1);
  EXPECT_EQ(CollectedAnnotRegister("tag", 7, COLLECTED_ANNOT_TAG), 0);
  // Another id keeps the first entry: no conflict entry is stored.
  EXPECT_EQ(CollectedAnnotRegister("tag", 9, COLLECTED_ANNOT_TAG), -1);
  EXPECT_EQ(CollectedAnnotFind("tag", CollectedAnnotList())->id, 7);
  EXPECT_EQ(CollectedAnnotRegister("v", 3, COLLECTED_ANNOT_VARIABLE), 1);
  // Printing this name also registers it, which is why fld_4 shows up among the definitions below.
  // CoqPrintIdName registers nothing, so _12 does not appear there.
  EXPECT_EQ(PrintedText([](FILE *f) { CoqPrintQuotedIndexedName("fld", 4, f); }), "\"fld_4\"");
  EXPECT_EQ(PrintedText([](FILE *f) { CoqPrintIdName(12, f); }), "_12");
  EXPECT_EQ(PrintedText([](FILE *f) { CoqPrintIndent(3, f); }), "   ");

  SymbolEnv small;
  EnvInitBuiltin(&small);
  // Set after the initialisation, so that it is the value the printer sees. It bounds the numbered
  // definitions at the end of the output, which run from _1 up to and including _3.
  small.tables.next_id = 3;
  std::string text = PrintedText([&](FILE *f) { CoqPrintCollectedAnnots(&small, f); });
  EnvFree(&small);
  // Registered names come out newest first: NIL was entered first and is printed last of the four.
  // The kind decides the form, so the variable v is wrapped in V_vari, and tag keeps the 7 of its
  // first registration.
  EXPECT_EQ(text,
            "Definition fld_4 := (4%positive, 0%nat).\n"
            "Definition v := V_vari 3%positive.\n"
            "Definition tag := 7%positive.\n"
            "Definition NIL := " + std::to_string(nil) + "%positive.\n"
            "Definition _1 := 1%positive.\n"
            "Definition _2 := 2%positive.\n"
            "Definition _3 := 3%positive.\n"
            "\n");
}

TEST_F(CoqTypePrinterDeathTest, Failures) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  // Both helpers write to stdout, so the rows for a null stream call the printers directly.
  auto term = [&](Nimbratype *t, SymbolEnv *e) {
    CoqNimbratypePrinter(t, e, stdout);
  };
  auto notation = [&](Nimbratype *t, SymbolEnv *e) {
    CoqNimbratypeNotationPrinter(t, e, stdout);
  };
  // The field normally holds 0 or 1. It is overwritten after construction, so everything else
  // about the type stays valid.
  auto bad_sign = [] {
    Nimbratype *t = NimbratypeInt(0);
    t->is_unsigned = 5;
    return t;
  };
  // Replaces the tag of a valid void type with a number that both printers reject.
  auto bad_tag = [] {
    Nimbratype *t = NimbratypeVoid();
    t->t = static_cast<NimbratypeTag>(16);
    return t;
  };
  // Built with length 1 and then changed in place, so the printer's own length check is what
  // fails.
  auto negative = [] {
    Nimbratype *t = NimbratypeArray(NimbratypeInt(0), 1);
    t->array.length = -2;
    return t;
  };
  // Turns a void type into a pointer by hand, which makes it possible to leave the pointee null.
  auto null_pointee = [] {
    Nimbratype *t = NimbratypeVoid();
    t->t = NT_POINTER;
    t->pointee = nullptr;
    return t;
  };
  // The prefix of a message tells which printer failed; CoqNimbratypeNotationTerm reports under
  // the name of the notation printer. The rows without an environment use the id of node even for
  // unions and enums, since the missing environment is reported before an id can be looked up.
  std::vector<Case> cases = {
      {"term null stream", [&] { CoqNimbratypePrinter(NimbratypeVoid(), &env, nullptr); },
       "CoqNimbratypePrinter: NULL output stream"},
      {"notation null stream",
       [&] { CoqNimbratypeNotationPrinter(NimbratypeVoid(), &env, nullptr); },
       "CoqNimbratypeNotationPrinter: NULL output stream"},
      {"notation term null stream",
       [&] { CoqNimbratypeNotationTerm(NimbratypeVoid(), &env, nullptr); },
       "CoqNimbratypeNotationPrinter: NULL output stream"},
      {"term null type", [&] { term(nullptr, &env); }, "CoqNimbratypePrinter: NULL type"},
      {"notation null type", [&] { notation(nullptr, &env); },
       "CoqNimbratypeNotationPrinter: NULL type"},
      {"term signedness", [&] { term(bad_sign(), &env); }, "PrintSignedness: unknown signedness: 5"},
      {"signedness alone", [&] { PrintSignedness(2, nullptr); },
       "PrintSignedness: unknown signedness: 2"},
      {"notation signedness", [&] { notation(bad_sign(), &env); },
       "CoqNimbratypeNotationPrinter: unknown signedness: 5"},
      {"term negative length", [&] { term(negative(), &env); },
       "CoqNimbratypePrinter: negative array length -2"},
      {"notation negative length", [&] { notation(negative(), &env); },
       "CoqNimbratypeNotationPrinter: negative array length -2"},
      {"pointer without pointee", [&] { notation(null_pointee(), &env); },
       "Pointer type requires a pointee type"},
      {"term struct without env", [&] { term(NimbratypeStruct(node), nullptr); },
       "CoqNimbratypePrinter: NULL environment for struct type"},
      {"term union without env", [&] { term(NimbratypeUnion(node), nullptr); },
       "CoqNimbratypePrinter: NULL environment for union type"},
      {"term enum without env", [&] { term(NimbratypeEnum(node), nullptr); },
       "CoqNimbratypePrinter: NULL environment for enum type"},
      {"notation struct without env", [&] { notation(NimbratypeStruct(node), nullptr); },
       "CoqNimbratypeNotationPrinter: NULL environment for struct type"},
      {"notation union without env", [&] { notation(NimbratypeUnion(node), nullptr); },
       "CoqNimbratypeNotationPrinter: NULL environment for union type"},
      {"notation enum without env", [&] { notation(NimbratypeEnum(node), nullptr); },
       "CoqNimbratypeNotationPrinter: NULL environment for enum type"},
      {"term unknown struct", [&] { term(NimbratypeStruct(99999), &env); },
       "CoqNimbratypePrinter: unknown struct id 99999"},
      {"term unknown union", [&] { term(NimbratypeUnion(99999), &env); },
       "CoqNimbratypePrinter: unknown union id 99999"},
      {"term unknown enum", [&] { term(NimbratypeEnum(99999), &env); },
       "CoqNimbratypePrinter: unknown enum id 99999"},
      {"notation unknown struct", [&] { notation(NimbratypeStruct(99999), &env); },
       "CoqNimbratypeNotationPrinter: unknown struct id 99999"},
      {"notation unknown union", [&] { notation(NimbratypeUnion(99999), &env); },
       "CoqNimbratypeNotationPrinter: unknown union id 99999"},
      {"notation unknown enum", [&] { notation(NimbratypeEnum(99999), &env); },
       "CoqNimbratypeNotationPrinter: unknown enum id 99999"},
      {"term unknown tag", [&] { term(bad_tag(), &env); },
       "CoqNimbratypePrinter: unknown type tag 16"},
      {"notation unknown tag", [&] { notation(bad_tag(), &env); },
       "CoqNimbratypeNotationPrinter: unknown type tag 16"},
      {"conflicting registry entry",
       [&] {
         // Only a damaged registry holds one: registration never stores it.
         CollectedAnnotRegister("bad", 1, COLLECTED_ANNOT_TAG);
         // New entries go to the head of the list, so this marks the entry bad that was just
         // registered. Printing treats an id of -1 as a conflict and exits with the name.
         CollectedAnnotList()->id = -1;
         CoqPrintCollectedAnnots(&env, stdout);
       },
       "CoqPrintCollectedAnnots: conflicting annotation: bad"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row runs in a child process, so the damaged registry entry and the types left unfreed
    // do not touch later rows or TearDown.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
