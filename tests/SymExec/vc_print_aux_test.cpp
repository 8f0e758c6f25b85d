// Shared helpers of the proof printers: built-in base types, the monad shape
// of "program", the growable text buffer, shadowed names and qualified
// identifiers.
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "SymExec/Trans/Cexpr.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "semantics/nimbratype.h"
#include "tests/assertions/logic_fixture.h"

namespace {

using VCPrintAuxTest = LogicEnvTest;
using VCPrintAuxDeathTest = LogicEnvTest;

// Owns one type tree and releases it at the end of the scope, so a failed ASSERT that leaves the
// test early still frees it. The holder may carry null, as the first case of the base type table
// does.
struct CoreTypeHolder {
  CoreType *type;
  ~CoreTypeHolder() { CoreTypeRelease(type); }
};

// Short builders for type trees. The tests below release just the root of a finished tree, so
// every call makes a fresh node that is handed to one parent.
CoreType *CFree(uint32_t id) { return CoreTypeNewFreeRef(id); }
CoreType *CBound(uint64_t i) { return CoreTypeNewBoundRef(i); }
CoreType *CApp(CoreType *f, CoreType *a) { return CoreTypeNewApp(f, a); }
CoreType *CArrow(CoreType *a, CoreType *b) { return CoreTypeNewArrow(a, b); }
// A pair is curried: id 5 is applied to the first component and the result to the second, so a
// pair of ids 1 and 3 is App(App(5, 1), 3).
CoreType *CPair(CoreType *a, CoreType *b) { return CApp(CApp(CFree(5), a), b); }

TEST_F(VCPrintAuxTest, BuiltinBaseTypes) {
  // A type variable is a free reference like the built-in types and differs from them just by its
  // id. PolyTypeIsBuiltinBase gets no environment, so it must decide from the id and the shape
  // alone.
  uint32_t tvar = static_cast<uint32_t>(EnvAddQuantifiedAtype("A", KindStar(), &env)->id);
  struct Case {
    const char *name;
    CoreType *type;
    bool base;
  };
  // The table pins which parts of a compound type count. A list is accepted whatever its argument
  // is, a pair needs both components to be base types, and an arrow is judged by its result alone.
  // So type variable to Z passes and Z to type variable fails. Bare list and pair heads fail
  // because their arguments are not applied yet.
  std::vector<Case> cases = {
      {"null", nullptr, false},
      {"Z", CFree(1), true},
      {"nat", CFree(2), true},
      {"bool", CFree(3), true},
      {"bare list", CFree(4), false},
      {"bare prod", CFree(5), false},
      {"Prop", CFree(6), true},
      {"real", CFree(13), true},
      {"id 14", CFree(14), false},
      {"FpSpec", CFree(111), true},
      {"type variable", CFree(tvar), false},
      {"bound index", CBound(0), false},
      {"list of a type variable", CApp(CFree(4), CFree(tvar)), true},
      {"list of a bound index", CApp(CFree(4), CBound(0)), true},
      {"pair of Z and Z", CPair(CFree(1), CFree(1)), true},
      {"pair of Z and a type variable", CPair(CFree(1), CFree(tvar)), false},
      {"pair of a type variable and Z", CPair(CFree(tvar), CFree(1)), false},
      {"nested pair", CPair(CPair(CFree(1), CFree(3)), CApp(CFree(4), CFree(1))), true},
      {"arrow Z to Prop", CArrow(CFree(1), CFree(6)), true},
      {"arrow type variable to Z", CArrow(CFree(tvar), CFree(1)), true},
      {"arrow Z to a type variable", CArrow(CFree(1), CFree(tvar)), false},
      {"other application", CApp(CFree(tvar), CFree(1)), false},
      {"application of a bound head", CApp(CBound(0), CFree(1)), false},
      {"two-argument non-pair", CApp(CApp(CFree(4), CFree(1)), CFree(1)), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The types were allocated when the table was built, and each entry is handed over here once.
    // The loop uses EXPECT, not ASSERT, so a failing case does not keep later entries from being
    // released.
    CoreTypeHolder hold{c.type};
    EXPECT_EQ(PolyTypeIsBuiltinBase(c.type), c.base);
  }
}

TEST(CoreTypeShapeTest, BoundIndexAndHeadOfBoundApp) {
  // The tree is App(App(50, #2), #1). A match needs exactly the indices 2 and 1 in that order and
  // yields the head 50; swapped or different indices yield null.
  CoreTypeHolder g{CApp(CApp(CFree(50), CBound(2)), CBound(1))};
  const CoreType *head = CoreTypeHeadOfBoundApp(g.type, 2, 1);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(CoreTypeFreeId(head), 50u);
  EXPECT_EQ(CoreTypeHeadOfBoundApp(g.type, 1, 2), nullptr);
  EXPECT_EQ(CoreTypeHeadOfBoundApp(g.type, 2, 0), nullptr);
  // With a single argument the head of the outer application is id 50 itself, not another
  // application, so the two-index shape is missing although index 1 matches.
  CoreTypeHolder one{CApp(CFree(50), CBound(1))};
  EXPECT_EQ(CoreTypeHeadOfBoundApp(one.type, 2, 1), nullptr);
  EXPECT_EQ(CoreTypeHeadOfBoundApp(nullptr, 0, 0), nullptr);
  CoreTypeHolder b{CBound(3)};
  EXPECT_TRUE(CoreTypeIsBoundIndex(b.type, 3));
  EXPECT_FALSE(CoreTypeIsBoundIndex(b.type, 2));
  // The number 3 is the same as in the bound case above, but a free id is not a bound index: the
  // kind of the node is tested as well as its value.
  CoreTypeHolder f{CFree(3)};
  EXPECT_FALSE(CoreTypeIsBoundIndex(f.type, 3));
  EXPECT_FALSE(CoreTypeIsBoundIndex(nullptr, 0));
}

// Builds symbols whose signatures match or narrowly miss the types of "return" and "bind". Both
// constructors get the same kind with two type arguments, so when "state" is rejected, the kind
// cannot be the reason.
class ProgramMonadTest : public LogicEnvTest {
 protected:
  uint32_t program = 0;
  uint32_t other = 0;
  void SetUp() override {
    // The base fixture goes first because the two declarations below are added to its env.
    LogicEnvTest::SetUp();
    program = static_cast<uint32_t>(
        EnvAddAtype("program", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), &env)->id);
    other = static_cast<uint32_t>(
        EnvAddAtype("state", KindArrow(KindStar(), KindArrow(KindStar(), KindStar())), &env)->id);
  }
  // An Extern symbol with params type parameters and the given body.
  LogicVar *Symbol(const char *name, int params, CoreType *body,
                   LogicVarCategory category = LOGIC_EXTERN) {
    LogicVar *var = EnvNewLogicVar(category, name, &env);
    LogicSignature signature;
    LogicSignatureInit(&signature);
    // All parameters may share the name "T" because the body refers to them by bound index,
    // counted from the last one: with three parameters, index 2 is the first and index 0 the last.
    for (int i = 0; i < params; ++i) {
      ClosedBinder binder;
      ClosedBinderInitType(&binder, "T", CoreKindNewStar());
      ClosedBinderListAppend(&signature.params, binder);
    }
    signature.body = body;
    LogicVarSetSignature(var, &signature);
    return var;
  }
  CoreType *G(uint32_t head, uint64_t a, uint64_t b) { return CApp(CApp(CFree(head), CBound(a)), CBound(b)); }
  // With parameters S and A, index 1 is S and index 0 is A, so this reads A -> head S A. Arrows
  // bind nothing, hence the indices stay the same on both sides.
  CoreType *ReturnType(uint32_t head) { return CArrow(CBound(0), G(head, 1, 0)); }
  // With parameters S, A and B as indices 2, 1 and 0, this reads h1 S A -> (A -> h2 S B) -> h3 S
  // B. The three heads are separate arguments so that a case can replace a single one.
  CoreType *BindType(uint32_t h1, uint32_t h2, uint32_t h3) {
    return CArrow(G(h1, 2, 1), CArrow(CArrow(CBound(1), G(h2, 2, 0)), G(h3, 2, 0)));
  }
};

TEST_F(ProgramMonadTest, AcceptsBothShapesAndRejectsNearMisses) {
  struct Case {
    const char *name;
    // A function rather than a ready symbol, so each symbol is added to env in its own iteration.
    // Many share the name "return" or "bind", but the check gets the pointer and does not depend
    // on a lookup by name.
    std::function<LogicVar *()> make;
    // The arity handed to ProgramMonadAtype, which is independent of the number of type parameters
    // in the signature. Both must fit the name: "return" needs 2 and 2, "bind" needs 3 and 3, and
    // the cases break them one at a time.
    int32_t arity;
    bool accepted;
  };
  uint32_t p = program;
  std::vector<Case> cases = {
      {"return", [&] { return Symbol("return", 2, ReturnType(p)); }, 2, true},
      {"bind", [&] { return Symbol("bind", 3, BindType(p, p, p)); }, 3, true},
      {"return with arity 3", [&] { return Symbol("return", 3, ReturnType(p)); }, 3, false},
      {"return with three type parameters", [&] { return Symbol("return", 3, ReturnType(p)); },
       2, false},
      {"bind with arity 2", [&] { return Symbol("bind", 3, BindType(p, p, p)); }, 2, false},
      {"other name", [&] { return Symbol("ret", 2, ReturnType(p)); }, 2, false},
      {"not Extern", [&] { return Symbol("return", 2, ReturnType(p), LOGIC_FREE); }, 2, false},
      {"return over another constructor", [&] { return Symbol("return", 2, ReturnType(other)); },
       2, false},
      {"return with swapped indices",
       [&] { return Symbol("return", 2, CArrow(CBound(0), G(p, 0, 1))); }, 2, false},
      {"return from index 1", [&] { return Symbol("return", 2, CArrow(CBound(1), G(p, 1, 0))); },
       2, false},
      {"return not an arrow", [&] { return Symbol("return", 2, G(p, 1, 0)); }, 2, false},
      {"bind with two constructors",
       [&] { return Symbol("bind", 3, BindType(p, other, p)); }, 3, false},
      {"bind with another result",
       [&] { return Symbol("bind", 3, BindType(p, p, other)); }, 3, false},
      {"bind with a wrong continuation argument",
       [&] {
         // The continuation takes index 0 (B) where bind needs index 1 (A), the value type of the
         // first computation. Everything else fits.
         return Symbol("bind", 3,
                       CArrow(G(p, 2, 1), CArrow(CArrow(CBound(0), G(p, 2, 0)), G(p, 2, 0))));
       },
       3, false},
      {"bind with a value continuation",
       [&] { return Symbol("bind", 3, CArrow(G(p, 2, 1), CArrow(CBound(1), G(p, 2, 0)))); }, 3,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    atype *found = ProgramMonadAtype(c.make(), c.arity, &env);
    if (c.accepted) {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->name, "program");
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  EXPECT_EQ(ProgramMonadAtype(nullptr, 2, &env), nullptr);
}

TEST_F(VCPrintAuxTest, EnvLogicVarOrFail) {
  int32_t id = Id("x");
  EXPECT_EQ(EnvLogicVarOrFail(id, &env, "Op")->id, id);
}

TEST_F(VCPrintAuxDeathTest, EnvLogicVarOrFailMessages) {
  EXPECT_EXIT(EnvLogicVarOrFail(1, nullptr, "SomeOperation"), testing::ExitedWithCode(1),
              "SomeOperation: null environment");
  // The operation name passed by the caller becomes the prefix of the message, so a fatal lookup
  // can be traced to the printer that asked for it.
  EXPECT_EXIT(EnvLogicVarOrFail(987654, &env, "CollectTypeVars"), testing::ExitedWithCode(1),
              "CollectTypeVars: cannot find logic variable 987654");
}

TEST(ScopeListTest, CoreOnly) {
  struct Case {
    const char *name;
    std::vector<const char *> items;
    bool core_only;
  };
  // An empty list counts as core only, while a null list, tested after the loop, does not. The
  // "cor" case shows that a name must match as a whole.
  std::vector<Case> cases = {
      {"empty", {}, true},
      {"one core", {"core"}, true},
      {"two core", {"core", "core"}, true},
      {"core and other", {"core", "list"}, false},
      {"prefix of core", {"cor"}, false},
      {"null name", {nullptr}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StringList *list = StringListNew();
    for (const char *s : c.items) StringListAppend(xstrdup(s), list);
    EXPECT_EQ(ScopeListIsCoreOnly(list), c.core_only);
    StringListFree(list);
  }
  EXPECT_FALSE(ScopeListIsCoreOnly(nullptr));
}

// Starts in the one state where a null buffer is valid: capacity and length both 0. Write passes
// all three fields by address because growing may move the storage. A pointer it returned earlier
// may therefore dangle after a later write.
struct TextBuffer {
  char *buf = nullptr;
  int32_t capacity = 0;
  uint32_t length = 0;
  ~TextBuffer() { std::free(buf); }
  char *Write(const char *text) { return WriteAndExtendInNeed(&buf, &capacity, &length, text); }
};

TEST(WriteAndExtendInNeedTest, GrowsByDoublingFromTwenty) {
  struct Step {
    const char *text;
    int32_t capacity;
    uint32_t length;
  };
  std::string all;
  TextBuffer b;
  // Even an empty first text allocates the initial 20. Later the total length decides: 25 + 16 =
  // 41 exceeds 40, so the capacity doubles to 80, and one more character still fits.
  std::vector<Step> steps = {
      {"", 20, 0},
      {"abcdefghijklmnopqrstuvwxy", 40, 25},  // 25 characters: 20 doubled once
      {"0123456789012345", 80, 41},
      {"z", 80, 42},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.text);
    // The old length is saved as an offset, not as a pointer, because the write may move the
    // buffer. The new text must start at that offset in the new storage.
    uint32_t before = b.length;
    char *at = b.Write(s.text);
    all += s.text;
    EXPECT_EQ(at, b.buf + before);
    EXPECT_STREQ(at, s.text);
    EXPECT_EQ(b.capacity, s.capacity);
    EXPECT_EQ(b.length, s.length);
    EXPECT_EQ(std::string(b.buf), all);
  }
}

TEST(WriteAndExtendInNeedTest, FirstWriteOfAFortyCharacterText) {
  TextBuffer b;
  // 41 characters do not fit in 20 or in 40, so a single call has to double twice, up to 80.
  b.Write(std::string(41, 'a').c_str());
  EXPECT_EQ(b.capacity, 80);
  EXPECT_EQ(b.length, 41u);
}

TEST(WriteAndExtendInNeedDeathTest, Guards) {
  struct Case {
    const char *name;
    std::function<void()> run;
    const char *message;
  };
  // Static, so the lambdas can use it without capturing it. It is not heap memory, which is why
  // the cases below pass plain locals: the destructor of TextBuffer would free it.
  static char storage[8] = "abc";
  std::vector<Case> cases = {
      {"null text",
       [] {
         TextBuffer b;
         b.Write(nullptr);
       },
       "WriteAndExtendInNeed: null input"},
      {"null buffer slot",
       [] {
         int32_t cap = 0;
         uint32_t len = 0;
         WriteAndExtendInNeed(nullptr, &cap, &len, "x");
       },
       "WriteAndExtendInNeed: null input"},
      {"negative capacity",
       [] {
         char *buf = storage;
         int32_t cap = -1;
         uint32_t len = 0;
         WriteAndExtendInNeed(&buf, &cap, &len, "x");
       },
       "WriteAndExtendInNeed: inconsistent buffer state"},
      {"length above capacity",
       [] {
         char *buf = storage;
         int32_t cap = 3;
         uint32_t len = 4;
         WriteAndExtendInNeed(&buf, &cap, &len, "x");
       },
       "WriteAndExtendInNeed: inconsistent buffer state"},
      {"capacity without storage",
       [] {
         char *buf = nullptr;
         int32_t cap = 5;
         uint32_t len = 0;
         WriteAndExtendInNeed(&buf, &cap, &len, "x");
       },
       "WriteAndExtendInNeed: inconsistent buffer state"},
      {"result too large",
       [] {
         // The length check comes before any copy, so the storage is never touched.
         char *buf = storage;
         // The length is one below the capacity, so the state itself is consistent and the size
         // check is reached. Adding two characters gives 2147483648, one more than an int32_t can
         // hold.
         int32_t cap = 2147483647;
         uint32_t len = 2147483646u;
         WriteAndExtendInNeed(&buf, &cap, &len, "ab");
       },
       "WriteAndExtendInNeed: result is too large"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each call runs in a child process, so its exit ends neither the loop nor the test.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(VCPrintAuxTest, ShadowedProgramVariableNames) {
  ProgVar *outer = EnvNewProgVar(PROGVAR_LOCAL, "x", CTypeBasic(CTYPE_INT), &env);
  EnvPushScope(&env);
  ProgVar *middle = EnvNewProgVar(PROGVAR_LOCAL, "x", CTypeBasic(CTYPE_INT), &env);
  EnvPushScope(&env);
  ProgVar *inner = EnvNewProgVar(PROGVAR_LOCAL, "x", CTypeBasic(CTYPE_INT), &env);
  ProgVar *y = EnvNewProgVar(PROGVAR_LOCAL, "y", CTypeBasic(CTYPE_INT), &env);
  ProgVar *unbound = EnvNewUnboundProgVar(PROGVAR_LOCAL, "z", CTypeBasic(CTYPE_INT), &env);
  struct Case {
    const char *name;
    const ProgVar *var;
    const char *expected;
  };
  // The prefix character is written once for every newer binding of the given name: none for
  // inner, one for middle, two for outer. A variable that is not among the bindings of "x" gets no
  // prefix. The printed name comes from the text argument, as the y case shows by printing "x".
  std::vector<Case> cases = {
      {"current binding", inner, "x"},
      {"shadowed once", middle, "_x"},
      {"shadowed twice", outer, "__x"},
      {"unshadowed", y, "x"},
      {"unbound name", unbound, "x"},
      {"null variable", nullptr, "x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer b;
    // With text already in the buffer, the returned pointer must differ from its start, and the
    // earlier text must survive.
    b.Write("<");
    char *at = WriteShadowedProgVarName(&b.buf, &b.capacity, &b.length, '_', "x", c.var, &env);
    EXPECT_STREQ(at, c.expected);
    EXPECT_EQ(std::string(b.buf), std::string("<") + c.expected);
  }
  // The scopes are closed after the loop because the expected prefixes depend on all three
  // bindings being in place.
  EnvPopScope(&env);
  EnvPopScope(&env);
}

TEST(QualifiedIdentTest, IsQualifiedIdent) {
  struct Case {
    const char *text;
    bool accepted;
  };
  // Blanks around the whole text are allowed, but each dot needs a segment on both sides. A
  // segment between the byte marks C2 AB and C2 BB may contain a blank or be empty, but must be
  // closed. Some literals are split because a hex escape would otherwise swallow a following
  // letter such as "a" or "b".
  std::vector<Case> cases = {
      {"x", true},
      {"List.map", true},
      {"  Std.\xC2\xAB" "a b\xC2\xBB.f'  ", true},
      {"_a1'.b_2", true},
      {"\xCE\xB1.\xCE\xB2", true},
      {"\xC2\xAB\xC2\xBB", true},
      {"a.", false},
      {".a", false},
      {"1a", false},
      {"a.1", false},
      {"a..b", false},
      {"\xC2\xAB" "abc", false},
      {"a b", false},
      {"a+b", false},
      {"", false},
      {"   ", false},
      {"a'b", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsQualifiedIdent(c.text), c.accepted);
  }
  EXPECT_FALSE(IsQualifiedIdent(nullptr));
}

// One plain segment and nothing else: what a Coq file name must be.
TEST(QualifiedIdentTest, IsPlainIdent) {
  struct Case {
    const char *text;
    bool accepted;
  };
  // Stricter than the qualified form: outer blanks, dots and marked segments, all accepted there,
  // are rejected here.
  const Case cases[] = {
      {"prog_goal", true}, {"_x", true},       {"x'y", true},        {"\xC3\xA9t\xC3\xA9", true},
      {"Prog9", true},     {"my-prog", false}, {"2prog", false},     {"a.b", false},
      {" a", false},       {"a ", false},      {"\xC2\xAB" "a\xC2\xBB", false}, {"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsPlainIdent(c.text), c.accepted);
  }
  EXPECT_FALSE(IsPlainIdent(nullptr));
}

TEST(QualifiedIdentTest, QualifiedIdentOfText) {
  struct Case {
    const char *text;
    const char *expected;  // null: rejected
  };
  // Enclosing parentheses and blanks are peeled off, then at most one "@". In "(f) + (g)" the
  // first and last parentheses are not partners, and what lies between them is no identifier, so
  // the text is rejected.
  std::vector<Case> cases = {
      {" ( ( @ List.map ) ) ", "List.map"},
      {"(f) + (g)", nullptr},
      {"@f", "f"},
      {"@@f", nullptr},
      {"(f", nullptr},
      {"()", nullptr},
      {"( a.b )", "a.b"},
      {"", nullptr},
      {"(", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // An accepted text yields a heap string that the caller frees. A rejected one yields null, for
    // which the free below does nothing.
    char *got = QualifiedIdentOfText(c.text);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.expected);
    }
    std::free(got);
  }
  EXPECT_EQ(QualifiedIdentOfText(nullptr), nullptr);
}

}  // namespace

namespace {

Nimbratype *IntType() { return NimbratypeInt(0); }

// Frees a chain of field accesses node by node: a long chain would overflow
// the recursive CexprFree.
void FreeFieldChain(Cexpr *node) {
  while (node != nullptr && (node->t == C_STRUCTFIELD || node->t == C_UNIONFIELD)) {
    Cexpr *arg = node->field.arg;
    // The argument is detached first, so CexprFree releases this one node and does not descend
    // into the rest of the chain.
    node->field.arg = nullptr;
    CexprFree(node);
    node = arg;
  }
  CexprFree(node);
}

}  // namespace

TEST(CheckArrayTypeChainTest, FollowsFieldAccessesToAVariableOrAnElement) {
  struct Case {
    const char *name;
    Cexpr *node;
  };
  const Case cases[] = {
      {"variable", CexprNewVar(1, IntType())},
      {"element", CexprNewIndex(CexprNewVar(1, IntType()), CexprNewConst(0, IntType()), IntType())},
      {"struct field of a variable", CexprNewStructField(CexprNewVar(1, NimbratypeStruct(2)), 3, IntType())},
      {"fields of both kinds over an element",
       CexprNewUnionField(CexprNewStructField(CexprNewIndex(CexprNewVar(1, IntType()),
                                                            CexprNewConst(0, IntType()), IntType()),
                                              3, NimbratypeUnion(4)),
                          5, IntType())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Success is a list that exists but is empty, not a null pointer, and the caller has to free
    // it.
    StringList *result = CheckArrayTypeChain(c.node);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->head, nullptr);
    StringListFree(result);
    FreeFieldChain(c.node);
  }
  // A long chain is walked without recursion.
  Cexpr *chain = CexprNewVar(1, IntType());
  // Each round wraps the previous chain, so the variable ends up 200000 accesses deep. One stack
  // frame per access could exhaust the stack, both in the walk and in the release.
  for (int k = 0; k < 200000; k++) chain = CexprNewStructField(chain, k, IntType());
  StringList *result = CheckArrayTypeChain(chain);
  EXPECT_EQ(result->head, nullptr);
  StringListFree(result);
  FreeFieldChain(chain);
}

TEST(CheckArrayTypeChainDeathTest, AnyOtherEndIsFatal) {
  // A regular expression: the directory prefix and the line number vary with the build and with
  // edits to the source, so they are matched loosely.
  const char *message = "unsupported array type at [^ ]*SymExec/WitnessDef/VCPrintAux\\.cpp [0-9]+\n";
  struct Case {
    const char *name;
    // The expression is built inside the EXPECT_EXIT statement, hence in the child process that
    // exits, so the parent has nothing to free.
    std::function<Cexpr *()> make;
  };
  const std::vector<Case> cases = {
      {"constant", [] { return CexprNewConst(1, IntType()); }},
      {"dereference", [] { return CexprNewDeref(CexprNewVar(1, NimbratypePointer(IntType())), IntType()); }},
      {"field of a dereference",
       [] {
         // The walk steps through the field and then meets the dereference. A valid outer access
         // does not help if the chain ends in neither a variable nor an element.
         return CexprNewStructField(
             CexprNewDeref(CexprNewVar(1, NimbratypePointer(NimbratypeStruct(2))), NimbratypeStruct(2)), 3,
             IntType());
       }},
      {"no node", [] { return static_cast<Cexpr *>(nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(CheckArrayTypeChain(c.make()), testing::ExitedWithCode(1), message);
  }
}
