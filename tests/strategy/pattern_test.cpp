// Strategy patterns: indexed-type reduction, identifier encoding, equality,
// lists, pattern-variable lists, deep copies and debug texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "assertions/mapping.h"
#include "semantics/nimbratype.h"
#include "strategy/pattern.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

// Checks how strategy patterns are built, reduced, encoded, compared, copied, linked into lists
// and printed. Names go in as heap duplicates because a pattern owns its strings and children, so
// releasing the root releases the tree and each root must be released once. Tables hold builder
// functions rather than finished patterns where a case needs a fresh object of its own. Calls that
// end the process run in a child, and the parent then checks exit code 1 and the exact error text.
// Copies are usually read again after their source is gone, which would expose a shared pointer.
char *S(const char *text) { return strdup(text); }

PatternStoreCType *Concrete(StoreCType *type) { return PatternStoreCTypeOfStoreCType(type); }
// The result need not be an indexed node: the constructor reduces this family when the argument is
// concrete, so I32 gives the constant Z, while a variable argument leaves the node indexed.
PatternPolyType *Indexed(PatternStoreCType *arg) {
  return PatternPolyTypeIndexed(S("front_end_type_value"), arg);
}
// A null type still makes one node with a null head, not an empty list; the AppWithMissingArgument
// case relies on that.
PatternPolyTypeList *One(PatternPolyType *type) { return PatternPolyTypeListCons(type, nullptr); }

// The debug text is a heap buffer owned by the caller, so it is copied before being freed. A null
// type is allowed here and gives an empty string.
std::string Text(PatternPolyType *type) {
  char *text = PatternPolyTypeDebugText(type);
  std::string s = text;
  free(text);
  return s;
}

// Unlike Text, this needs a non-null type, because the store-type printer ends the process with
// "Missing PatternStoreCType" on null.
std::string StoreText(const PatternStoreCType *type) {
  char *text = PatternStoreCTypeDebugText(type);
  std::string s = text;
  free(text);
  return s;
}

TEST(PatternPolyTypeTest, IndexedFamilyReduction) {
  struct Case {
    const char *name;
    PatternPolyType *(*build)();
    // The expected tag also settles the expected PatternPolyTypeHasIndexed answer, so a row cannot
    // ask for a reduced constant that still counts as indexed.
    int32_t kind;
    const char *text;
  };
  // Reduction looks at the family and the outermost kind of the argument. An array of double
  // therefore becomes Z, not fp64, and other_family stays indexed even though its argument is the
  // concrete I32.
  const Case cases[] = {
      {"I32", [] { return Indexed(Concrete(StoreCTypeInt32(0))); }, PPT_CONST, "<Z>"},
      {"Pointer", [] { return Indexed(Concrete(StoreCTypePtr())); }, PPT_CONST, "<Z>"},
      {"Float", [] { return Indexed(Concrete(StoreCTypeFloat())); }, PPT_CONST, "<fp32>"},
      {"Double", [] { return Indexed(Concrete(StoreCTypeDouble())); }, PPT_CONST, "<fp64>"},
      {"LongDouble", [] { return Indexed(Concrete(StoreCTypeLongDouble())); }, PPT_CONST,
       "<fp128>"},
      {"ArrayOfDouble",
       [] { return Indexed(Concrete(StoreCTypeArray(StoreCTypeDouble(), 4))); }, PPT_CONST, "<Z>"},
      {"QuestionVariable", [] { return Indexed(PatternStoreCTypeVar(S("ty"), 0)); }, PPT_INDEXED,
       "(front_end_type_value ty)"},
      {"OtherFamily",
       [] { return PatternPolyTypeIndexed(S("other_family"), Concrete(StoreCTypeInt32(0))); },
       PPT_INDEXED, "(other_family I32)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PatternPolyType *type = c.build();
    EXPECT_EQ(type->kind, c.kind);
    EXPECT_EQ(Text(type), c.text);
    EXPECT_EQ(PatternPolyTypeHasIndexed(type), c.kind == PPT_INDEXED ? 1 : 0);
    // Equality is checked while both trees exist; the source is then released, so the later text
    // check reads only memory the copy owns.
    PatternPolyType *copy = PatternPolyTypeDeepCopy(type);
    EXPECT_TRUE(PatternPolyTypeEqual(type, copy));
    finiPatternPolyType(type);
    EXPECT_EQ(Text(copy), c.text);  // the copy stands alone
    finiPatternPolyType(copy);
  }
  // A bare variable deep inside an arrow or an application is still found.
  PatternPolyType *arrow = PatternPolyTypeArrow(
      PatternPolyTypeConst(S("Z")),
      PatternPolyTypeApp(S("list"), One(Indexed(PatternStoreCTypeVar(S("t"), 0)))));
  EXPECT_EQ(PatternPolyTypeHasIndexed(arrow), 1);
  // A variable made with flag 0 prints as ?t by itself, but directly under an indexed node the
  // question mark is dropped.
  EXPECT_EQ(Text(arrow), "(<Z> -> (list (front_end_type_value t)))");
  finiPatternPolyType(arrow);
}

TEST(PatternPolyTypeTest, ReducedNamesOfKindsAndIds) {
  EXPECT_STREQ(reduceIndexedTypeName("front_end_type_value", SCT_FLOAT), "fp32");
  EXPECT_STREQ(reduceIndexedTypeName("front_end_type_value", SCT_DOUBLE), "fp64");
  EXPECT_STREQ(reduceIndexedTypeName("front_end_type_value", SCT_LONGDOUBLE), "fp128");
  EXPECT_STREQ(reduceIndexedTypeName("front_end_type_value", SCT_U8), "Z");
  // A family without a reduction yields a null pointer rather than a fallback name, so callers
  // must test for it. builtinValueTypeName differs: an id it does not name gives the string
  // "unknown".
  EXPECT_EQ(reduceIndexedTypeName("value_of", SCT_DOUBLE), nullptr);
  EXPECT_STREQ(builtinValueTypeName(1), "Z");
  EXPECT_STREQ(builtinValueTypeName(10), "fp32");
  EXPECT_STREQ(builtinValueTypeName(11), "fp64");
  EXPECT_STREQ(builtinValueTypeName(12), "fp128");
  EXPECT_STREQ(builtinValueTypeName(2), "unknown");
}

// An application encodes as app, its argument count and then the encoded arguments; the
// constructor's own name does not appear. Constants and variables both contribute their plain
// names, and an indexed type keeps its family name.
TEST(PatternPolyTypeTest, ToCharEncodings) {
  struct Case {
    const char *name;
    PatternPolyType *(*build)();
    const char *want;
  };
  const Case cases[] = {
      {"ListOfZ", [] { return PatternPolyTypeApp(S("list"), One(PatternPolyTypeConst(S("Z")))); },
       "app1_Z"},
      {"ArrowZToA",
       [] { return PatternPolyTypeArrow(PatternPolyTypeConst(S("Z")), PatternPolyTypeVar(S("A"))); },
       "arrow_Z_A"},
      {"IndexedVariable", [] { return Indexed(PatternStoreCTypeVar(S("ty"), 0)); },
       "indexed_front_end_type_value_ty"},
      {"NestedApplication",
       [] {
         // The outer application has two arguments, giving app2; Z follows, then the inner
         // one-argument application gives app1_B. Joined with underscores this is app2_Z_app1_B,
         // with neither prod nor list in it.
         return PatternPolyTypeApp(
             S("prod"), PatternPolyTypeListCons(
                            PatternPolyTypeConst(S("Z")),
                            One(PatternPolyTypeApp(S("list"), One(PatternPolyTypeVar(S("B")))))));
       },
       "app2_Z_app1_B"},
      {"NoArguments", [] { return PatternPolyTypeApp(S("unit"), nullptr); }, "app0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PatternPolyType *type = c.build();
    // Encoding neither consumes nor changes ownership of the type, so the returned text and the
    // type are released separately.
    char *text = PatternPolyTypeToChar(type);
    EXPECT_STREQ(text, c.want);
    free(text);
    finiPatternPolyType(type);
  }
  // A null root gives null back, whereas a null inside an application or arrow is fatal, as the
  // death cases below show.
  EXPECT_EQ(PatternPolyTypeToChar(nullptr), nullptr);
}

TEST(PatternPolyTypeDeathTest, ToCharFatalMessages) {
  struct Case {
    const char *name;
    PatternPolyType *(*build)();
    // Only the part that varies is stored; the comparison adds the "fatal error: " prefix and the
    // closing newline.
    const char *message;
  };
  // The indexed row pairs an unreduced family with a concrete argument, which is fatal, while the
  // encoding test above accepts an indexed type whose argument is a variable. Missing payloads and
  // missing children have separate rows because their messages differ.
  const Case cases[] = {
      {"UnificationVariable", [] { return PatternPolyTypeUVar(S("u3")); },
       "Unknown type ?u3 should not appear in PatternPolyTypeToChar"},
      {"UnnamedUnificationVariable", [] { return PatternPolyTypeUVar(nullptr); },
       "Unknown type ?<null> should not appear in PatternPolyTypeToChar"},
      {"MissingName", [] { return PatternPolyTypeConst(nullptr); },
       "Malformed pattern poly type: missing type name"},
      {"UnreducedIndexed",
       [] { return PatternPolyTypeIndexed(S("fam"), Concrete(StoreCTypeInt32(0))); },
       "Cannot encode unreduced indexed type fam"},
      {"AppWithoutPayload",
       [] {
         // The constructor allocates the payload even for null arguments, so the payload has to be
         // freed and cleared by hand to reach this state. With a null name and no arguments,
         // nothing inside it is lost.
         PatternPolyType *t = PatternPolyTypeApp(nullptr, nullptr);
         free(t->app);
         t->app = nullptr;
         return t;
       },
       "Malformed application type in PatternPolyTypeToChar: missing app payload"},
      {"AppWithMissingArgument", [] { return PatternPolyTypeApp(S("list"), One(nullptr)); },
       "Malformed application type in PatternPolyTypeToChar"},
      {"ArrowWithoutPayload",
       [] {
         PatternPolyType *t = PatternPolyTypeArrow(nullptr, nullptr);
         free(t->arrow);
         t->arrow = nullptr;
         return t;
       },
       "Malformed arrow type in PatternPolyTypeToChar: missing arrow payload"},
      {"ArrowWithMissingSide",
       [] { return PatternPolyTypeArrow(PatternPolyTypeConst(S("Z")), nullptr); },
       "Malformed arrow type in PatternPolyTypeToChar: null endpoint"},
      {"UnknownKind",
       [] {
         // The name is null as well, yet the expected message is about the tag: the same pattern
         // with its constant kind left alone would report a missing type name, as the MissingName
         // row does.
         PatternPolyType *t = PatternPolyTypeConst(nullptr);
         t->kind = 9;
         return t;
       },
       "Unknown pattern poly type tag in PatternPolyTypeToChar"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The pattern is built inside the child too, so each case starts from its own object and the
    // parent has nothing to release when the encoder exits.
    ChildResult r = RunPlainInChild([&] { PatternPolyTypeToChar(c.build()); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

TEST(PatternPolyTypeTest, DebugTexts) {
  // The array owns these patterns at first. Entries 0 and 2 are later handed to a list, which
  // changes who releases them.
  PatternPolyType *types[] = {
      PatternPolyTypeVar(S("A")),
      PatternPolyTypeVar(nullptr),
      PatternPolyTypeConst(S("Z")),
      PatternPolyTypeUVar(S("u1")),
      PatternPolyTypeApp(S("list"), PatternPolyTypeListCons(PatternPolyTypeVar(S("A")),
                                                            One(PatternPolyTypeConst(S("Z"))))),
      PatternPolyTypeArrow(PatternPolyTypeVar(S("A")), PatternPolyTypeConst(S("Prop"))),
      PatternPolyTypeIndexed(S("fam"), PatternStoreCTypeArrayVarLen(PatternStoreCTypeVar(S("t"), 0),
                                                                    S("n"))),
  };
  // Entries pair with types by index, so both arrays must change together. The last one shows that
  // a variable under an array keeps its question mark, unlike one placed directly under the
  // indexed node.
  const char *want[] = {"A", "<null>", "<Z>", "?u1", "(list A <Z>)", "(A -> <Prop>)",
                        "(fam ?t[n])"};
  for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i) {
    SCOPED_TRACE(want[i]);
    // The stream form writes the whole text, argument included, to the stream given.
    std::string stdoutText;
    // The two captures are nested: the outer one collects what reaches the given stream, while the
    // inner one catches text that strays to standard output. An argument printed to the wrong
    // stream would leave stdoutText non-empty.
    std::string streamed = PrintedText([&](FILE *out) {
      stdoutText = PrintedStdout([&] { PatternPolyTypeDebugPrint(out, types[i]); });
    });
    EXPECT_EQ(streamed, want[i]);
    EXPECT_EQ(stdoutText, "");
    EXPECT_EQ(Text(types[i]), want[i]);
  }
  // The printer has to cope with a missing payload and put a marker in its place, where the
  // encoder would end the process on the same pattern.
  PatternPolyType *app = PatternPolyTypeApp(nullptr, nullptr);
  free(app->app);
  app->app = nullptr;
  EXPECT_EQ(Text(app), "(<malformed-app>)");
  PatternPolyType *arrow = PatternPolyTypeArrow(nullptr, nullptr);
  free(arrow->arrow);
  arrow->arrow = nullptr;
  EXPECT_EQ(Text(arrow), "(<malformed-arrow>)");
  // Release must accept the missing payloads too, since both pointers were already freed and
  // cleared above.
  finiPatternPolyType(app);
  finiPatternPolyType(arrow);
  EXPECT_EQ(Text(nullptr), "");

  // Linking types[0] and types[2] passes them to the list; the printed form separates elements
  // with a comma and no space.
  PatternPolyTypeList *list = PatternPolyTypeListCons(types[0], One(types[2]));
  EXPECT_EQ(PrintedStdout([&] { PatternPolyTypeListDebugPrint(list); }),
            "PatternPolyTypeList(A,<Z>)");
  EXPECT_EQ(PrintedStdout([] { PatternPolyTypeListDebugPrint(nullptr); }), "PatternPolyTypeList()");
  finiPatternPolyTypeList(list);
  for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i) {
    // Entries 0 and 2 went with the list, so releasing them here would free them twice.
    if (i != 0 && i != 2) finiPatternPolyType(types[i]);
  }
}

TEST(PatternStoreCTypeTest, TextsAndEquality) {
  // The inner array is built first: three U8 elements, then four of those arrays. The text writes
  // the element before the length, so the inner 3 comes before the outer 4 in U8[3][4].
  PatternStoreCType *conc = Concrete(StoreCTypeArray(StoreCTypeArray(StoreCTypeInt8(1), 3), 4));
  EXPECT_EQ(conc->kind, PSCT_ARRAY);
  // Conversion goes below the top level: the element is itself a pattern array, not a concrete
  // type wrapped whole.
  EXPECT_EQ(conc->array.element->kind, PSCT_ARRAY);
  EXPECT_EQ(StoreText(conc), "U8[3][4]");
  // The second argument decides whether the variable prints bare (1) or with a question mark (0).
  // It also takes part in equality, so two variables named t can differ.
  PatternStoreCType *bare = PatternStoreCTypeVar(S("t"), 1);
  PatternStoreCType *quest = PatternStoreCTypeVar(S("t"), 0);
  EXPECT_EQ(StoreText(bare), "t");
  EXPECT_EQ(StoreText(quest), "?t");
  EXPECT_FALSE(PatternStoreCTypeEqual(bare, quest));
  EXPECT_EQ(PrintedStdout([&] { PatternStoreCTypeDebugPrint(quest); }), "?t");

  // Arrays with the same length variable are equal whatever length they store.
  PatternStoreCType *varA = PatternStoreCTypeArrayVarLen(Concrete(StoreCTypeInt32(0)), S("n"));
  PatternStoreCType *varB = PatternStoreCTypeArrayVarLen(Concrete(StoreCTypeInt32(0)), S("n"));
  varB->array.length = 7;
  PatternStoreCType *varM = PatternStoreCTypeArrayVarLen(Concrete(StoreCTypeInt32(0)), S("m"));
  PatternStoreCType *four = PatternStoreCTypeArray(Concrete(StoreCTypeInt32(0)), 4);
  PatternStoreCType *fourAgain = PatternStoreCTypeArray(Concrete(StoreCTypeInt32(0)), 4);
  PatternStoreCType *five = PatternStoreCTypeArray(Concrete(StoreCTypeInt32(0)), 5);
  EXPECT_TRUE(PatternStoreCTypeEqual(varA, varB));
  EXPECT_FALSE(PatternStoreCTypeEqual(varA, varM));
  // A fixed length and a length variable never match here. Both argument orders are tried because
  // a comparison that examined only its first operand's form could answer differently when they
  // are swapped.
  EXPECT_FALSE(PatternStoreCTypeEqual(four, varA));
  EXPECT_FALSE(PatternStoreCTypeEqual(varA, four));
  EXPECT_TRUE(PatternStoreCTypeEqual(four, fourAgain));
  EXPECT_FALSE(PatternStoreCTypeEqual(four, five));
  EXPECT_EQ(StoreText(varA), "I32[n]");
  EXPECT_EQ(StoreText(five), "I32[5]");

  // varB is released before the copy is compared, so the copy's element type and length name must
  // be its own. That is also why varB is absent from the cleanup list below.
  PatternStoreCType *copy = PatternStoreCTypeDeepCopy(varB);
  finiPatternStoreCType(varB);
  EXPECT_TRUE(PatternStoreCTypeEqual(copy, varA));
  for (PatternStoreCType *t : {conc, bare, quest, varA, varM, four, fourAgain, five, copy}) {
    finiPatternStoreCType(t);
  }
}

TEST(PatternStoreCTypeDeathTest, FatalMessages) {
  struct Case {
    const char *name;
    void (*body)();
    const char *message;
  };
  // A missing family and a missing argument share one message, so the text alone does not tell
  // which was null. Both checks apply at construction, before any pattern could be returned.
  const Case cases[] = {
      {"MissingConcrete", [] { PatternStoreCTypeOfStoreCType(nullptr); },
       "Missing concrete StoreCType"},
      {"TextOfNone", [] { PatternStoreCTypeDebugText(nullptr); }, "Missing PatternStoreCType"},
      {"CopyUnknownKind",
       [] {
         // The constructor sets a valid kind and the next line overwrites it, which reaches the
         // copier's fallback branch without needing a concrete type or an array.
         PatternStoreCType *t = PatternStoreCTypeVar(nullptr, 0);
         t->kind = 5;
         PatternStoreCTypeDeepCopy(t);
       },
       "Unknown PatternStoreCType kind"},
      {"IndexedWithoutArgument", [] { PatternPolyTypeIndexed(S("fam"), nullptr); },
       "Missing indexed type application argument"},
      {"IndexedWithoutFamily", [] { PatternPolyTypeIndexed(nullptr, PatternStoreCTypeVar(S("t"), 1)); },
       "Missing indexed type application argument"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
}

// Both nodes are always created, so a null second expression gives a two-node list with a null
// head. Several copy tests use this to cover missing elements.
PatternExprList *Args(PatternExpr *a, PatternExpr *b) {
  return PatternExprListCons(a, PatternExprListCons(b, nullptr));
}

TEST(PatternExprTest, Equality) {
  // Applications that differ only in their resolved id are unequal.
  PatternExpr *f1 = PatternExprApp(S("f"), nullptr, Args(PatternExprConst(1), PatternExprName(S("x"))));
  PatternExpr *f2 = PatternExprDeepCopy(f1);
  // A new application starts with id -1. Changing only one side to 40 breaks equality, and giving
  // the other side the same id restores it.
  EXPECT_EQ(f1->app.id, -1);
  EXPECT_TRUE(PatternExprEqual(f1, f2));
  f2->app.id = 40;
  EXPECT_FALSE(PatternExprEqual(f1, f2));
  f1->app.id = 40;
  EXPECT_TRUE(PatternExprEqual(f1, f2));
  // Constants compare all 64 bits.
  PatternExpr *big = PatternExprConst(0x100000001ULL);
  // The low 32 bits of 0x100000001 are also 1, so a comparison narrowed to 32 bits would wrongly
  // call these two equal.
  PatternExpr *one = PatternExprConst(1);
  PatternExpr *bigAgain = PatternExprConst(0x100000001ULL);
  EXPECT_FALSE(PatternExprEqual(big, one));
  EXPECT_TRUE(PatternExprEqual(big, bigAgain));
  // The same name under different kinds is not the same term.
  PatternExpr *pv = PatternExprPatternVar(S("x"));
  PatternExpr *ev = PatternExprExistsVar(S("x"));
  EXPECT_FALSE(PatternExprEqual(pv, ev));
  // One null operand means unequal and two mean equal, so optional children can be compared
  // without a check by the caller.
  EXPECT_FALSE(PatternExprEqual(pv, nullptr));
  EXPECT_TRUE(PatternExprEqual(nullptr, nullptr));
  // The operands are the same in both terms; only the operator number, 0 against 1, makes them
  // differ.
  PatternExpr *add = PatternExprBinop(0, PatternExprConst(1), PatternExprConst(2));
  PatternExpr *sub = PatternExprBinop(1, PatternExprConst(1), PatternExprConst(2));
  EXPECT_FALSE(PatternExprEqual(add, sub));
  for (PatternExpr *e : {f1, f2, big, one, bigAgain, pv, ev, add, sub}) finiPatternExpr(e);
}

// Every kind survives a deep copy, and the copy outlives its source.
TEST(PatternExprTest, DeepCopiesOfEveryKindAreIndependent) {
  // Position equals kind number, from 0 to 13, and the loop checks this. A new kind needs an entry
  // at its own index, larger loop bounds, and a new out-of-range value in the death test that uses
  // 14.
  PatternExpr *exprs[] = {
      PatternExprConst(5),
      PatternExprPatternVar(S("p")),
      PatternExprExistsVar(S("e")),
      PatternExprAtomVar(S("a")),
      PatternExprName(S("n")),
      PatternExprFieldAddr(PatternExprPatternVar(S("p")), S("node"), S("next")),
      PatternExprBinop(2, PatternExprConst(1), PatternExprName(S("y"))),
      PatternExprUnop(1, PatternExprName(S("y"))),
      PatternExprIndex(PatternExprName(S("l")), PatternExprConst(0)),
      PatternExprApp(S("f"), One(PatternPolyTypeConst(S("Z"))), Args(PatternExprConst(1), nullptr)),
      PatternExprVarApp(S("g"), Args(PatternExprConst(1), PatternExprConst(2))),
      PatternExprSizeof(Concrete(StoreCTypeInt64(1))),
      PatternExprPointerOffset(PatternExprName(S("p")), PatternExprConst(3),
                               PatternStoreCTypeVar(S("t"), 0)),
      PatternExprString(S("text")),
  };
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(exprs[i]->kind, i);
    PatternExpr *copy = PatternExprDeepCopy(exprs[i]);
    // The source is released before the comparison, so a second copy stands in for it. If either
    // copy shared memory with the source, the comparison or a later release would touch freed
    // memory.
    PatternExpr *witness = PatternExprDeepCopy(exprs[i]);
    finiPatternExpr(exprs[i]);
    EXPECT_TRUE(PatternExprEqual(copy, witness));
    for (int j = 0; j < 14; ++j) {
      // Entries up to and including i are already released, so only later ones may be read. At i =
      // 2, for example, entries 3 to 13 are compared; each pair of different kinds is still met
      // once over the whole run.
      if (j > i) {
        EXPECT_FALSE(PatternExprEqual(copy, exprs[j]));
      }
    }
    finiPatternExpr(copy);
    finiPatternExpr(witness);
  }
}

TEST(PatternPropSepTest, CopiesAndEquality) {
  PatternProp *props[] = {
      PatternPropTrue(),
      PatternPropFalse(),
      PatternPropUnary(0, PatternPropTrue()),
      PatternPropBinary(2, PatternPropTrue(), PatternPropFalse()),
      PatternPropPointerTest(1, PatternExprName(S("p"))),
      PatternPropCompare(4, PatternExprName(S("x")), PatternExprConst(1)),
      PatternPropPred(S("P"), nullptr, Args(PatternExprConst(1), nullptr)),
      PatternPropVarPred(S("Q"), nullptr),
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    PatternProp *copy = PatternPropDeepCopy(props[i]);
    EXPECT_TRUE(PatternPropEqual(copy, props[i]));
    // Each entry is compared with its neighbour to show that equality can fail too; the first
    // entry has no predecessor, so index -1 is avoided.
    if (i > 0) {
      EXPECT_FALSE(PatternPropEqual(copy, props[i - 1]));
    }
    finiPatternProp(copy);
  }
  // Index 6 is the named predicate, so moving entries in props would make this read the wrong
  // payload. As with applications, a different id alone makes predicates unequal.
  PatternProp *pred = PatternPropDeepCopy(props[6]);
  pred->pred.id = 3;
  EXPECT_FALSE(PatternPropEqual(pred, props[6]));
  finiPatternProp(pred);
  for (PatternProp *p : props) finiPatternProp(p);

  PatternSep *seps[] = {
      PatternSepDataAt(PatternExprName(S("p")), Concrete(StoreCTypeInt32(0)), PatternExprConst(1)),
      PatternSepUndefDataAt(PatternExprName(S("p")), Concrete(StoreCTypeInt32(0))),
      PatternSepArr(PatternExprName(S("p")), Concrete(StoreCTypeInt32(0)), PatternExprConst(4),
                    PatternExprName(S("l"))),
      PatternSepPred(S("store_int"), nullptr, Args(PatternExprName(S("p")), PatternExprConst(1))),
      PatternSepVarPred(S("R"), Args(PatternExprName(S("p")), nullptr)),
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    PatternSep *copy = PatternSepDeepCopy(seps[i]);
    EXPECT_TRUE(PatternSepEqual(copy, seps[i]));
    if (i > 0) {
      EXPECT_FALSE(PatternSepEqual(copy, seps[i - 1]));
    }
    finiPatternSep(copy);
  }
  // Address and value match those of seps[0]; only the stored type differs, through the other
  // StoreCTypeInt32 argument, so equality has to include that type.
  PatternSep *other = PatternSepDataAt(PatternExprName(S("p")), Concrete(StoreCTypeInt32(1)),
                                       PatternExprConst(1));
  EXPECT_FALSE(PatternSepEqual(other, seps[0]));
  finiPatternSep(other);
  for (PatternSep *s : seps) finiPatternSep(s);
}

TEST(PatternPropSepDeathTest, UnknownKinds) {
  struct Case {
    const char *name;
    void (*body)();
    const char *message;
  };
  // The equality rows pass the same pointer twice and still expect a fatal error, so a shortcut
  // that treats identical pointers as equal would break them. The kinds used are the first numbers
  // past the valid ones: 14, 8 and 5.
  const Case cases[] = {
      {"ExprFree", [] { PatternExpr *e = PatternExprConst(0); e->kind = 14; finiPatternExpr(e); },
       "Unknown PatternExpr type in finiPatternExpr()"},
      {"ExprCopy", [] { PatternExpr *e = PatternExprConst(0); e->kind = 14; PatternExprDeepCopy(e); },
       "Unknown PatternExpr type in PatternExprDeepCopy()"},
      {"ExprEqual",
       [] { PatternExpr *e = PatternExprConst(0); e->kind = 14; PatternExprEqual(e, e); },
       "Unknown PatternExpr type in PatternExprEqual()"},
      {"PropFree", [] { PatternProp *p = PatternPropTrue(); p->kind = 8; finiPatternProp(p); },
       "Unknown PatternProp type in finiPatternProp()"},
      {"PropCopy", [] { PatternProp *p = PatternPropTrue(); p->kind = 8; PatternPropDeepCopy(p); },
       "Unknown PatternProp type in PatternPropDeepCopy()"},
      {"PropEqual", [] { PatternProp *p = PatternPropTrue(); p->kind = 8; PatternPropEqual(p, p); },
       "Unknown PatternProp type in PatternPropEqual()"},
      {"SepCopy",
       [] { PatternSep *s = PatternSepVarPred(nullptr, nullptr); s->kind = 5; PatternSepDeepCopy(s); },
       "Not implemented in PatternSepDeepCopy()"},
      {"SepEqual",
       [] { PatternSep *s = PatternSepVarPred(nullptr, nullptr); s->kind = 5; PatternSepEqual(s, s); },
       "Not implemented in PatternSepEqual()"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.body);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string("fatal error: ") + c.message + "\n");
  }
  // A separation record of an unknown kind is released alone.
  PatternSep *s = PatternSepVarPred(nullptr, nullptr);
  // This runs in the test process itself because releasing an unknown separation kind returns,
  // unlike the expression and proposition versions. The null name and arguments leave nothing else
  // to release.
  s->kind = 5;
  finiPatternSep(s);
}

PatternSep *Pred(const char *name) { return PatternSepPred(S(name), nullptr, nullptr); }

TEST(PatternListTest, RemoveContainsAndAppend) {
  PatternSepList *list = PatternSepListCons(Pred("a"), PatternSepListCons(Pred("b"), PatternSepListCons(Pred("c"), nullptr)));
  // The second node is remembered before removal because the head node is gone afterwards; its
  // address proves that the remaining nodes are reused, not rebuilt.
  PatternSepList *second = list->next;
  // This is a separate object from the list's own "a", so finding it shows that lookup compares
  // contents rather than addresses.
  PatternSep *a = Pred("a");
  PatternSep *absent = Pred("z");
  EXPECT_TRUE(PatternSepListContains(list, a));
  EXPECT_FALSE(PatternSepListContains(list, absent));
  // Removing an absent pattern leaves the list as it is.
  EXPECT_EQ(PatternSepListRemove(list, absent), list);
  // Removing the head returns the second node.
  list = PatternSepListRemove(list, a);
  EXPECT_EQ(list, second);
  EXPECT_FALSE(PatternSepListContains(list, a));
  // Only the first equal element goes.
  list = PatternSepListCons(Pred("c"), list);
  PatternSep *c = Pred("c");
  // The list is c, b, c at this point. Removing one match leaves b, c, so c is still found and b
  // is the new head.
  list = PatternSepListRemove(list, c);
  EXPECT_TRUE(PatternSepListContains(list, c));
  EXPECT_STREQ(list->head->pred.name, "b");
  // Removal only compares with the pattern it is given; the test keeps ownership and releases it
  // here.
  for (PatternSep *s : {a, absent, c}) finiPatternSep(s);
  PatternSepList *copy = PatternSepListDeepCopy(list);
  EXPECT_TRUE(PatternSepListEqual(copy, list));
  finiPatternSepList(list);
  finiPatternSepList(copy);

  PatternPropList *p1 = PatternPropListCons(PatternPropTrue(), nullptr);
  PatternPropList *p2 = PatternPropListCons(PatternPropFalse(), nullptr);
  // Append links the second list onto the last node of the first without copying. Afterwards p2
  // belongs to the joined list and must not be released separately.
  PatternPropList *joined = PatternPropListAppend(p1, p2);
  EXPECT_EQ(joined, p1);
  EXPECT_EQ(joined->next, p2);
  PatternProp *t = PatternPropTrue();
  joined = PatternPropListRemove(joined, t);
  EXPECT_EQ(joined, p2);
  EXPECT_EQ(PatternPropListAppend(nullptr, joined), joined);
  finiPatternProp(t);
  finiPatternPropList(joined);
}

TEST(PatternListTest, GroupLists) {
  auto group = [](const char *name) { return PatternSepListCons(Pred(name), nullptr); };
  PatternSepGroupList *groups =
      PatternSepGroupListCons(1, group("a"), PatternSepGroupListCons(0, group("b"), nullptr));
  PatternSepGroupList *copy = PatternSepGroupListDeepCopy(groups);
  EXPECT_TRUE(PatternSepGroupListEqual(groups, copy));
  // The patterns still match, so the connective alone accounts for the inequality.
  copy->connective = 0;
  EXPECT_FALSE(PatternSepGroupListEqual(groups, copy));
  // Groups are looked up by their pattern list alone: no connective is passed to the contains or
  // remove calls.
  PatternSepList *b = group("b");
  EXPECT_TRUE(PatternSepGroupListContains(groups, b));
  groups = PatternSepGroupListRemove(groups, b);
  EXPECT_FALSE(PatternSepGroupListContains(groups, b));
  EXPECT_EQ(groups->next, nullptr);
  finiPatternSepList(b);
  finiPatternSepGroupList(groups);
  finiPatternSepGroupList(copy);

  PatternPropGroupList *pg = PatternPropGroupListCons(0, PatternPropListCons(PatternPropTrue(), nullptr), nullptr);
  PatternPropGroupList *qg = PatternPropGroupListCons(1, PatternPropListCons(PatternPropFalse(), nullptr), nullptr);
  PatternPropGroupList *all = PatternPropGroupListAppend(pg, qg);
  // The copy is taken before the removal, so it keeps both groups and later differs from the
  // shortened list.
  PatternPropGroupList *allCopy = PatternPropGroupListDeepCopy(all);
  EXPECT_TRUE(PatternPropGroupListEqual(all, allCopy));
  PatternPropList *first = PatternPropListCons(PatternPropTrue(), nullptr);
  all = PatternPropGroupListRemove(all, first);
  // Removing the first group releases its node and returns the node that was appended, so qg is
  // now the whole list.
  EXPECT_EQ(all, qg);
  EXPECT_FALSE(PatternPropGroupListContains(all, first));
  EXPECT_FALSE(PatternPropGroupListEqual(all, allCopy));
  finiPatternPropList(first);
  finiPatternPropGroupList(all);
  finiPatternPropGroupList(allCopy);
}

// The null check keeps strdup from receiving a null name, so an unnamed declaration can be made as
// well.
PatternVarDecl *Decl(const char *name, PatternPolyType *type) {
  return PatternVarDeclNew(name ? S(name) : nullptr, type);
}
// The flag switches an entry's identity from its name to its type, which decides what the list
// operations treat as a duplicate.
PatternVarDecl *Instance(const char *name, PatternPolyType *type) {
  PatternVarDecl *d = Decl(name, type);
  d->instance = 1;
  return d;
}

// A missing declaration prints as "-" and an unnamed one as "?", so expected strings can show
// both. Add puts new entries in front, so the newest name comes first.
std::string Names(const PatternVarList *list) {
  std::string s;
  for (; list != nullptr; list = list->next) {
    s += list->head == nullptr ? "-" : list->head->name ? list->head->name : "?";
    if (list->next != nullptr) s += " ";
  }
  return s;
}

TEST(PatternVarListTest, AddUnionAndMinus) {
  PatternVarList *list = nullptr;
  PatternVarDecl *x = Decl("x", PatternPolyTypeConst(S("Z")));
  // The declaration is copied in, so x stays with the test and can be offered again; a null
  // declaration is ignored.
  list = PatternVarListAdd(x, list);
  list = PatternVarListAdd(x, list);  // already present
  list = PatternVarListAdd(nullptr, list);
  EXPECT_EQ(Names(list), "x");
  EXPECT_NE(list->head, x);  // a copy went in
  // Declarations are identified by name, whatever their type.
  PatternVarDecl *xOther = Decl("x", PatternPolyTypeConst(S("Prop")));
  list = PatternVarListAdd(xOther, list);
  EXPECT_EQ(Names(list), "x");
  // Instance entries are identified by their type, whatever their name.
  PatternVarDecl *inst = Instance("i1", PatternPolyTypeApp(S("list"), One(PatternPolyTypeConst(S("Z")))));
  PatternVarDecl *instSameType = Instance("i2", PatternPolyTypeApp(S("list"), One(PatternPolyTypeConst(S("Z")))));
  PatternVarDecl *instOtherType = Instance("i1", PatternPolyTypeApp(S("list"), One(PatternPolyTypeVar(S("A")))));
  list = PatternVarListAdd(inst, list);
  list = PatternVarListAdd(instSameType, list);
  EXPECT_EQ(Names(list), "i1 x");
  list = PatternVarListAdd(instOtherType, list);
  EXPECT_EQ(Names(list), "i1 i1 x");
  // A declaration named like an instance entry is another entry.
  PatternVarDecl *namedI1 = Decl("i1", nullptr);
  EXPECT_FALSE(PatternVarListContains(namedI1, list));

  // Union adds the entries of other in order, then releases other.
  PatternVarList *other = PatternVarListCons(Decl("a", nullptr), PatternVarListCons(Decl("x", nullptr), PatternVarListCons(Decl("b", nullptr), nullptr)));
  // Starting from i1 i1 x, a goes in front, x is skipped as present, then b goes in front, giving
  // b a i1 i1 x. Since other is released by the call, it is missing from the cleanup below.
  list = PatternVarListUnion(list, other);
  EXPECT_EQ(Names(list), "b a i1 i1 x");

  // Minus against none copies the whole list in order; a none entry stays none.
  PatternVarList *withNone = PatternVarListCons(nullptr, PatternVarListDeepCopy(list));
  PatternVarList *all = PatternVarListMinus(withNone, nullptr);
  EXPECT_EQ(Names(all), "- b a i1 i1 x");
  PatternVarList *remove = PatternVarListCons(Decl("a", nullptr), PatternVarListCons(nullptr, PatternVarListCons(Instance("zz", PatternPolyTypeApp(S("list"), One(PatternPolyTypeConst(S("Z"))))), nullptr)));
  // Entry a goes by name, and zz removes the i1 whose type is list of Z. The i1 with list of A
  // stays, and the none entry in remove does not cancel the one in withNone, leaving - b i1 x.
  PatternVarList *rest = PatternVarListMinus(withNone, remove);
  EXPECT_EQ(Names(rest), "- b i1 x");
  EXPECT_EQ(Names(PatternVarListAppend(nullptr, nullptr)), "");

  for (PatternVarDecl *d : {x, xOther, inst, instSameType, instOtherType, namedI1}) {
    finiPatternVarDecl(d);
  }
  for (PatternVarList *l : {list, withNone, all, remove, rest}) finiPatternVarList(l);
}

// Mapping boxes release and copy the pattern types they own.
TEST(PatternPolyTypeTest, MappingBoxesOwnPatternTypes) {
  charMapping *m = charMappingNew(1);
  charMappingInsert("T", mappingValueOfPatternPolyType(Indexed(PatternStoreCTypeVar(S("t"), 0)), 1), m);
  charMapping *copy = charMappingDeepCopy(m);
  MappingValue *original = charMappingFind("T", m);
  MappingValue *copied = charMappingFind("T", copy);
  ASSERT_NE(copied, nullptr);
  // Different payload addresses show a deep copy, and this must be checked before the source
  // mapping is freed because original points into it.
  EXPECT_NE(copied->payload, original->payload);
  charMappingFree(m);  // the copy keeps its own type
  EXPECT_EQ(Text(static_cast<PatternPolyType *>(copied->payload)), "(front_end_type_value t)");
  charMappingFree(copy);
}

}  // namespace
