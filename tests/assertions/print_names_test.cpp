// Print-name preparation of the assertion formats, the plain suffixed names,
// the operator spellings and the address dumps.
#include "assertions/print_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/hashmap.h"
#include "common/memory.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/common/child_run.h"

namespace {

// Fixture that builds a fresh CatalogueWorld before each test and frees it afterwards, so ids such
// as w.x and the symbol tables behind w.env belong to one test at a time. Its two helpers hand
// back std::string copies, which stay valid once the maps and C strings they came from are freed.
class PrintNamesTest : public testing::Test {
 protected:
  CatalogueWorld w;
  void SetUp() override { CatalogueWorldInit(&w); }
  void TearDown() override { CatalogueWorldFree(&w); }

  // The prepared names of a catalogue case: (id, printed) in map order.
  std::vector<std::pair<int32_t, std::string>> Prepared(const char *name, int times = 1) {
    // The built assertion belongs to this helper, which frees it together with the map once the
    // names have been copied out.
    Assertion *a = CatalogueFind(name)->build(&w);
    PrintNameMap *map = PrintNameMapNew(&w.env);
    for (int i = 0; i < times; ++i) PrepareAssertionPrintNames(a, map, &w.env);
    std::vector<std::pair<int32_t, std::string>> names;
    // The map links its entries from newest to oldest. The walk goes back to the oldest and then
    // forward, which yields the names in the order they were added. An empty map has a null
    // newest, so both loops are skipped and the result is empty, as the "empty" case expects.
    const HashMapEntry *e = map->names->newest;
    while (e != nullptr && e->older != nullptr) e = e->older;
    for (; e != nullptr; e = e->newer) {
      // Ids are stored as integer keys inside the hash key, so they are converted back here.
      // Building the pair copies the text, which has to happen before PrintNameMapFree.
      names.emplace_back(static_cast<int32_t>(HashKeyToInt(e->key)),
                         PrintNameGetText(static_cast<const PrintName *>(e->value)));
    }
    PrintNameMapFree(map);
    AssertionFree(a);
    return names;
  }
  // PrintNameOfId returns a heap string that the caller frees, so it is copied first.
  std::string NameOf(int32_t id, const PrintNameContext *ctx) {
    char *text = PrintNameOfId(id, &w.env, ctx);
    std::string s = text;
    free(text);
    return s;
  }
};

using PrintNamesDeathTest = PrintNamesTest;
using Names = std::vector<std::pair<int32_t, std::string>>;

// Checks both the texts and the order in which ids receive them. A name that is already taken gets
// a number from 2 up, so the second x prints as x_2. Names that cannot be printed as they stand
// share the base v and are numbered the same way: v, v_2, v_3 in odd_names.
TEST_F(PrintNamesTest, PreparedNamesOfTheCatalogue) {
  struct Case {
    const char *name;
    Names want;
  };
  const Case cases[] = {
      {"empty", {}},
      // The context binder is declared, so it keeps the plain x.
      {"two_x", {{w.x, "x"}, {w.x_other, "x_2"}}},
      {"pre_state", {{w.m, "m"}, {w.n_pre, "n_pre"}, {w.y, "y"}}},
      {"odd_names",
       {{w.z_named, "Z_2"},
        {w.fun1, "fun_"},
        {w.fun2, "fun__2"},
        {w.a_b, "a_b"},
        {w.pct, "v"},
        {w.dotted, "v_2"},
        {w.empty, "v_3"}}},
      // ext and P are Extern constants: never in the map, and their names
      // (with f's Lean renaming Foo.f') are taken.
      {"extern_symbols", {{w.ext_named, "ext_2"}, {w.foo, "Foo_2"}}},
      // Every declared existential is named, used or not, before the rest.
      {"exists", {{w.e_rec, "r"}, {w.e_unused, "u"}, {w.e_used, "e"}, {w.y, "y"}}},
      {"type_param", {{static_cast<int32_t>(w.type_a), "A"}, {w.xs, "xs"}, {w.a_val, "a"}}},
      // The local table's values come after the assertion's own variables.
      {"locals", {{w.p_logic, "p"}, {w.p->addr_id, "p_p"}, {w.v, "v"}, {w.y, "y"}}},
      {"quantifier", {{w.y, "y"}, {w.x_other, "x"}}},
      {"function_pointer", {{w.y, "y"}, {w.v, "v"}, {w.w, "w"}}},
  };
  // The case runs once with a single preparation and once with two on the same map, where the
  // second pass has to find its ids already present instead of numbering them again.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Prepared(c.name), c.want);
    EXPECT_EQ(Prepared(c.name, 2), c.want);  // preparing twice changes nothing
  }
}

// Prepares ids one at a time, then a single term, and finally looks the names up through a
// context.
TEST_F(PrintNamesTest, PreparingSingleIds) {
  PrintNameMap *map = PrintNameMapNew(&w.env);
  // An id this far past next_id has not been handed out, so the tables hold no name for it and the
  // fallback base v is used.
  int32_t unknown = static_cast<int32_t>(w.env.tables.next_id) + 100;
  PreparePrintNameForId(w.x, nullptr, &w.env);  // no map: nothing
  PreparePrintNameForId(unknown, map, &w.env);
  PreparePrintNameForId(w.ext, map, &w.env);
  PreparePrintNameForId(w.pred, map, &w.env);
  PreparePrintNameForId(w.g->id, map, &w.env);
  PreparePrintNameForId(1, map, &w.env);  // Z
  PreparePrintNameForId(static_cast<int32_t>(w.record_type), map, &w.env);
  PreparePrintNameForId(w.n_pre, map, &w.env);
  // Seven ids were offered to this map but two were entered: the unknown one and n_pre. The extern
  // symbols, the function g, Z and the record type add no entry.
  EXPECT_EQ(map->names->count, 2u);
  EXPECT_STREQ(PrintNameGetText(PrintNameMapFind(map, unknown)), "v");
  EXPECT_STREQ(PrintNameGetText(PrintNameMapFind(map, w.n_pre)), "n_pre");

  // Free variables first, then type variables.
  PolyTypeList *types = PolyTypeListNew();
  PolyTypeListAppend(PolyTypeApp(w.type_a, PolyTypeListNew()), types);
  // The term is P applied to the type variable A and the value variable y, so it has one free
  // variable of each sort to prepare.
  ExprVal *term = ExprValNewApp(w.pred, types, catalogue::Args({catalogue::V(w.y)}));
  PrintNameMap *term_map = PrintNameMapNew(&w.env);
  PrepareExprValPrintNames(term, term_map, &w.env);
  EXPECT_EQ(term_map->names->count, 2u);
  // The newest entry is the type variable, which shows that y was entered before it.
  EXPECT_EQ(HashKeyToInt(term_map->names->newest->key), static_cast<intptr_t>(w.type_a));
  ExprValFree(term);

  PrintNameContext ctx;
  PrintNameContextInit(&ctx, map, nullptr);
  // This name is read from the map. The four lookups after it concern ids that were left out of
  // the map and print under their own names.
  EXPECT_EQ(NameOf(w.n_pre, &ctx), "n_pre");
  EXPECT_EQ(NameOf(w.ext, &ctx), "ext");
  EXPECT_EQ(NameOf(w.pred, &ctx), "P");
  EXPECT_EQ(NameOf(w.g->id, &ctx), "g");
  EXPECT_EQ(NameOf(1, &ctx), "Z");
  EXPECT_EQ(NameOf(w.ext, nullptr), "ext");  // own names need no map
  // A null assertion is accepted and there is nothing to check beyond the call returning.
  PrepareAssertionPrintNames(nullptr, map, &w.env);
  PrintNameMapFree(term_map);
  PrintNameMapFree(map);
}

// An id that needs a prepared name is a fatal error when it has none, whether the context has no
// map or has a map without the id. The printer does not invent a name at that point, so
// preparation has to come before printing.
TEST_F(PrintNamesDeathTest, MissingPreparedName) {
  struct Case {
    const char *name;
    bool with_map;
  };
  for (const Case &c : {Case{"no map", false}, Case{"not prepared", true}}) {
    SCOPED_TRACE(c.name);
    // The failure ends the process, so it runs in a child and the parent inspects the exit code
    // and the error text. The map made there is not freed because the child exits.
    ChildResult r = RunPlainInChild([&] {
      PrintNameContext ctx;
      PrintNameContextInit(&ctx, c.with_map ? PrintNameMapNew(&w.env) : nullptr, nullptr);
      PrintNameOfId(w.x, &w.env, &ctx);
    });
    EXPECT_EQ(r.exitCode, 1);
    // The whole error output is compared, including the newline, so an extra message would also
    // fail the test.
    EXPECT_EQ(r.err,
              "fatal error: Assertion printer: missing prepared name for id " + std::to_string(w.x) +
                  "\n");
  }
}

// A base that is an identifier is kept and gets an underscore and the id, as x with 12 gives x_12.
// Null, empty text, a leading digit, a dot, a percent sign or a prime make the base v instead. The
// id is written as a signed number, so Z with -4 gives Z_-4, and the base "_" with 7 gives two
// underscores.
TEST(PrintIdentifierTest, IdentifierRuleAndSuffixedNames) {
  struct Case {
    const char *base;
    bool identifier;
    int32_t id;
    const char *suffixed;
  };
  const Case cases[] = {
      {"x", true, 12, "x_12"},       {nullptr, false, 12, "v_12"}, {"", false, 3, "v_3"},
      {"a.b", false, 3, "v_3"},      {"a%b", false, 0, "v_0"},     {"1x", false, 7, "v_7"},
      {"_", true, 7, "__7"},         {"_x1", true, 7, "_x1_7"},    {"x'", false, 7, "v_7"},
      {"Z", true, -4, "Z_-4"},       {"fun", true, 1, "fun_1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.base != nullptr ? c.base : "null");
    EXPECT_EQ(IsPrintIdentifier(c.base), c.identifier);
    char *text = SuffixedName(c.base, c.id);
    EXPECT_STREQ(text, c.suffixed);
    free(text);
    // The buffer form has to agree with SuffixedName and append to what is already there. The
    // leading "<" would be lost if it overwrote the buffer.
    StrBuf buf = StrBufNew();
    StrBufAppend(&buf, "<");
    StrBufAppendSuffixedName(&buf, c.base, c.id);
    EXPECT_EQ(std::string(StrBufCStr(&buf)), std::string("<") + c.suffixed);
    StrBufFree(&buf);
  }
}

// The text must be written as it is and not used as a format string, or the %s would read an
// argument that was never passed.
TEST(PrintIdentifierTest, PrintTextAndFree) {
  char *text = nullptr;
  size_t size = 0;
  // With open_memstream the text and size become valid after a flush or close, so the stream is
  // closed before the text is compared.
  FILE *out = open_memstream(&text, &size);
  // The function frees the string it is given, hence the heap copy made by xstrdup in place of a
  // literal.
  PrintTextAndFree(out, xstrdup("a%sb"));
  // Null writes nothing: the stream still holds just the first text when it is compared.
  PrintTextAndFree(out, nullptr);
  fclose(out);
  EXPECT_STREQ(text, "a%sb");
  free(text);
}

// Checks each spelling table against the operator codes, with the position of a text in its list
// serving as the code.
TEST(OperatorSpellingTest, EveryEntry) {
  struct Table {
    const char *name;
    const char *(*spell)(int32_t);
    std::vector<const char *> texts;
  };
  // PropBinarySpellingInner and PropBinarySpellingBasic take the same codes but differ for
  // implication and equivalence: code 2 is -> in the first and => in the second. The pointer
  // spellings carry their own leading space because they follow the tested term.
  const Table tables[] = {
      {"ExprUnopSpelling", ExprUnopSpelling, {"-", "~", "!"}},
      {"ExprBinopSpelling",
       ExprBinopSpelling,
       {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"}},
      {"PropUnarySpelling", PropUnarySpelling, {"!"}},
      {"PropBinarySpellingInner", PropBinarySpellingInner, {"&&", "||", "->", "<->"}},
      {"PropBinarySpellingBasic", PropBinarySpellingBasic, {"&&", "||", "=>", "<=>"}},
      {"PropPtrSpelling", PropPtrSpelling, {" != 0", " ?= 0", " == 0"}},
      {"PropCompareSpelling", PropCompareSpelling, {"<=", ">=", "<", ">", "==", "!="}},
      {"PropUnaryEnumName", PropUnaryEnumName, {"PROP_NOT"}},
      {"PropBinaryEnumName", PropBinaryEnumName, {"PROP_AND", "PROP_OR", "PROP_IMPLY", "PROP_IFF"}},
      {"PropPtrEnumName", PropPtrEnumName, {"PROP_NOT_NULL", "PROP_MAYBE_NULL", "PROP_IS_NULL"}},
      {"PropCompareEnumName",
       PropCompareEnumName,
       {"PROP_LE", "PROP_GE", "PROP_LT", "PROP_GT", "PROP_EQ", "PROP_NEQ"}},
  };
  for (const Table &t : tables) {
    SCOPED_TRACE(t.name);
    // Codes start at 0, so for ExprBinopSpelling index 4 has to give "%".
    for (size_t i = 0; i < t.texts.size(); ++i) {
      EXPECT_STREQ(t.spell(static_cast<int32_t>(i)), t.texts[i]) << i;
    }
    EXPECT_EQ(t.spell(-1), nullptr);
    // The first code past the list must have no spelling, as 10 for ExprBinopSpelling with its ten
    // texts. An operator added to a spelling function therefore needs its text added to the list
    // above.
    EXPECT_EQ(t.spell(static_cast<int32_t>(t.texts.size())), nullptr);
  }
  // The operators are named by their codes.
  EXPECT_STREQ(ExprBinopSpelling(EXPR_BINOP_MOD), "%");
  EXPECT_STREQ(PropCompareSpelling(PROP_NEQ), "!=");
  EXPECT_STREQ(PropBinarySpellingBasic(PROP_IFF), "<=>");
}

// The address dumps, compared with the lines the nodes' own addresses give.
class AddressDumpTest : public PrintNamesTest {
 protected:
  // Expected lines use the same %p conversion as a dump, so the comparison does not depend on how
  // the platform writes pointers, null included.
  static std::string Line(const char *word, const void *node) {
    // The longest word, Proposition, takes 11 characters, and with the separator, a 64-bit address
    // of 18 and the newline the line is 33 long, well inside 64.
    char buf[64];
    snprintf(buf, sizeof buf, "%s : %p\n", word, node);
    return buf;
  }
  // Runs a dump into memory and returns its text. T cannot be deduced from a bare nullptr, which
  // is why callers cast null nodes to a typed pointer.
  template <typename T>
  static std::string Capture(void (*dump)(const T *, FILE *), const T *node) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    dump(node, out);
    // Closing the stream brings text up to date, so it has to come before the copy.
    fclose(out);
    std::string s = text;
    free(text);
    return s;
  }
};

// A term dumps its own line first and then its children from left to right, each with its whole
// subtree.
TEST_F(AddressDumpTest, TermsInChildOrder) {
  using namespace catalogue;
  ExprVal *x = V(w.x);
  ExprVal *one = C(1);
  ExprVal *sum = Add(x, one);
  ExprVal *neg = ExprValNewUnop(EXPR_UNOP_NEG, sum);
  ExprVal *field = ExprValNewFieldAddr(V(w.y), 3);
  // The base was created inline, so its address is read back from the node for the expected text.
  ExprVal *field_base = field->field_addr.base;
  ExprVal *list = V(w.xs);
  ExprVal *index = ExprValNewIndex(list, neg);
  ExprVal *app = ExprValNewApp(w.pred, PolyTypeListNew(), Args({index, field}));
  // The first argument, index, is finished with its list and the negated sum below it before the
  // second argument, field, begins.
  std::string want = Line("ExprVal", app) + Line("ExprVal", index) + Line("ExprVal", list) +
                     Line("ExprVal", neg) + Line("ExprVal", sum) + Line("ExprVal", x) +
                     Line("ExprVal", one) + Line("ExprVal", field) + Line("ExprVal", field_base);
  EXPECT_EQ(Capture(DumpExprValNodes, static_cast<const ExprVal *>(app)), want);
  // The root owns the tree, so this one call frees the nested nodes too. The expected text had to
  // be built from their addresses earlier.
  ExprValFree(app);

  // A null child gets its line.
  ExprVal *half = ExprValNewBinop(EXPR_BINOP_SUB, nullptr, C(2));
  ExprVal *right = half->binop.right;
  // The tree now has two gaps: the left side of the subtraction and the second operand of the
  // offset. The store type is no term and gets no line.
  ExprVal *offset = ExprValNewPtrOffsetStore(half, nullptr, StoreCTypeNew(SCT_I32));
  EXPECT_EQ(Capture(DumpExprValNodes, static_cast<const ExprVal *>(offset)),
            Line("ExprVal", offset) + Line("ExprVal", half) + Line("ExprVal", nullptr) +
                Line("ExprVal", right) + Line("ExprVal", nullptr));
  ExprValFree(offset);
  EXPECT_EQ(Capture(DumpExprValNodes, static_cast<const ExprVal *>(nullptr)),
            Line("ExprVal", nullptr));
}

// Dumps one assertion holding several kinds of proposition and of separation atom, and compares
// the complete order of the lines.
TEST_F(AddressDumpTest, PropositionsAtomsAndAssertions) {
  using namespace catalogue;
  Assertion *a = AssertionNew();
  ExprVal *l = V(w.x);
  ExprVal *r = V(w.y);
  Prop *cmp = Eq(l, r);
  ExprVal *tested = V(w.v);
  Prop *ptr = PropNewPtrTest(PROP_NOT_NULL, tested);
  Prop *both = PropNewBinop(PROP_AND, cmp, ptr);
  // The two arguments of this predicate are not in the expected text: a proposition predicate
  // dumps just its own line, whereas the separation predicate further down also dumps its
  // argument.
  Prop *pred = Pred(w.pred, {V(w.y), V(w.y)});
  Prop *neg = PropNewUnop(PROP_NOT, pred);
  Prop *quant_body = PropNewTrue();
  Prop *quant = PropNewQuant(PROP_FORALL, w.m, "m", CoreTypeNewFreeRef(1), quant_body);
  AssertionAddProp(a, both);
  AssertionAddProp(a, neg);
  AssertionAddProp(a, quant);
  ExprVal *addr = V(w.p->addr_id);
  ExprVal *value = V(w.v);
  Sep *cell = SepNewDataAt(addr, NimbratypeInt(0), value);
  ExprVal *undef_addr = V(w.y);
  Sep *undef = SepNewUndefDataAt(undef_addr, NimbratypeInt(0));
  ExprVal *arr_addr = V(w.x);
  ExprVal *arr_value = V(w.xs);
  ExprVal *arr_length = C(4);
  Sep *arr = SepNewArr(arr_addr, NimbratypeInt(0), arr_value, arr_length);
  ExprVal *arg = V(w.v);
  Sep *sep_pred = SepNewPred(w.pred, PolyTypeListNew(), Args({arg}));
  for (Sep *s : {cell, undef, arr, sep_pred}) AssertionAddSep(a, s);
  // The order is the assertion, its propositions, one line for the head of the local list, then
  // the atoms, with both lists in the order of the Add calls. An array dumps address, length and
  // value, although SepNewArr takes the value before the length. The quantifier body is read back
  // from the node.
  std::string want = Line("Assertion", a) + Line("Proposition", both) +
                     Line("Proposition", cmp) + Line("ExprVal", l) + Line("ExprVal", r) +
                     Line("Proposition", ptr) + Line("ExprVal", tested) +
                     Line("Proposition", neg) + Line("Proposition", pred) +
                     Line("Proposition", quant) + Line("Proposition", quant->quant.body) +
                     Line("Local", a->local_list) + Line("Separation", cell) +
                     Line("ExprVal", addr) + Line("ExprVal", value) + Line("Separation", undef) +
                     Line("ExprVal", undef_addr) + Line("Separation", arr) +
                     Line("ExprVal", arr_addr) + Line("ExprVal", arr_length) +
                     Line("ExprVal", arr_value) + Line("Separation", sep_pred) +
                     Line("ExprVal", arg);
  EXPECT_EQ(Capture(DumpAssertionNodes, static_cast<const Assertion *>(a)), want);
  // The expected text holds addresses from this process, so the child must see the nodes at the
  // same addresses for the comparison to hold.
  ChildResult printed = RunInChild([&] { DumpAssertionNodesStdout(a); });
  EXPECT_EQ(printed.out, want);
  // A null root still prints one line, using the word for its kind.
  EXPECT_EQ(Capture(DumpAssertionNodes, static_cast<const Assertion *>(nullptr)),
            Line("Assertion", nullptr));
  EXPECT_EQ(Capture(DumpPropNodes, static_cast<const Prop *>(nullptr)),
            Line("Proposition", nullptr));
  EXPECT_EQ(Capture(DumpSepNodes, static_cast<const Sep *>(nullptr)), Line("Separation", nullptr));
  AssertionFree(a);
}

// Dumping a node with a tag outside the known kinds must stop the program instead of skipping the
// node.
TEST_F(AddressDumpTest, UnknownTagsAreFatal) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  // The nodes are zeroed and live on the stack, with just the tag set. Each case uses its own
  // number, 40 to 42, so a message cannot be mistaken for that of another dump.
  const Case cases[] = {
      {"term",
       [] {
         ExprVal e{};
         e.tag = 40;
         DumpExprValNodes(&e, stdout);
       },
       "fatal error: DumpExprValNodes: unknown term tag 40\n"},
      {"proposition",
       [] {
         Prop p{};
         p.tag = 41;
         DumpPropNodes(&p, stdout);
       },
       "fatal error: DumpPropNodes: unknown proposition tag 41\n"},
      {"atom",
       [] {
         Sep s{};
         s.tag = 42;
         DumpSepNodes(&s, stdout);
       },
       "fatal error: DumpSepNodes: unknown separation tag 42\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildResult r = RunPlainInChild(c.run);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
}

}  // namespace
