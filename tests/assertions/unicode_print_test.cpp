// The Unicode debug view: names with subscript ids, terms, types,
// propositions, atoms, assertions in sections, specifications as
// their instances print, kinds, and the fatal messages.
#include "assertions/unicode_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SymExec/SymExec/LocalList.h"
#include "assertions/nameless.h"
#include "assertions/spec_instance.h"
#include "common/memory.h"
#include "frontend/parse_print.h"
#include "tests/assertions/assertion_catalogue.h"

namespace {

using namespace catalogue;

// The subscript digits of n, as the view writes them.
std::string Sub(int64_t n) {
  // n must not be negative, since a minus sign has no place in the digit mapping below. The loop
  // works on the decimal text, so leading zeros cannot appear and 12 gives two subscript
  // characters.
  std::string digits = std::to_string(n);
  std::string out;
  // Subscript digits are U+2080 to U+2089, which UTF-8 encodes as the bytes e2 82 80 to e2 82 89.
  // Only the last byte varies: for '7' it is 0x80 + 7 = 0x87.
  for (char d : digits) out += std::string("\xe2\x82") + static_cast<char>(0x80 + (d - '0'));
  return out;
}

bool SubscriptAt(const std::string &s, size_t i) {
  // The length test comes first and stops the reads of s[i + 1] and s[i + 2] at the end of the
  // text. The last byte is compared as unsigned because plain char may be signed, and 0x80 would
  // then be negative.
  return i + 2 < s.size() && s[i] == '\xe2' && s[i + 1] == '\x82' &&
         static_cast<unsigned char>(s[i + 2]) >= 0x80 &&
         static_cast<unsigned char>(s[i + 2]) <= 0x89;
}

// Every subscript id becomes #k, k numbering the distinct ids in order of
// first appearance: the text then pins which occurrences share a variable
// without pinning the ids an instance happens to get.
std::string Canon(const std::string &s) {
  // Keyed by the subscript digits alone, without the name before them, so one id printed under two
  // names still gets one number. For example "x₁₂ = y₇ + x₁₂" becomes "x#0 = y#1 + x#0".
  std::map<std::string, int> seen;
  std::string out;
  for (size_t i = 0; i < s.size();) {
    // Other bytes are copied one at a time. Multi-byte symbols survive this unchanged, including
    // those that also begin with e2, such as ≪ (e2 89 aa), because the second byte differs.
    if (!SubscriptAt(s, i)) {
      out += s[i++];
      continue;
    }
    // Consecutive subscript digits are gathered into one key, so ₁₂ counts as the id 12 and not as
    // 1 followed by 2. Two ids printed with nothing between them would merge into one.
    std::string run;
    for (; SubscriptAt(s, i); i += 3) run += s.substr(i, 3);
    // emplace leaves an existing entry alone, so a repeated id keeps its first number. The size is
    // read before the insertion, so the first id gets 0, the second 1, and so on.
    auto it = seen.emplace(run, static_cast<int>(seen.size())).first;
    out += "#" + std::to_string(it->second);
  }
  return out;
}

std::string Printed(const std::function<void()> &print) {
  // Googletest permits one stdout capture at a time, so print must not call Printed itself.
  // InstanceText therefore wraps its whole output in a single call.
  testing::internal::CaptureStdout();
  print();
  return testing::internal::GetCapturedStdout();
}

LogicVarRef Bound(uint64_t index) {
  // The index counts binders outwards from the innermost, which is 0. Under one quantifier, index
  // 1 reaches the binder that encloses it, as the nested cases in Propositions show.
  LogicVarRef ref;
  LogicVarRefOfIndex(&ref, index);
  return ref;
}
// LocalInsert keeps a copy; this hands the value over.
void Bind(int32_t id, ExprVal *value, LocalList *table) {
  LocalInsert(id, value, table);
  // The caller gives up value here, which lets a freshly built term be passed inline, as in
  // Bind(id, C(1), table), without a leak.
  ExprValFree(value);
}
ExprVal *B(uint64_t index) {
  // A bound variable is an application of a bound reference with empty type and value argument
  // lists, so it prints as a bare name without "()".
  return ExprValNewRefApp(Bound(index), PolyTypeListNew(), ExprValListNew());
}
PolyType *ListOf(PolyType *element) {
  // Type id 4 is the list constructor here: the expected texts show ListOf(TZ()) as "(list Z)".
  return PolyTypeApp(4, PolyTypeListAppend(element, PolyTypeListNew()));
}
PolyTypeList *Types(std::initializer_list<PolyType *> items) {
  PolyTypeList *list = PolyTypeListNew();
  // The result of the append is ignored, so this relies on the list being extended in place. The
  // items keep the order in which they are written, and they belong to the list afterwards.
  for (PolyType *t : items) PolyTypeListAppend(t, list);
  return list;
}

// The world is built anew for each test, so ids, fields and variables that one test adds do not
// reach another. The text helpers free the node they print: a caller that needs it twice must copy
// it first, and must not free it again.
class UnicodePrintTest : public testing::Test {
 protected:
  CatalogueWorld w;
  void SetUp() override { CatalogueWorldInit(&w); }
  void TearDown() override { CatalogueWorldFree(&w); }

  // The expected form of a named variable, for example Name("x", 12) gives "x₁₂". Expected strings
  // are built from the ids of the world because those are not fixed in the tests.
  std::string Name(const char *name, int32_t id) { return name + Sub(id); }
  // Takes over e but merely borrows scope, which supplies names for bound references and may be
  // left null when e has none. A null e is accepted too, as the last row of Terms relies on.
  std::string Term(ExprVal *e, const LexicalScope *scope = nullptr) {
    std::string s = Printed([&] { UnicodePrintExprVal(e, &w.env, scope); });
    ExprValFree(e);
    return s;
  }
  std::string PropText(Prop *p, const LexicalScope *scope = nullptr) {
    std::string s = Printed([&] { UnicodePrintProp(p, &w.env, scope); });
    PropFree(p);
    return s;
  }
  // Goes through the printer's top-level entry, which takes no scope, so sep must not contain
  // references bound outside itself.
  std::string SepText(Sep *sep) {
    std::string s = Printed([&] { UnicodePrintSepTop(sep, &w.env); });
    SepFree(sep);
    return s;
  }
  std::string TypeText(PolyType *t, const LexicalScope *scope = nullptr) {
    std::string s = Printed([&] { UnicodePrintPolyType(t, &w.env, scope); });
    PolyTypeFree(t);
    return s;
  }
  // With address set, program variables in the local bindings print with a leading &, as in "3 ←
  // &..i". The assertion is freed here in either case.
  std::string Whole(Assertion *a, bool address = false) {
    std::string s = Printed([&] { UnicodePrintAssertion(a, address, &w.env); });
    AssertionFree(a);
    return s;
  }
};

using UnicodePrintDeathTest = UnicodePrintTest;

// The world holds two distinct variables that are both named x, so the subscript is what tells
// them apart in the text.
TEST_F(UnicodePrintTest, VariablesOfOneNameStayApartBySubscript) {
  EXPECT_EQ(Term(V(w.x)), "x" + Sub(w.x));
  EXPECT_EQ(Term(V(w.x_other)), "x" + Sub(w.x_other));
  EXPECT_NE(Sub(w.x), Sub(w.x_other));
  // Checks Sub against literal text. The other expectations are built with Sub, so a mistake in it
  // would otherwise be compared with itself or blamed on the printer.
  EXPECT_EQ(Sub(12) + Sub(13), "₁₂₁₃");
  // An id that belongs to no logic variable still prints, with "v" as the stand-by name, instead
  // of ending the program.
  EXPECT_EQ(Term(V(999999)), "v" + Sub(999999));
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(w.x, false, &w.env); }), "x" + Sub(w.x));
}

ExprVal *Fp64(double number) {
  // Callers should pick numbers that binary floating point holds exactly, such as 1.5, so that the
  // printed text does not depend on rounding.
  FloatValue value{};
  FloatValueSetFp64(&value, number);
  return ExprValNewFloatConst(&value);
}

TEST_F(UnicodePrintTest, Terms) {
  // The expected names are computed once, before the table, so that the rows can be put together
  // from them.
  const std::string x = Name("x", w.x), y = Name("y", w.y), xs = Name("xs", w.xs);
  const std::string P = Name("P", w.pred);
  struct Case {
    const char *label;
    ExprVal *term;
    // The first constant is 2^64 - 1, which would print as -1 if it were treated as signed. Type
    // arguments are joined by a bare comma inside braces, value arguments by a comma and a space.
    // The type shown as int32 under sizeof is written I32 in a pointer offset.
    std::string want;
  } cases[] = {
      {"constant", C(18446744073709551615ULL), "18446744073709551615"},
      {"modulo is one percent sign", ExprValNewBinop(EXPR_BINOP_MOD, V(w.x), C(2)), "(" + x + " % 2)"},
      {"sum", Add(V(w.x), V(w.y)), "(" + x + " + " + y + ")"},
      {"difference", ExprValNewBinop(EXPR_BINOP_SUB, C(1), C(2)), "(1 - 2)"},
      {"product", ExprValNewBinop(EXPR_BINOP_MUL, C(1), C(2)), "(1 * 2)"},
      {"quotient", ExprValNewBinop(EXPR_BINOP_DIV, C(1), C(2)), "(1 / 2)"},
      {"and", ExprValNewBinop(EXPR_BINOP_AND, C(1), C(2)), "(1 & 2)"},
      {"or", ExprValNewBinop(EXPR_BINOP_OR, C(1), C(2)), "(1 | 2)"},
      {"xor", ExprValNewBinop(EXPR_BINOP_XOR, C(1), C(2)), "(1 ^ 2)"},
      {"shift left", ExprValNewBinop(EXPR_BINOP_SHL, C(1), C(2)), "(1 ≪ 2)"},
      {"shift right", ExprValNewBinop(EXPR_BINOP_SHR, C(1), C(2)), "(1 ≫ 2)"},
      {"negation", ExprValNewUnop(EXPR_UNOP_NEG, V(w.x)), "(-" + x + ")"},
      {"bitwise not", ExprValNewUnop(EXPR_UNOP_BNOT, C(1)), "(~1)"},
      {"logical not", ExprValNewUnop(EXPR_UNOP_NOT, C(0)), "(!0)"},
      {"element", ExprValNewIndex(V(w.xs), C(3)), xs + "[3]"},
      {"time cost", ExprValNewTimeCost(), "⏲"},
      {"floating constant", Fp64(1.5), "1.5"},
      {"real literal", ExprValNewRealLit(RealLitNew("2.25")), "2.25"},
      {"string", ExprValNewStringLit("a b"), "\"a b\""},
      {"sizeof", ExprValNewSizeOf(NimbratypeInt(0)), "sizeof(int32)"},
      {"pointer offset", ExprValNewPtrOffset(V(w.x), C(4), NimbratypeInt(0)),
       "pointer_offset(" + x + ", 4, I32)"},
      {"application without arguments is the bare name",
       ExprValNewApp(w.pred, PolyTypeListNew(), ExprValListNew()), P},
      {"application", ExprValNewApp(w.pred, Types({TZ(), ListOf(TZ())}), Args({V(w.x), C(1)})),
       P + "{Z,(list Z)}(" + x + ", 1)"},
      {"null term", nullptr, ""},
  };
  // The rows are built when the table is initialised and Term frees c.term, so a row can be
  // printed a single time.
  for (Case &c : cases) {
    // Adds the label to any failure inside this iteration, since the expectation is the same
    // source line for all rows.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Term(c.term), c.want);
  }
  // A top-level list prints its items without surrounding parentheses. Printed does not take
  // ownership, so the list is freed by hand below.
  ExprValList *list = Args({V(w.x), C(1), V(w.y)});
  EXPECT_EQ(Printed([&] { UnicodePrintExprValListTop(list, &w.env); }), x + ", 1, " + y);
  ExprValListFree(list);
}

TEST_F(UnicodePrintTest, FieldAddressesAndStores) {
  // Two structs get a field of the same name f. The one declared first prints plainly as "→f", and
  // the later one is qualified by its struct as "→{s∷f}", so the declaration order matters to the
  // expected texts.
  RecordInfo *q = EnvNewStructRecord("q", &w.env);
  FieldInfo *f = EnvAddField("f", w.int_type, q, nullptr, &w.env);
  RecordInfo *s = EnvNewStructRecord("s", &w.env);
  FieldInfo *f2 = EnvAddField("f", w.int_type, s, nullptr, &w.env);
  const std::string p = Name("p", w.p_logic), v = Name("v", w.v);
  EXPECT_EQ(Term(ExprValNewFieldAddr(V(w.p_logic), f->id)), "(&" + p + "→f)");
  EXPECT_EQ(Term(ExprValNewFieldAddr(V(w.p_logic), f2->id)), "(&" + p + "→{s∷f})");
  struct Case {
    const char *label;
    Sep *sep;
    // A store whose address is a field address is written as an assignment, so "(&p→f)" loses its
    // parentheses and its &. For other addresses the store keeps the ↦ form. The array row shows a
    // half-open range: length 10 prints as "[0 ⋯ 10)".
    std::string want;
  } cases[] = {
      {"store at a field: no parentheses, no &",
       SepNewDataAt(ExprValNewFieldAddr(V(w.p_logic), f->id), NimbratypeInt(0), V(w.v)),
       p + "→f = " + v + " : int32"},
      {"store at a shadowing field",
       SepNewDataAt(ExprValNewFieldAddr(V(w.p_logic), f2->id), NimbratypeInt(0), V(w.v)),
       p + "→{s∷f} = " + v + " : int32"},
      {"store elsewhere", SepNewDataAt(V(w.p_logic), NimbratypeInt(0), V(w.v)),
       p + " ↦ " + v + " : int32"},
      {"undefined store", SepNewUndefDataAt(V(w.p_logic), NimbratypeInt(0)),
       p + " ↦ _ : int32"},
      {"array", SepNewArr(V(w.p_logic), NimbratypeInt(0), V(w.xs), C(10)),
       p + " ↦ " + Name("xs", w.xs) + "[0 ⋯ 10) : list of int32"},
      {"predicate without arguments", SepNewPred(w.pred, PolyTypeListNew(), ExprValListNew()),
       Name("P", w.pred) + "()"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SepText(c.sep), c.want);
  }
}

TEST_F(UnicodePrintTest, Types) {
  // A single type binder T in a frame of its own gives index 0 a name. The binder is freed at the
  // end of the test, after the last print that goes through the frame.
  ClosedBinder t{};
  ClosedBinderInitType(&t, "T", CoreKindNewStar());
  LexicalScope frame;
  LexicalScopeInitType(&frame, &t, nullptr);
  LogicTypeRef bound;
  LogicTypeRefOfIndex(&bound, 0);
  EXPECT_EQ(TypeText(TZ()), "Z");
  // A plain reference to type id 1 must give the same text as the TZ helper.
  EXPECT_EQ(TypeText(PolyTypeNewRef(1)), "Z");
  EXPECT_EQ(TypeText(ListOf(TZ())), "(list Z)");
  // Arrows nest to the right and each level keeps its own parentheses, so a function of two
  // arguments shows two pairs.
  EXPECT_EQ(TypeText(PolyTypeNewArrow(TZ(), PolyTypeNewArrow(ListOf(TZ()), PolyTypeNewProp()))),
            "(Z → ((list Z) → Prop))");
  // An application to an empty argument list prints as the bare name, exactly as the plain
  // reference inside the list on the next check does.
  EXPECT_EQ(TypeText(PolyTypeNewAppOf(bound, PolyTypeListNew()), &frame), "T");
  EXPECT_EQ(TypeText(ListOf(PolyTypeNewRefOf(bound)), &frame), "(list T)");
  // One list serves all three layouts. The first flag asks for braces and commas, the second for
  // spaces, and with both off the items run together with nothing between them.
  PolyTypeList *list = Types({TZ(), ListOf(TZ()), PolyTypeNewProp()});
  EXPECT_EQ(Printed([&] { UnicodePrintPolyTypeListTop(list, &w.env, true, false); }),
            "{Z,(list Z),Prop}");
  EXPECT_EQ(Printed([&] { UnicodePrintPolyTypeListTop(list, &w.env, false, true); }),
            "Z (list Z) Prop");
  EXPECT_EQ(Printed([&] { UnicodePrintPolyTypeListTop(list, &w.env, false, false); }),
            "Z(list Z)Prop");
  // A null list is accepted and still gets its braces.
  EXPECT_EQ(Printed([&] { UnicodePrintPolyTypeListTop(nullptr, &w.env, true, false); }), "{}");
  PolyTypeListFree(list);
  ClosedBinderFree(&t);
}

TEST_F(UnicodePrintTest, TypedLogicVariables) {
  // The flag adds the type of the variable and wraps the pair in parentheses. Without it the same
  // call prints just the subscripted name.
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(w.x, true, &w.env); }), "(" + Name("x", w.x) + " : Z)");
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(w.xs, true, &w.env); }),
            "(" + Name("xs", w.xs) + " : (list A))");
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(w.pred, true, &w.env); }),
            "(" + Name("P", w.pred) + " : (Z → (Z → Prop)))");
  // The settled reading: an id that is no logic variable.
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(999999, true, &w.env); }), "(v" + Sub(999999) + " : ?)");
  // This variable exists but has not been given a signature, so its name is known while its type
  // prints as "?". The unknown id above lacks both.
  LogicVar *untyped = EnvNewLogicVar(LOGIC_FREE, "u", &w.env);
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(untyped->id, true, &w.env); }),
            "(" + Name("u", untyped->id) + " : ?)");
  // A polymorphic signature prints its type variables by name.
  LogicVar *poly = EnvNewLogicVar(LOGIC_FREE, "id", &w.env);
  LogicSignature sig;
  LogicSignatureInit(&sig);
  ClosedBinder a{};
  // The signature has one type parameter, so index 0 in the body refers to it.
  ClosedBinderInitType(&a, "α", CoreKindNewStar());
  ClosedBinderListAppend(&sig.params, a);
  // Both sides of the arrow use index 0 and therefore the same parameter, which gives "(α → α)".
  // The parameter prints without a subscript because it is named through its binder and has no id.
  sig.body = CoreTypeNewArrow(CoreTypeNewBoundRef(0), CoreTypeNewBoundRef(0));
  LogicVarSetSignature(poly, &sig);
  EXPECT_EQ(Printed([&] { UnicodePrintLogicVar(poly->id, true, &w.env); }),
            "(" + Name("id", poly->id) + " : (α → α))");
}

TEST_F(UnicodePrintTest, Propositions) {
  const std::string x = Name("x", w.x), y = Name("y", w.y), P = Name("P", w.pred);
  struct Case {
    const char *label;
    Prop *prop;
    // Negation adds no parentheses, so "¬x = 1" negates the whole equation, whereas the binary
    // connectives do add them. A predicate without arguments keeps its "()" here, unlike an
    // application in a term. In the last row both binders are named x; the inner one becomes x_2
    // so that "x = x_2" still shows which variable is which.
    std::string want;
  } cases[] = {
      {"true", PropNewTrue(), "⊤"},
      {"false", PropNewFalse(), "⊥"},
      {"negation without parentheses", PropNewUnop(PROP_NOT, Eq(V(w.x), C(1))), "¬" + x + " = 1"},
      {"and", PropNewBinop(PROP_AND, PropNewTrue(), PropNewFalse()), "(⊤ ∧ ⊥)"},
      {"or", PropNewBinop(PROP_OR, PropNewTrue(), PropNewFalse()), "(⊤ ∨ ⊥)"},
      {"imply", PropNewBinop(PROP_IMPLY, PropNewTrue(), PropNewFalse()), "(⊤ ⇒ ⊥)"},
      {"iff", PropNewBinop(PROP_IFF, PropNewTrue(), PropNewFalse()), "(⊤ ⇔ ⊥)"},
      {"not null", PropNewPtrTest(PROP_NOT_NULL, V(w.x)), x + " ≠ 0"},
      {"maybe null", PropNewPtrTest(PROP_MAYBE_NULL, V(w.x)), x + " ≟ 0"},
      {"null", PropNewPtrTest(PROP_IS_NULL, V(w.x)), x + " = 0"},
      {"le", PropNewCompare(PROP_LE, V(w.x), V(w.y)), x + " ≤ " + y},
      {"ge", PropNewCompare(PROP_GE, V(w.x), V(w.y)), x + " ≥ " + y},
      {"lt", PropNewCompare(PROP_LT, V(w.x), V(w.y)), x + " < " + y},
      {"gt", PropNewCompare(PROP_GT, V(w.x), V(w.y)), x + " > " + y},
      {"eq", PropNewCompare(PROP_EQ, V(w.x), V(w.y)), x + " = " + y},
      {"neq", PropNewCompare(PROP_NEQ, V(w.x), V(w.y)), x + " ≠ " + y},
      {"predicate without arguments", PropNewPred(w.pred, PolyTypeListNew(), ExprValListNew()),
       P + "()"},
      {"predicate with type arguments", PropNewPred(w.pred, Types({TZ()}), Args({V(w.y)})),
       P + "{Z}(" + y + ")"},
      {"bound variable by its binder's name, free x apart",
       PropNewQuant(PROP_FORALL, w.x, "x", CZ(), Eq(V(w.x), V(w.x_other))),
       "(∀ x. x = " + Name("x", w.x_other) + ")"},
      {"a shadowing binder gets a fresh name",
       PropNewQuant(PROP_EXISTS, w.x, "x", CZ(),
                    PropNewQuant(PROP_FORALL, w.y, "x", CZ(), Eq(V(w.x), V(w.y)))),
       "(∃ x. (∀ x_2. x = x_2))"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(PropText(c.prop), c.want);
  }
  // An enclosing binder of the chain makes the quantifier's name fresh too.
  ClosedBinder outer{};
  // This binder stands outside the proposition and reaches the printer through the frame alone.
  ClosedBinderInitTerm(&outer, "x", CZ());
  LexicalScope frame;
  LexicalScopeInitTerm(&frame, &outer, nullptr);
  // Inside the quantifier its own variable has index 0, so B(1) is the outer x. The quantifier is
  // also named x and is renamed x_2, because the name is already taken in the chain.
  EXPECT_EQ(PropText(PropNewQuant(PROP_FORALL, w.y, "x", CZ(), Eq(B(1), V(w.y))), &frame),
            "(∀ x_2. x = x_2)");
  ClosedBinderFree(&outer);
}

TEST_F(UnicodePrintTest, FunctionPointerSpecifications) {
  FPSpec *pred = CreateFPSpecPred(w.pred, PolyTypeListNew(), Args({V(w.y)}));
  // The indentation is global state that the printers read, so it is put back to 0 afterwards.
  // Left at 4, it would shift the texts that follow.
  PrintIndentLevel = 4;
  EXPECT_EQ(Printed([&] { UnicodePrintFPSpecTop(pred, &w.env); }),
            "    " + Name("P", w.pred) + "(" + Name("y", w.y) + ")\n");
  PrintIndentLevel = 0;
  FPSpecFree(pred);
  // This form carries a whole specification of g, headed by the pointer and the function's type.
  // Printing it involves variables whose ids the test does not know, so the text is compared
  // through Canon.
  FPSpec *func = CreateFPSpec(V(w.v), w.g);
  EXPECT_EQ(Canon(Printed([&] { UnicodePrintFPSpecTop(func, &w.env); })),
            "v#0 : int32(int32) ⊨\n"
            "  name: spec\n"
            "  parameter: a#1\n"
            "  precondition:\n"
            "    case unnamed:\n"
            "      P#2(a#1, w#3)\n"
            "  postcondition:\n"
            "    case unnamed:\n");
  FPSpecFree(func);
}

TEST_F(UnicodePrintTest, AssertionSectionsAndIndentation) {
  // The parts are added in an order other than the printed one: the sections come out as
  // existentials, locals, ＊, ƒ and ⋀ however the assertion was filled.
  Assertion *a = AssertionNew();
  Declare(&a->exist_list, w.e_used, &w.env);
  // The type list A is passed explicitly here and built from two free references, the constructor
  // with id 4 and the world's type A. It prints as "(list A)".
  Declare(&a->exist_list, w.xs, &w.env, CoreTypeNewApp(CoreTypeNewFreeRef(4), CoreTypeNewFreeRef(w.type_a)));
  ProgVar *i2 = EnvNewLocalProgVar("i", w.int_type, &w.env);  // shadows w.i
  ProgVar *i3 = EnvNewLocalProgVar("i", w.int_type, &w.env);  // shadows both
  Bind(w.i->id, C(1), a->local_list);
  Bind(i3->id, C(3), a->local_list);
  // The assembly binding does not go through Bind, so the term is freed by hand once it has been
  // inserted, following the same ownership rule.
  ExprVal *r0 = V(w.y);
  // The middle i is bound to an assembly value, so it prints under the label r0 instead of its own
  // name. It still counts as a shadowed declaration, which is why the newest i has two dots and
  // not one.
  LocalInsertAsm(i2->id, T_ASM_VALUE, "r0", r0, a->local_list);
  ExprValFree(r0);
  AssertionAddSep(a, SepNewDataAt(V(w.p_logic), NimbratypeInt(0), V(w.v)));
  AssertionAddSep(a, SepNewPred(w.pred, PolyTypeListNew(), Args({V(w.x)})));
  FPSpecListAppend(CreateFPSpecPred(w.pred, PolyTypeListNew(), ExprValListNew()), a->fp_spec_list);
  AssertionAddProp(a, PropNewTrue());
  AssertionAddProp(a, Eq(V(w.x), C(1)));
  // The copy has to be taken before the first print, because Whole frees a.
  Assertion *copy = AssertionDeepCopy(a);
  const std::string e = Name("e", w.e_used), xs = Name("xs", w.xs), y = Name("y", w.y),
                    p = Name("p", w.p_logic), v = Name("v", w.v), P = Name("P", w.pred),
                    x = Name("x", w.x);
  // Locals newest first; the two shadowed i's give two dots.
  const std::string body = "∃ (" + e + " : Z) (" + xs + " : (list A))\n" +
                           "AsmValue r0 " + y + "\n" +
                           "3 ← ..i\n" +
                           "1 ← i\n" +
                           "＊\n" +
                           "  " + p + " ↦ " + v + " : int32\n" +
                           "  " + P + "(" + x + ")\n" +
                           "ƒ\n" +
                           "  " + P + "()\n" +
                           "⋀\n" +
                           "  ⊤\n" +
                           "  " + x + " = 1\n";
  // Covers the complete text, blank or stray lines included. The nested print below is checked by
  // fragments, since the indentation and the & are what change.
  EXPECT_EQ(Whole(a), body);
  // Nested under an indentation of 2, every line moves, sections keep their +2.
  PrintIndentLevel = 2;
  // Prints the copy with addresses on and the indentation at 2. A local line then starts at column
  // 2 and the lines inside a section at column 4.
  std::string nested = Whole(copy, true);
  PrintIndentLevel = 0;
  EXPECT_NE(nested.find("\n  3 ← &..i\n  1 ← &i\n  ＊\n    " + p + " ↦ "), std::string::npos)
      << nested;
  // Searching backwards from position 0 can match at the very start alone, so this is a prefix
  // test: the first line must be indented as well.
  EXPECT_EQ(nested.rfind("  ∃ (", 0), 0u) << nested;
  EXPECT_NE(nested.find("  ⋀\n    ⊤\n    " + x + " = 1\n"), std::string::npos) << nested;
  // An empty assertion prints nothing at all, not even the section signs.
  EXPECT_EQ(Whole(AssertionNew()), "");
}

// An empty specification, named or not.
FuncSpec *BlankSpec(const char *name) {
  FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
  // Zeroing makes the lists, the pointers and the return part start out empty, so a caller fills
  // in just what it needs. The inner specification of NestedSpec depends on this for its return
  // part, which it leaves unset.
  memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
  // The name is copied, so callers may pass literals. A null name stays null and later prints as
  // "anonymous".
  s->name = name != nullptr ? xstrdup(name) : nullptr;
  return s;
}

// The open binders of both fixtures below: type T, With x, parameter a.
struct OpenBinders {
  // Each group pairs a binder's name with the id that stands for it while the body is open. Both
  // Attach and Close read them, so they must live until Close has run.
  BinderGroup types, with, params;

  OpenBinders(const atype *t, int32_t x, int32_t a) {
    BinderGroupInit(&types);
    BinderGroupInit(&with);
    BinderGroupInit(&params);
    BinderGroupAddType(&types, t->id, "T", CoreKindNewStar());
    BinderGroupAddTerm(&with, x, "x", CZ());
    BinderGroupAddTerm(&params, a, "a", CZ());
  }
  ~OpenBinders() {
    BinderGroupFree(&types);
    BinderGroupFree(&with);
    BinderGroupFree(&params);
  }
  // The destructor frees the groups, so a copied object would free them a second time.
  OpenBinders(const OpenBinders &) = delete;
  OpenBinders &operator=(const OpenBinders &) = delete;

  // Gives s the stored binder lists; Close then closes its body over them.
  void Attach(FuncSpec *s) {
    ClosedBinderListFromGroup(&s->type_binders, &types);
    ClosedBinderListFromGroup(&s->with_binders, &with);
    ClosedBinderListFromGroup(&s->param_binders, &params);
    // Matches the single variable x in the With group. It must be changed along with the
    // constructor if that group grows.
    s->with_count = 1;
  }
  // Call this after the branches and the return part are in place, as it works on the body that s
  // holds at that moment. ret is the id that stands for the return value there.
  void Close(FuncSpec *s, int32_t ret) { FuncSpecCloseBinders(s, &types, &with, &params, ret); }
};

// A specification given in open form and closed as the stored form is:
// type T, With x, parameter a, a value return r; the precondition has a
// given m and an existential e.
FuncSpec *ClosedSpec(CatalogueWorld *w, SpecReturnKind ret_kind, const char *name) {
  SymbolEnv *env = &w->env;
  atype *t = EnvAddQuantifiedAtype("T", KindStar(), env);
  // These ids serve as placeholders while the body is being written. r is created for both return
  // kinds, though it appears in the postcondition for a value return alone.
  int32_t x = NewVar(w, "x", CZ()), a = NewVar(w, "a", CZ()), m = NewVar(w, "m", CZ());
  int32_t e = NewVar(w, "e", CZ()), r = NewVar(w, "r", CZ());
  OpenBinders open(t, x, a);
  FuncSpec *s = BlankSpec(name);
  // The order is: attach the stored binders, fill in the branches with open ids, then close. All
  // three steps use the same groups, which keeps the stored lists and the body in agreement.
  open.Attach(s);
  Assertion *pre = AssertionNew();
  // A named branch prints as "case small:". The postcondition below is left without a name and
  // prints as "case unnamed:".
  pre->branch_name = xstrdup("small");
  Declare(&pre->given_vars, m, env);
  Declare(&pre->exist_list, e, env);
  Bind(w->i->id, V(a), pre->local_list);
  AssertionAddProp(pre, Eq(V(x), Add(V(a), V(m))));
  // Uses the type binder T as a type argument and the existential e as a value, so that both must
  // be resolved when the specification is printed.
  AssertionAddProp(pre, PropNewPred(w->pred, Types({PolyTypeApp(t->id, PolyTypeListNew())}),
                                    Args({V(e)})));
  s->require = AssertionListPrepend(pre, nullptr);
  Assertion *post = AssertionNew();
  // For a value return the result has a binder of its own, and the postcondition refers to it
  // through the id r. For an expression return there is no such variable, and the result is the
  // term x + a over the other binders.
  if (ret_kind == SPEC_RETURN_VALUE) {
    ClosedBinder rb{};
    ClosedBinderInitTerm(&rb, "r", CZ());
    SpecReturnInitValue(&s->post.ret, rb);
    AssertionAddProp(post, Eq(V(r), V(x)));
  } else {
    SpecReturnInitExpr(&s->post.ret, Add(V(x), V(a)));
    AssertionAddProp(post, PropNewTrue());
  }
  s->post.ensure = AssertionListPrepend(post, nullptr);
  s->derived_by = xstrdup("base");
  // Has to stay last, so that the precondition, the return part and the postcondition are all
  // present when they are closed.
  open.Close(s, r);
  return s;
}

TEST_F(UnicodePrintTest, SpecificationPrintsAnInstance) {
  // The null name covers the "anonymous" line, while the second specification below covers a given
  // name.
  FuncSpec *s = ClosedSpec(&w, SPEC_RETURN_VALUE, nullptr);
  PrintIndentLevel = 2;
  std::string text = Printed([&] { UnicodePrintFuncSpecTop(s, &w.env); });
  PrintIndentLevel = 0;
  // Binder lines and occurrences name the same instance variables.
  EXPECT_EQ(Canon(text),
            "  name: anonymous\n"
            "  derived by: base\n"
            "  type: T\n"
            "  With: x#0\n"
            "  parameter: a#1\n"
            "  precondition:\n"
            "    case small:\n"
            "      Given m#2\n"
            "      exists e#3\n"
            "      a#1 <- i\n"
            "      x#0 = (a#1 + m#2)\n"
            "      P#4{T}(e#3)\n"
            "  return value: r#5\n"
            "  postcondition:\n"
            "    case unnamed:\n"
            "      r#5 = x#0\n");
  // The specification is still owned by the test after printing, so it is freed before s is reused
  // for the expression return.
  FuncSpecFree(s);
  s = ClosedSpec(&w, SPEC_RETURN_EXPR, "named");
  text = Canon(Printed([&] { UnicodePrintFuncSpecTop(s, &w.env); }));
  // This print runs with no indentation, so the text must begin with the name line itself.
  EXPECT_EQ(text.rfind("name: named\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nWith: x#0\nparameter: a#1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nreturn expression: (x#0 + a#1)\npostcondition:\n  case unnamed:\n    ⊤\n"),
            std::string::npos)
      << text;
  FuncSpecFree(s);
  // A null specification is accepted and prints nothing.
  EXPECT_EQ(Printed([&] { UnicodePrintFuncSpecTop(nullptr, &w.env); }), "");
}

// A specification whose stored form reaches across its constructs: type T;
// With x, parameter a, value return r; the precondition has a given m, an
// existential e, a quantifier over another "x" and a function-pointer
// specification of its own (type T again, parameter a again) that mentions
// the outer T, x, e and m; the postcondition has a given n and a quantifier
// over another "r".
FuncSpec *NestedSpec(CatalogueWorld *w) {
  SymbolEnv *env = &w->env;
  // The outer and the inner type are separate declarations with the same name T, so a mix-up
  // between them would not show in the names and has to be avoided by id.
  atype *t = EnvAddQuantifiedAtype("T", KindStar(), env);
  atype *inner_t = EnvAddQuantifiedAtype("T", KindStar(), env);
  int32_t x = NewVar(w, "x", CZ()), a = NewVar(w, "a", CZ()), m = NewVar(w, "m", CZ());
  int32_t e = NewVar(w, "e", CZ()), r = NewVar(w, "r", CZ()), n = NewVar(w, "n", CZ());
  // These repeat the names a, x and r of outer variables under new ids. That forces the printer to
  // deal with shadowing in the inner specification and in both quantifiers.
  int32_t inner_a = NewVar(w, "a", CZ()), q = NewVar(w, "x", CZ()), q2 = NewVar(w, "r", CZ());
  auto tref = [](atype *decl) { return PolyTypeApp(decl->id, PolyTypeListNew()); };

  BinderGroup inner_types, none, inner_params;
  BinderGroupInit(&inner_types);
  // The inner specification has no With variables, but closing it still takes a group for them, so
  // an empty one is passed.
  BinderGroupInit(&none);
  BinderGroupInit(&inner_params);
  BinderGroupAddType(&inner_types, inner_t->id, "T", CoreKindNewStar());
  BinderGroupAddTerm(&inner_params, inner_a, "a", CZ());
  FuncSpec *inner = BlankSpec("inner");
  ClosedBinderListFromGroup(&inner->type_binders, &inner_types);
  ClosedBinderListFromGroup(&inner->param_binders, &inner_params);
  Assertion *inner_pre = AssertionNew();
  // Mixes inner T and a with outer T, x, e and m. Closing the inner specification deals with its
  // own two; the outer ones remain open ids until the outer specification is closed.
  AssertionAddProp(inner_pre, PropNewPred(w->pred, Types({tref(inner_t), tref(t)}),
                                          Args({V(inner_a), V(x), V(e), V(m)})));
  inner->require = AssertionListPrepend(inner_pre, nullptr);
  inner->post.ensure = AssertionListPrepend(AssertionNew(), nullptr);
  // The inner specification returns nothing, so there is no return variable and 0 is passed for
  // its id. This must happen before the specification is attached to the outer precondition.
  FuncSpecCloseBinders(inner, &inner_types, &none, &inner_params, 0);
  func_info info{};
  // The field is a pointer to non-const char, hence the cast. info lives on the stack and does not
  // own the literal.
  info.name = const_cast<char *>("h");
  info.result = w->int_type;
  info.specs = inner;

  OpenBinders open(t, x, a);
  FuncSpec *s = BlankSpec("nested");
  open.Attach(s);
  Assertion *pre = AssertionNew();
  Declare(&pre->given_vars, m, env);
  Declare(&pre->exist_list, e, env);
  // The bound variable is named x like the With variable x in its own body: the equation relates
  // the quantifier's x to the outer x plus e.
  AssertionAddProp(pre, PropNewQuant(PROP_FORALL, q, "x", CZ(), Eq(V(q), Add(V(x), V(e)))));
  FPSpecListAppend(CreateFPSpec(V(a), &info), pre->fp_spec_list);
  // The original is released as soon as the function-pointer specification has been made from it.
  // After this line info.specs must not be used.
  FuncSpecFree(inner);
  s->require = AssertionListPrepend(pre, nullptr);
  ClosedBinder rb{};
  ClosedBinderInitTerm(&rb, "r", CZ());
  SpecReturnInitValue(&s->post.ret, rb);
  Assertion *post = AssertionNew();
  Declare(&post->given_vars, n, env);
  AssertionAddProp(post, Eq(V(r), Add(V(x), V(n))));
  // Same pattern with the return value: the quantified r is equated with the outer r, so the two
  // must be printed under different names.
  AssertionAddProp(post, PropNewQuant(PROP_EXISTS, q2, "r", CZ(), Eq(V(q2), V(r))));
  s->post.ensure = AssertionListPrepend(post, nullptr);
  open.Close(s, r);
  // These groups served the inner specification, which was closed long before. The groups of the
  // outer one are freed by the destructor of open.
  for (BinderGroup *g : {&inner_types, &none, &inner_params}) BinderGroupFree(g);
  return s;
}

// How the view printed a specification when it went through an instance:
// FuncSpecInstantiate, then the instance part by part (its binders distinct
// in name, so their frames keep their names).
std::string InstanceText(const FuncSpec *spec, SymbolEnv *env) {
  FuncSpecInstance instance;
  FuncSpecInstantiate(&instance, spec, env);
  std::vector<ClosedBinder> binders;
  std::vector<LexicalScope> frames;
  // push stores pointers to elements of both vectors, so neither may reallocate. Eight places are
  // enough for the specifications used here: ClosedSpec with a value return, for instance, pushes
  // four binders, T, x, a and r.
  binders.reserve(8);
  frames.reserve(8);
  // The innermost frame so far. It moves forward with each push, and a null value means that no
  // binder is in scope yet.
  const LexicalScope *top = nullptr;
  auto push = [&](const BinderDecl *d) {
    // The name and the type or kind are borrowed from the instance, so these binders must not be
    // freed and the instance has to outlive them.
    ClosedBinder b{};
    b.name = d->name;
    b.sort = d->sort;
    if (d->sort == BINDER_TERM) {
      b.type = d->type;
    } else {
      b.kind = d->kind;
    }
    binders.push_back(b);
    // The frame is placed in the vector before it is initialised, so that it is set up at its
    // final address and top can point to it.
    frames.emplace_back();
    if (d->sort == BINDER_TERM) {
      LexicalScopeInitTerm(&frames.back(), &binders.back(), top);
    } else {
      LexicalScopeInitType(&frames.back(), &binders.back(), top);
    }
    top = &frames.back();
  };
  auto var_line = [&](const char *role, const BinderDecl *d) {
    // The line is printed first and the binder pushed afterwards, so a variable is in scope for
    // what follows its own line.
    printf("%s: ", role);
    UnicodePrintLogicVar(d->id, false, env);
    printf("\n");
    push(d);
  };
  std::string text = Printed([&] {
    // Prints the name as it stands, so spec must have one. The "anonymous" text for a missing name
    // is not reproduced here.
    printf("name: %s\n", spec->name);
    if (spec->derived_by != nullptr) printf("derived by: %s\n", spec->derived_by);
    // Types come first, then With variables, then parameters. The frames nest in that order, and
    // the printed lines follow it too.
    for (size_t i = 0; i < BinderGroupSize(&instance.type_group); i++) {
      const BinderDecl *d = BinderGroupAt(&instance.type_group, i);
      printf("type: %s\n", d->name);
      push(d);
    }
    for (size_t i = 0; i < BinderGroupSize(&instance.with_group); i++) {
      var_line("With", BinderGroupAt(&instance.with_group, i));
    }
    for (size_t i = 0; i < BinderGroupSize(&instance.param_group); i++) {
      var_line("parameter", BinderGroupAt(&instance.param_group, i));
    }
    printf("precondition:\n");
    // The level is changed relative to its current value and restored the same way, so this also
    // works under an outer indentation.
    PrintIndentLevel += 2;
    UnicodePrintSpecBranches(instance.require, env, top);
    PrintIndentLevel -= 2;
    // Handled between the two sets of branches: a return variable is pushed after the precondition
    // has been printed and is in scope for the postcondition. A specification without a return
    // part prints no line here.
    if (spec->post.ret.kind == SPEC_RETURN_VALUE) {
      var_line("return value", BinderGroupAt(&instance.return_group, 0));
    } else if (spec->post.ret.kind == SPEC_RETURN_EXPR) {
      printf("return expression: ");
      UnicodePrintExprVal(instance.ret, env, top);
      printf("\n");
    }
    printf("postcondition:\n");
    PrintIndentLevel += 2;
    UnicodePrintSpecBranches(instance.ensure, env, top);
    PrintIndentLevel -= 2;
  });
  // Must come after the text has been captured, since the frames and binders refer to data inside
  // the instance.
  FuncSpecInstanceFree(&instance);
  return text;
}

TEST_F(UnicodePrintTest, StoredSpecificationPrintsAsItsInstance) {
  struct Case {
    const char *label;
    FuncSpec *spec;
  };
  // All specifications are built before the loop, so making them does not disturb the id counting
  // inside it. The last one is a deep copy because the loop frees its specification, and the
  // original belongs to the world.
  const Case cases[] = {
      {"value return", ClosedSpec(&w, SPEC_RETURN_VALUE, "value")},
      {"expression return", ClosedSpec(&w, SPEC_RETURN_EXPR, "expr")},
      {"nested specification and shadowing binders", NestedSpec(&w)},
      {"no binders", FuncSpecDeepCopy(w.g->specs)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Remembers the counter so that both prints can start from the same id. If it stands at 40 and
    // the direct print moves it to 46, ids 40 to 45 were used.
    uint32_t start = w.env.tables.next_id;
    std::string direct = Printed([&] { UnicodePrintFuncSpecTop(c.spec, &w.env); });
    uint32_t end = w.env.tables.next_id;
    // The ids are handed out as the instance would take them, with nothing
    // behind them.
    for (uint32_t id = start; id < end; id++) {
      EXPECT_EQ(EnvFindLogicVarById(static_cast<int32_t>(id), &w.env), nullptr);
      EXPECT_EQ(EnvFindAtypeById(static_cast<int32_t>(id), &w.env), nullptr);
    }
    // Rewinds the counter so that the real instance gets the same ids, which lets the texts be
    // compared exactly and without Canon. This has to follow the loop above, because the instance
    // brings real variables into being under those ids.
    w.env.tables.next_id = start;
    EXPECT_EQ(direct, InstanceText(c.spec, &w.env));
    // Equal text alone could hide an id that was taken but not printed, so the counter must end at
    // the same place as well.
    EXPECT_EQ(w.env.tables.next_id, end);
    FuncSpecFree(c.spec);
  }
}

TEST_F(UnicodePrintTest, BranchesOfClosedForm) {
  // Closed existentials get fresh names and frames; a missing program
  // variable prints "?"; null branches are skipped.
  Assertion *a = AssertionNew();
  ClosedBinder e{};
  ClosedBinderInitTerm(&e, "x", CZ());
  // The existential goes into the closed list and has no id. It can be reached by index alone, and
  // it prints as a plain name without a subscript.
  ClosedBinderListAppend(&a->closed_exists, e);
  // Inside the branch index 0 is the closed existential and index 1 the outer binder. Both are
  // named x, so the text becomes "x_2 = x".
  AssertionAddProp(a, Eq(B(0), B(1)));
  // No program variable has this id, so the binding prints as "1 <- ?".
  Bind(999999, C(1), a->local_list);
  // The second list element holds a null assertion and must leave no trace in the output, not even
  // a "case" line.
  AssertionList *list = AssertionListPrepend(a, AssertionListPrepend(nullptr, nullptr));
  ClosedBinder outer{};
  ClosedBinderInitTerm(&outer, "x", CZ());
  LexicalScope frame;
  LexicalScopeInitTerm(&frame, &outer, nullptr);
  EXPECT_EQ(Printed([&] { UnicodePrintSpecBranches(list, &w.env, &frame); }),
            "case unnamed:\n"
            "  exists x_2\n"
            "  1 <- ?\n"
            "  x_2 = x\n");
  AssertionListFree(list);
  ClosedBinderFree(&outer);
}

TEST_F(UnicodePrintTest, Kinds) {
  Kind *star = KindStar();
  Kind *arrow = KindArrow(KindStar(), KindArrow(KindStar(), KindStar()));
  Kind *bound = KindNamedVar("k");
  Kind *unresolved = KindNamedVar("u");
  // Ties the variable to the arrow kind. Printing then follows the variable to what it stands for,
  // while the one left unresolved prints as "?".
  KindUnifyChecked(bound, arrow);
  EXPECT_EQ(Printed([&] { UnicodePrintKind(star); }), "⋆");
  EXPECT_EQ(Printed([&] { UnicodePrintKind(arrow); }), "(⋆ ⇒ (⋆ ⇒ ⋆))");
  EXPECT_EQ(Printed([&] { UnicodePrintKind(bound); }), "(⋆ ⇒ (⋆ ⇒ ⋆))");
  EXPECT_EQ(Printed([&] { UnicodePrintKind(unresolved); }), "?");
  for (Kind *k : {star, arrow, bound, unresolved}) KindRelease(k);
}

// Googletest runs suites whose name ends in DeathTest before the others, which is why the fixture
// has this second name.
TEST_F(UnicodePrintDeathTest, FatalErrors) {
  struct Case {
    const char *label;
    // Each case is a function so that the bad node is built inside the child process that is
    // expected to exit. Nothing needs to be freed afterwards, and the parent's world is not
    // changed.
    std::function<void(CatalogueWorld *)> run;
    // Matched as a regular expression against what the child writes to stderr. Text already
    // printed to stdout before the failure does not affect it.
    const char *message;
  };
  // The value 42 is either passed to a constructor or written over the tag of a valid node, where
  // the constructor offers no way to give it. The last case needs no such value: B(0) is printed
  // with no scope, so index 0 finds no binder.
  const Case cases[] = {
      {"unknown term",
       [](CatalogueWorld *w) {
         // Starts from a well-formed constant and changes its tag alone, so the printer's choice
         // on the tag is what fails.
         ExprVal *e = C(1);
         e->tag = 42;
         UnicodePrintExprValTop(e, &w->env);
       },
       "UnicodePrintExprVal: unknown term tag 42"},
      {"unknown binary operator",
       [](CatalogueWorld *w) { UnicodePrintExprValTop(ExprValNewBinop(42, C(1), C(2)), &w->env); },
       "UnicodePrintExprVal: unknown binary operator 42"},
      {"unknown unary operator",
       [](CatalogueWorld *w) { UnicodePrintExprValTop(ExprValNewUnop(42, C(1)), &w->env); },
       "UnicodePrintExprVal: unknown unary operator 42"},
      {"unknown proposition",
       [](CatalogueWorld *w) {
         Prop *p = PropNewTrue();
         p->tag = 42;
         UnicodePrintPropTop(p, &w->env);
       },
       "UnicodePrintProp: unknown proposition tag 42"},
      {"unknown connective",
       [](CatalogueWorld *w) {
         UnicodePrintPropTop(PropNewBinop(42, PropNewTrue(), PropNewTrue()), &w->env);
       },
       "UnicodePrintProp: unknown connective 42"},
      {"unknown unary connective",
       [](CatalogueWorld *w) { UnicodePrintPropTop(PropNewUnop(42, PropNewTrue()), &w->env); },
       "UnicodePrintProp: unknown unary connective 42"},
      {"unknown pointer test",
       [](CatalogueWorld *w) { UnicodePrintPropTop(PropNewPtrTest(42, C(1)), &w->env); },
       "UnicodePrintProp: unknown pointer test 42"},
      {"unknown comparison",
       [](CatalogueWorld *w) { UnicodePrintPropTop(PropNewCompare(42, C(1), C(2)), &w->env); },
       "UnicodePrintProp: unknown comparison 42"},
      {"unknown quantifier",
       [](CatalogueWorld *w) {
         UnicodePrintPropTop(PropNewQuant(42, w->x, "x", CZ(), PropNewTrue()), &w->env);
       },
       "UnicodePrintProp: unknown quantifier 42"},
      {"unknown atom",
       [](CatalogueWorld *w) {
         Sep *s = SepNewPred(w->pred, PolyTypeListNew(), ExprValListNew());
         s->tag = 42;
         UnicodePrintSepTop(s, &w->env);
       },
       "UnicodePrintSep: unknown atom tag 42"},
      {"unknown function-pointer specification",
       [](CatalogueWorld *w) {
         FPSpec *s = CreateFPSpecPred(w->pred, PolyTypeListNew(), ExprValListNew());
         s->kind = 42;
         UnicodePrintFPSpecTop(s, &w->env);
       },
       "UnicodePrintFPSpec: unknown specification kind 42"},
      {"unknown kind",
       [](CatalogueWorld *) {
         Kind *k = KindStar();
         k->tag = 42;
         UnicodePrintKind(k);
       },
       "UnicodePrintKind: unknown kind tag 42"},
      {"unknown local binding",
       [](CatalogueWorld *w) {
         Assertion *a = AssertionNew();
         Bind(w->i->id, C(1), a->local_list);
         // The table holds the single binding made on the previous line, so its head is the one to
         // alter.
         a->local_list->head->kind = 42;
         UnicodePrintAssertion(a, false, &w->env);
       },
       "UnicodePrintAssertion: unknown local binding kind 42"},
      {"unknown return kind",
       [](CatalogueWorld *w) {
         // Works on a copy and changes nothing but the return kind, so the earlier parts of the
         // specification are valid and the failure comes from the return part.
         FuncSpec *s = FuncSpecDeepCopy(w->g->specs);
         s->post.ret.kind = 42;
         UnicodePrintFuncSpecTop(s, &w->env);
       },
       "UnicodePrintFuncSpec: unknown return kind 42"},
      {"bound reference outside its binder",
       [](CatalogueWorld *w) { UnicodePrintExprValTop(B(0), &w->env); },
       "unbound term index in lexical scope"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Requires an orderly exit with status 1 together with the message. A crash or an abort would
    // fail the test even if the text matched.
    EXPECT_EXIT(c.run(&w), testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace
