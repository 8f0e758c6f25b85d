// Type inference of lowered terms and the check of quantified propositions,
// over terms built here with typed logic variables and the prelude's symbols.
#include "assertions/type_infer.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "assertions/const_fold.h"
#include "assertions/func_spec.h"
#include "common/memory.h"
#include "semantics/ctype.h"
#include "tests/assertions/logic_fixture.h"
#include "tests/common/child_run.h"

namespace {

// The tests tie each id to a printed name: 3 shows as bool, 6 as Prop, 8 as String and 11 as fp64.
// T turns an id into a type reference, so an id that no longer matches the prelude changes the
// expected texts below.
constexpr uint32_t kBool = 3;
constexpr uint32_t kProp = 6;
constexpr uint32_t kString = 8;
constexpr uint32_t kFp64 = 11;

// Holds builders for typed variables, types and terms, and two ways to run a check: Infer for
// terms that have a type and Fatal for calls that end the process. Builders hand out raw pointers,
// so a term belongs to whoever receives it and must not be placed in two parents.
class TypeInferTest : public LogicEnvTest {
 protected:
  // A new LOGIC_FREE variable of that type; its text in messages is name_id.
  int32_t Var(const char *name, CoreType *type) {
    LogicVar *var = EnvNewLogicVar(LOGIC_FREE, name, &env);
    // The type is stored with the variable in env, where inference finds it when no enclosing
    // scope declares the same id.
    LogicVarTypeSetMono(var, type);
    return var->id;
  }
  // A new extern constant or function, shown under its bare name.
  int32_t Extern(const char *name, CoreType *type) {
    LogicVar *var = EnvNewLogicVar(LOGIC_EXTERN, name, &env);
    LogicVarTypeSetMono(var, type);
    return var->id;
  }
  // Ids are handed out by the environment, so expected messages cannot spell them out: a variable
  // x with id 812 has to read x_812.
  static std::string Text(const char *name, int32_t id) {
    return std::string(name) + "_" + std::to_string(id);
  }
  static ExprVal *At(int32_t id) { return ExprValNewVar(id); }
  static ExprVal *Call(int32_t id, std::initializer_list<ExprVal *> args) {
    // The type argument list is empty here; a symbol with type parameters goes through Builtin
    // when they are to be written out.
    return ExprValNewApp(id, PolyTypeListNew(), List(args));
  }
  ExprVal *Builtin(const char *name, std::initializer_list<PolyType *> types,
                   std::initializer_list<ExprVal *> args) {
    // The name must be one that the environment already declares, because the result of the lookup
    // is dereferenced at once.
    return ExprValNewApp(EnvFindBuiltinExtern(name, &env)->id, Types(types), List(args));
  }
  static CoreType *T(uint32_t id) { return CoreTypeNewFreeRef(id); }
  // Builds the list constructor applied to its element type; nesting it gives a list of lists,
  // whose one-level element prints as _List_Z.
  static CoreType *CList(CoreType *element) { return CoreTypeNewApp(T(kAtypeList), element); }
  // Functions of several arguments are curried: Z and fp64 to Prop is CArrow(Z, CArrow(fp64,
  // Prop)), so applying one argument peels off one arrow.
  static CoreType *CArrow(CoreType *from, CoreType *to) { return CoreTypeNewArrow(from, to); }
  static ExprVal *Float32(float value) {
    FloatValue v;
    // Only one member of the value is set below, so clearing the struct first gives the remaining
    // bytes of the union a defined content.
    memset(static_cast<void *>(&v), 0, sizeof v);
    v.kind = FP_KIND_FP32;
    v.value.f32 = value;
    return ExprValNewFloatConst(&v);
  }
  static ExprVal *Unop(int32_t op, ExprVal *e) { return ExprValNewUnop(op, e); }
  static ExprVal *Index(ExprVal *l, ExprVal *i) { return ExprValNewIndex(l, i); }

  // The mangled name of the inferred type, "null" for none; frees the term.
  std::string Infer(ExprVal *term, const LexicalScope *scope = nullptr) {
    // Takes ownership before inference runs, so the term is freed on both returns, and a term
    // passed to Infer cannot be used again.
    ExprPtr owned(term);
    Atype *type = ExprValInferType(term, &env, scope);
    if (type == nullptr) return "null";
    // The text has to be taken while the type is still held; the reference is given back right
    // after.
    std::string text = dump::Owned(AtypeText(type));
    AtypeRelease(type);
    return text;
  }
  // What a fatal run writes, checked to end with status 1.
  static std::string Fatal(const std::function<void()> &body) {
    // A fatal error ends the process, so the body runs in a child. Whatever it builds or adds to
    // env there is gone afterwards and does not reach the following checks.
    ChildResult r = RunPlainInChild(body);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. On a wrong status
    // the captured text is shown and still returned for the caller's own comparison.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    return r.err;
  }
  static std::string Message(const std::string &text) { return "fatal error: " + text + "\n"; }
};

TEST_F(TypeInferTest, LeavesAndOperators) {
  int32_t x = Var("x", CZ());
  int32_t d = Var("d", T(kFp64));
  int32_t e = Var("e", T(kFp64));
  int32_t b = Var("b", T(kBool));
  struct Case {
    const char *name;
    ExprVal *term;
    const char *type;
  };
  // All terms are built when the table is initialised, and each is then freed by its own Infer
  // call, so the loop can go over the rows only once. The last row fixes that an operator code
  // such as 7 is not rejected but passes on its operand's type.
  const Case cases[] = {
      {"integer constant", C(7), "Z"},
      {"float constant", Float32(1.0f), "fp32"},
      {"string literal", ExprValNewStringLit("ab"), "String"},
      {"real literal", ExprValNewRealLit(RealLitNew("1.5")), "real"},
      {"time cost", ExprValNewTimeCost(), "Z"},
      {"field address", ExprValNewFieldAddr(At(x), 5), "Z"},
      {"null term", nullptr, "null"},
      {"sum of two fp64", Add(At(d), At(e)), "fp64"},
      {"integer shift", ExprValNewBinop(EXPR_BINOP_SHL, At(x), C(2)), "Z"},
      {"not of bool", Unop(EXPR_UNOP_NOT, At(b)), "bool"},
      {"not of Z", Unop(EXPR_UNOP_NOT, At(x)), "Z"},
      {"negated fp64", Unop(EXPR_UNOP_NEG, At(d)), "fp64"},
      {"complement of Z", Unop(EXPR_UNOP_BNOT, At(x)), "Z"},
      {"an operator beyond the known ones passes", Unop(7, At(b)), "bool"},
  };
  for (const Case &c : cases) {
    // Names the row in any failure, since the expectation is the same statement for every row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Infer(c.term), c.type);
  }
}

TEST_F(TypeInferTest, ElementAccessAndApplications) {
  int32_t s = Var("s", T(kString));
  int32_t i = Var("i", CZ());
  int32_t l = Var("l", CList(CList(CZ())));
  int32_t f = Var("f", CArrow(CZ(), T(kBool)));
  int32_t g = Var("g", CArrow(CZ(), CArrow(T(kFp64), T(kProp))));
  int32_t d = Var("d", T(kFp64));
  struct Case {
    const char *name;
    ExprVal *term;
    const char *type;
  };
  // Type names are written prefix: _Imply_Z_bool is the function type from Z to bool. For g, from
  // Z and fp64 to Prop, one argument leaves _Imply_fp64_Prop and the second leaves Prop. Without a
  // written type argument, nil keeps its own type variable and shows _List_A instead of _List_Z.
  const Case cases[] = {
      {"character of a String", Index(At(s), At(i)), "Ascii"},
      {"element of a list of lists", Index(At(l), At(i)), "_List_Z"},
      {"element of an element", Index(Index(At(l), C(0)), At(i)), "Z"},
      {"a function alone", At(f), "_Imply_Z_bool"},
      {"a function applied", Call(f, {At(i)}), "bool"},
      {"partial application", Call(g, {C(1)}), "_Imply_fp64_Prop"},
      {"full application", Call(g, {C(1), At(d)}), "Prop"},
      {"written type argument", Builtin("nil", {TZ()}, {}), "_List_Z"},
      {"type argument fixing an argument",
       Builtin("cons", {TZ()}, {C(1), Builtin("nil", {TZ()}, {})}), "_List_Z"},
      {"fewer type arguments than parameters leave a variable", Builtin("nil", {}, {}), "_List_A"},
      {"a list function over a written type", Builtin("Zlength", {TZ()}, {Index(At(l), C(0))}),
       "Z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Infer(c.term), c.type);
  }
}

TEST_F(TypeInferTest, ScopeTypesComeFirst) {
  // x is Z in the environment but declared bool in a group of the scope.
  int32_t x = Var("x", CZ());
  BinderGroup group;
  BinderGroupInit(&group);
  // The group reuses the id of x with another type, so the result tells which of the two
  // declarations was consulted.
  BinderGroupAddTerm(&group, x, "x", T(kBool));
  LexicalScope outer;
  LexicalScopeInitGroup(&outer, &group, nullptr);
  ClosedBinder q{}, r{};
  ClosedBinderInitTerm(&q, "q", T(kFp64));
  ClosedBinderInitTerm(&r, "r", CArrow(CZ(), T(kString)));
  // The frames are linked by pointers from inner to middle to outer, so the group, the binders and
  // the frames all have to stay alive while inner is in use.
  LexicalScope middle, inner;
  LexicalScopeInitTerm(&middle, &q, &outer);
  LexicalScopeInitTerm(&inner, &r, &middle);

  // The lookup by id passes the two single-binder frames and reaches the group in the outermost
  // one; without a scope, as in the next check, the type stored in env is what remains.
  EXPECT_EQ(Infer(At(x), &inner), "bool");
  EXPECT_EQ(Infer(At(x)), "Z");
  // Bound indexes count outwards from the innermost frame: 0 is r and 1 is q.
  EXPECT_EQ(Infer(Bound(1), &inner), "fp64");
  // r has type Z to String, so applying it to 3 gives String, and indexing that result in the next
  // check gives Ascii.
  EXPECT_EQ(Infer(Bound(0, {C(3)}), &inner), "String");
  EXPECT_EQ(Infer(Index(Bound(0, {C(3)}), C(0)), &inner), "Ascii");

  // The binders and the group are freed only after the last inference, because the frames refer to
  // them.
  ClosedBinderFree(&q);
  ClosedBinderFree(&r);
  BinderGroupFree(&group);
}

TEST_F(TypeInferTest, ClosedTermsAndTexts) {
  int32_t d = Var("d", T(kFp64));
  ExprPtr term(Add(At(d), At(d)));
  // Both entry points work without a scope and have to agree. Each returns a type that is released
  // separately below.
  Atype *top = ExprValInferTypeTop(term.get(), &env);
  Atype *get = ExprValGetType(term.get(), &env);
  EXPECT_TRUE(AtypeAlphaEqual(top, get));
  EXPECT_EQ(dump::Owned(AtypeText(get)), "fp64");
  AtypeRelease(top);
  AtypeRelease(get);
  // The printer writes NULL in capitals for a missing type; the lower-case null in other tests is
  // made by Infer itself and never passes through here.
  EXPECT_EQ(dump::Owned(AtypeText(nullptr)), "NULL");
  EXPECT_EQ(ExprValInferTypeTop(nullptr, &env), nullptr);
}

TEST_F(TypeInferTest, IllTypedTermsStopWithTheirText) {
  int32_t x = Var("x", CZ());
  int32_t b = Var("b", T(kBool));
  int32_t l = Var("l", CList(CList(CZ())));
  int32_t n = Var("n", CZ());
  int32_t f = Var("f", CArrow(CZ(), T(kBool)));
  int32_t d = Var("d", T(kFp64));
  // An extern symbol shows under its bare name, so the boolean index message reads [true] without
  // an id.
  int32_t t = Extern("true", T(kBool));
  const std::string X = Text("x", x), B = Text("b", b), L = Text("l", l), N = Text("n", n),
                    F = Text("f", f), D = Text("d", d);
  struct Case {
    const char *name;
    // Terms are made by a function so that building happens inside the child. The fatal exit comes
    // before anything could free the term, and the parent never owns one.
    std::function<ExprVal *()> term;
    std::string message;
  };
  // A binary message lists both operand types in operand order, such as "Z fp32", and a missing
  // operand shows as NULL in the expression and in the types. An argument message gives the
  // function type left at the point of failure, not the type of the head symbol.
  const std::vector<Case> cases = {
      {"integer plus float", [&] { return Add(At(x), Float32(1.0f)); },
       "unexpected binary operation type.\nthe expression is (" + X +
           " + 1.0f)\nthe type is Z fp32"},
      {"sum of two bools", [&] { return Add(At(b), At(b)); },
       "unexpected binary operation type.\nthe expression is (" + B + " + " + B +
           ")\nthe type is bool bool"},
      {"sum with a missing operand", [&] { return Add(At(x), nullptr); },
       "unexpected binary operation type.\nthe expression is (" + X +
           " + NULL)\nthe type is Z NULL"},
      {"negated bool", [&] { return Unop(EXPR_UNOP_NEG, At(b)); },
       "unexpected unary operation type.\nthe expression is (- " + B + ")\nthe type is bool"},
      {"not of a String", [&] { return Unop(EXPR_UNOP_NOT, ExprValNewStringLit("s")); },
       "unexpected unary operation type.\nthe expression is (! \"s\")\nthe type is String"},
      {"boolean index", [&] { return Index(At(l), At(t)); },
       "unexpected array index type.\nthe expression is (" + L + "[true])\nthe type is bool"},
      {"indexing an integer", [&] { return Index(At(n), C(0)); },
       "unexpected array type.\nthe expression is (" + N + "[0])\nthe type is Z"},
      {"argument of the wrong type", [&] { return Call(f, {At(d)}); },
       "unexpected function argument type.\nthe function expression is " + F + "(" + D +
           ")\nthe function type is _Imply_Z_bool\nthe type of type is 1\nthe atype_equal "
           "result : 0\nthe argument expression is " +
           D + "\nthe argument type is fp64\nthe argument type should be Z"},
      {"one argument too many",
       [&] {
         // The first argument uses up the only arrow of f, leaving bool. The second then has no
         // parameter type to meet, so the message names bool as the function type and NULL as the
         // expected type.
         return Call(f, {C(1), C(2)});
       },
       "unexpected function argument type.\nthe function expression is " + F +
           "(1, 2)\nthe function type is bool\nthe type of type is 0\nthe atype_equal result "
           ": 0\nthe argument expression is 2\nthe argument type is Z\nthe argument type "
           "should be NULL"},
      {"missing argument", [&] { return Call(f, {nullptr}); },
       "unexpected function argument type.\nthe expression is " + F + "(NULL)\nthe type is NULL"},
      {"unfixed type variable where Z is expected",
       [&] { return Builtin("Zlength", {TZ()}, {Builtin("nil", {}, {})}); },
       "unexpected function argument type.\nthe function expression is Zlength(nil)\nthe "
       "function type is _Imply__List_Z_Z\nthe type of type is 1\nthe atype_equal result : "
       "0\nthe argument expression is nil\nthe argument type is _List_A\nthe argument type "
       "should be _List_Z"},
      {"too many type arguments",
       [&] {
         // nil has a single type parameter, so the second type argument is one too many. This
         // message writes nil() even with no arguments, whereas nil as an argument of Zlength
         // prints without parentheses.
         return Builtin("nil", {TZ(), TZ()}, {});
       },
       "too many type arguments in function expression.\nthe function expression is nil()"},
      {"type arguments of a scope-free monomorphic symbol",
       [&] { return ExprValNewApp(x, Types({TZ()}), List({})); },
       "too many type arguments in function expression.\nthe function expression is " + X + "()"},
      {"unknown head", [&] { return Call(999999, {}); },
       "unknown free function in expression type inference"},
      {"bound reference without scope", [&] { return Bound(0); },
       "unbound term index in lexical scope"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own child, so one fatal exit does not keep the later rows from running.
    EXPECT_EQ(Fatal([&] { ExprValInferType(c.term(), &env, nullptr); }), Message(c.message));
  }
}

// Messages show terms as the basic assertion format prints them without
// prepared names.
TEST_F(TypeInferTest, MessagesShowTheBasicTermText) {
  int32_t x = Var("x", CZ());
  int32_t n = Var("n", CZ());
  // With pre_state set, the variable prints as n@pre and loses its id suffix.
  EnvFindLogicVarById(n, &env)->pre_state = 1;
  // This name does not show in the message; the variable appears as v followed by its id.
  int32_t odd = Var("a.b", CZ());
  int32_t k = Extern("K", CZ());
  int32_t s = Var("s", T(kString));
  // In env this variable is an fp64 called w, while the scope below declares it as a Z called
  // width. Both the name and the type must come from the scope; with fp64 the sum would stop at
  // this operand instead of at the last one.
  int32_t declared = Var("w", T(kFp64));
  BinderGroup group;
  BinderGroupInit(&group);
  BinderGroupAddTerm(&group, declared, "width", CZ());
  LexicalScope scope;
  LexicalScopeInitGroup(&scope, &group, nullptr);
  // Folds to the left, so the text nests its parentheses on the left side. Every operand before
  // the last has type Z, which keeps the partial sums valid until the Ascii element is added.
  auto sum = [&] {
    ExprVal *e = ExprValNewFieldAddr(At(x), 4242);
    for (ExprVal *t : {ExprValNewTimeCost(), At(n), At(k), At(odd), At(declared),
                       Index(At(s), C(0)) /* Ascii: the sum stops here */}) {
      e = Add(e, t);
    }
    return e;
  };
  // The inner sums succeed first, so the message shows the whole expression, with Z for everything
  // summed so far and Ascii for the last operand.
  EXPECT_EQ(Fatal([&] { ExprValInferType(sum(), &env, &scope); }),
            Message("unexpected binary operation type.\nthe expression is ((((((&(" + Text("x", x) +
                    "->_field_4242) + __time_cost) + n@pre) + K) + " + Text("v", odd) +
                    ") + width) + (" + Text("s", s) + "[0]))\nthe type is Z Ascii"));
  // Ids that name no logic variable cannot be printed.
  EXPECT_EQ(Fatal([&] {
              // The surplus type argument is found before the argument 999999 is inferred. Writing
              // the expression for that message then fails on the unknown id, so the printing
              // error is what comes out.
              ExprValInferType(Builtin("nil", {TZ(), TZ()}, {Call(999999, {})}), &env, nullptr);
            }),
            "fatal error: Printing logic var failed.\n\nident 999999 : not find in env.\n");
  BinderGroupFree(&group);
}

TEST_F(TypeInferTest, BoundReferenceBeyondTheScope) {
  ClosedBinder q{};
  ClosedBinderInitTerm(&q, "q", CZ());
  LexicalScope frame;
  LexicalScopeInitTerm(&frame, &q, nullptr);
  EXPECT_EQ(Infer(Bound(0), &frame), "Z");
  // The frame has one binder and no parent, so index 0 is the last valid one and 1 already runs
  // off the end.
  EXPECT_EQ(Fatal([&] { ExprValInferType(Bound(1), &env, &frame); }),
            Message("unbound term index in lexical scope"));
  // The term text names bound references after the scope's binders.
  EXPECT_EQ(Fatal([&] { ExprValInferType(Add(Bound(0), Float32(2.5f)), &env, &frame); }),
            Message("unexpected binary operation type.\nthe expression is (q + 2.5f)\nthe type "
                    "is Z fp32"));
  ClosedBinderFree(&q);
}

// ---- Propositions -----------------------------------------------------------

class PropTypeCheckTest : public TypeInferTest {
 protected:
  // forall (or exists) name : type, body, where body uses the variable id.
  static Prop *Quant(int32_t op, int32_t id, const char *name, CoreType *type, Prop *body) {
    // The body is written with At(id). Inside it the type given here counts, even where env holds
    // another type for that id, which SeesAs relies on.
    return PropNewQuant(op, id, name, type, body);
  }
  static Prop *Lt(ExprVal *a, ExprVal *b) { return PropNewCompare(PROP_LT, a, b); }
  static Prop *PredOf(int32_t id, std::initializer_list<ExprVal *> args) {
    return PropNewPred(id, PolyTypeListNew(), List(args));
  }
  // Runs the proposition through both entry points in this process. There is nothing to expect: a
  // rejected proposition would end the whole test program.
  void Check(Prop *prop) {
    PropPtr owned(prop);
    PropTypeCheck(prop, &env, nullptr);
    Assertion *a = AssertionNew();
    // The assertion gets a deep copy, since prop stays with its own owner and both are freed
    // separately.
    AssertionAddProp(a, PropDeepCopy(prop));
    AssertionTypeCheck(a, &env);
    AssertionFree(a);
  }
};

TEST_F(PropTypeCheckTest, WellTypedPropositionsPass) {
  int32_t x = Var("x", CZ());
  int32_t z = Var("z", CZ());
  int32_t y = Var("y", T(kFp64));
  int32_t p = Var("P", CArrow(CZ(), T(kProp)));
  int32_t f = Var("f", CArrow(CZ(), T(kBool)));
  struct Case {
    const char *name;
    Prop *prop;
  };
  // The first two rows pass although their types do not fit, Z against fp64 and a bool function
  // used as a predicate, because no quantifier encloses them. Under a quantifier only comparisons
  // and predicates are held to their types: the null test of the fp64 variable y passes there.
  const Case cases[] = {
      {"comparison of different types outside a quantifier", Lt(At(x), At(y))},
      {"predicate of a wrong type outside a quantifier", PredOf(f, {At(x)})},
      {"quantified comparison", Quant(PROP_FORALL, x, "x", CZ(), Lt(At(x), C(3)))},
      {"quantified Prop predicate", Quant(PROP_EXISTS, x, "x", CZ(), PredOf(p, {At(x)}))},
      {"nested binders",
       Quant(PROP_FORALL, x, "x", CZ(),
             Quant(PROP_EXISTS, z, "z", CZ(), PropNewCompare(PROP_EQ, At(z), At(x))))},
      {"connectives under a quantifier",
       Quant(PROP_FORALL, x, "x", CZ(),
             PropNewBinop(PROP_IMPLY, PropNewUnop(PROP_NOT, Lt(At(x), C(0))),
                          PropNewPtrTest(PROP_NOT_NULL, At(y))))},
      {"null", nullptr},
      {"true", PropNewTrue()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Check(c.prop);
  }
}

TEST_F(PropTypeCheckTest, QuantifiedMismatchesStop) {
  int32_t x = Var("x", CZ());
  int32_t z = Var("z", CZ());
  int32_t y = Var("y", T(kFp64));
  int32_t f = Var("f", CArrow(CZ(), T(kBool)));
  int32_t p = Var("P", CArrow(CZ(), T(kProp)));
  struct Case {
    const char *name;
    std::function<Prop *()> prop;
    const char *message;
  };
  // The message names the types in operand order, so y < x reads "fp64 and Z" while x < y reads "Z
  // and fp64". A predicate must have Prop as its type after all given arguments are applied; P
  // with none is still _Imply_Z_Prop.
  const std::vector<Case> cases = {
      {"forall x : Z, x < y with y : fp64",
       [&] { return Quant(PROP_FORALL, x, "x", CZ(), Lt(At(x), At(y))); },
       "quantified comparison has incompatible types Z and fp64"},
      {"the outer binder seen from an inner one",
       [&] {
         // The comparison sits two quantifiers deep and uses both binders, so the check has to
         // keep the outer y in view while it is inside the inner z.
         return Quant(PROP_FORALL, y, "y", T(kFp64),
                      Quant(PROP_EXISTS, z, "z", CZ(), PropNewCompare(PROP_EQ, At(z), At(y))));
       },
       "quantified comparison has incompatible types Z and fp64"},
      {"under a connective",
       [&] {
         // The check has to pass through the right side of the conjunction, the quantifier and the
         // negation before it meets the comparison.
         return PropNewBinop(
             PROP_AND, PropNewTrue(),
             Quant(PROP_FORALL, x, "x", CZ(), PropNewUnop(PROP_NOT, Lt(At(y), At(x)))));
       },
       "quantified comparison has incompatible types fp64 and Z"},
      {"quantified predicate that is not Prop",
       [&] { return Quant(PROP_FORALL, x, "x", CZ(), PredOf(f, {At(x)})); },
       "quantified predicate has type bool instead of Prop"},
      {"quantified predicate partly applied",
       [&] { return Quant(PROP_FORALL, x, "x", CZ(), PredOf(p, {})); },
       "quantified predicate has type _Imply_Z_Prop instead of Prop"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fatal([&] { PropTypeCheck(c.prop(), &env, nullptr); }), Message(c.message));
    // The same proposition is built anew in a second child and checked as part of an assertion,
    // beside a true one; the message must not differ between the two ways in.
    EXPECT_EQ(Fatal([&] {
                Assertion *a = AssertionNew();
                AssertionAddProp(a, PropNewTrue());
                AssertionAddProp(a, c.prop());
                AssertionTypeCheck(a, &env);
              }),
              Message(c.message));
  }
  // A predicate applied to a wrong argument under a quantifier.
  EXPECT_EQ(
      Fatal([&] {
        // The argument fails in the inference of the application, before its result could be
        // compared with Prop. The bound y prints without an id, unlike P, which is free.
        PropTypeCheck(Quant(PROP_FORALL, y, "y", T(kFp64), PredOf(p, {At(y)})), &env, nullptr);
      }),
      Message("unexpected function argument type.\nthe function expression is " + Text("P", p) +
              "(y)\nthe function type is _Imply_Z_Prop\nthe type of type is 1\nthe "
              "atype_equal result : 0\nthe argument expression is y\nthe argument type is "
              "fp64\nthe argument type should be Z"));
}

// Held specifications are closed: their branches refer to the With,
// parameter and return-value binders and to their own given variables and
// existentials by index, and those are the types a quantified comparison sees.
class ClosedBranchTest : public PropTypeCheckTest {
 protected:
  CType *result = nullptr;
  int32_t x = 0, g = 0;
  void SetUp() override {
    // The base set-up comes first, since Var needs the environment; TearDown goes the other way
    // round.
    PropTypeCheckTest::SetUp();
    result = CTypeBasic(CTYPE_INT);
    // This is the fixture's own reference, which TearDown gives back, so the type stays alive
    // across the specifications that point to it.
    result->references++;
    x = Var("x", CZ());
    g = Var("g", CZ());
  }
  void TearDown() override {
    CTypeRelease(result);
    PropTypeCheckTest::TearDown();
  }
  static void AddBinder(ClosedBinderList *list, const char *name, CoreType *type) {
    ClosedBinder b{};
    ClosedBinderInitTerm(&b, name, type);
    ClosedBinderListAppend(list, b);
  }
  // forall x : type, x == #index
  Prop *SeesAs(CoreType *type, uint64_t index) {
    // The index is counted from inside the quantifier, where 0 is x itself, so 1 is the nearest
    // enclosing binder. The check passes exactly when type is the type of the binder that index
    // reaches.
    return Quant(PROP_FORALL, x, "x", type, PropNewCompare(PROP_EQ, At(x), Bound(index)));
  }
  static Assertion *Branch(Prop *prop) {
    Assertion *a = AssertionNew();
    // A null proposition gives an empty branch, for the side of a specification that a case does
    // not test.
    if (prop != nullptr) AssertionAddProp(a, prop);
    return a;
  }
  // With w : bool, parameter a : fp64, return value r : String; the branch
  // itself binds nothing. An assertion that holds it for the address x.
  Assertion *Holding(Prop *require, Prop *ensure) {
    FuncSpec *s = static_cast<FuncSpec *>(xmalloc(sizeof(FuncSpec)));
    // Fields not set below start as zero or null; the binder lists still need their own
    // initialisation before anything is appended.
    memset(static_cast<void *>(s), 0, sizeof(FuncSpec));
    ClosedBinderListInit(&s->type_binders);
    ClosedBinderListInit(&s->with_binders);
    ClosedBinderListInit(&s->param_binders);
    AddBinder(&s->with_binders, "w", T(kBool));
    // Must equal the number of binders put in with_binders, which is one here.
    s->with_count = 1;
    AddBinder(&s->param_binders, "a", T(kFp64));
    ClosedBinder r{};
    ClosedBinderInitTerm(&r, "r", T(kString));
    // The return value is in scope for ensure only. Inside SeesAs, require therefore has a at 1
    // and w at 2, while ensure has r at 1, a at 2 and w at 3.
    SpecReturnInitValue(&s->post.ret, r);
    s->require = AssertionListPrepend(Branch(require), nullptr);
    s->post.ensure = AssertionListPrepend(Branch(ensure), nullptr);
    s->name = xstrdup("default");
    func_info info{};
    info.id = 77;
    info.name = const_cast<char *>("h");
    info.result = result;
    info.specs = s;
    Assertion *a = AssertionNew();
    FPSpecListAppend(CreateFPSpec(At(x), &info), a->fp_spec_list);
    // The specification is freed while the returned assertion lives on, so the entry made by
    // CreateFPSpec must not depend on s any more.
    FuncSpecListFree(s);
    return a;
  }
  // A branch with the given variable g : Z and the closed existential e : fp64.
  Assertion *WithOwnBinders(Prop *prop) {
    Assertion *a = Branch(prop);
    // The given variable is declared by id and the existential as a closed binder, yet both are
    // reached by index: outside a quantifier e is 0 and g is 1, and inside SeesAs they are 1 and
    // 2.
    BinderGroupAddTerm(&a->given_vars, g, "g", CZ());
    AddBinder(&a->closed_exists, "e", T(kFp64));
    return a;
  }
};

TEST_F(ClosedBranchTest, QuantifiersSeeTheEnclosingBinders) {
  struct Case {
    const char *name;
    // Built on demand, so that rows expected to fail create their assertion in the child and the
    // others in this process.
    std::function<Assertion *()> build;
    const char *message;  // null when the check passes
  };
  // The failing rows show that the binder's type was really looked up: index 1 taken for Z gives
  // fp64 in require and String in ensure. In the last row, index 3 passes x, a and w and finds
  // nothing.
  const std::vector<Case> cases = {
      {"require, the parameter", [&] { return Holding(SeesAs(T(kFp64), 1), nullptr); }, nullptr},
      {"require, the With binder", [&] { return Holding(SeesAs(T(kBool), 2), nullptr); }, nullptr},
      {"require, the parameter taken for Z", [&] { return Holding(SeesAs(CZ(), 1), nullptr); },
       "quantified comparison has incompatible types Z and fp64"},
      {"require, a comparison with a free variable",
       [&] {
         // This variable is added when the row is built, which happens in the child, so env in the
         // parent stays unchanged.
         int32_t y = Var("y", T(kFp64));
         return Holding(Quant(PROP_FORALL, x, "x", CZ(), Lt(At(x), At(y))), nullptr);
       },
       "quantified comparison has incompatible types Z and fp64"},
      {"ensure, the return value innermost",
       [&] { return Holding(nullptr, SeesAs(T(kString), 1)); }, nullptr},
      {"ensure, the parameter beyond it", [&] { return Holding(nullptr, SeesAs(T(kFp64), 2)); },
       nullptr},
      {"ensure, the return value taken for Z", [&] { return Holding(nullptr, SeesAs(CZ(), 1)); },
       "quantified comparison has incompatible types Z and String"},
      {"own existential innermost", [&] { return WithOwnBinders(SeesAs(T(kFp64), 1)); }, nullptr},
      {"own given variable next", [&] { return WithOwnBinders(SeesAs(CZ(), 2)); }, nullptr},
      {"own existential taken for Z", [&] { return WithOwnBinders(SeesAs(CZ(), 1)); },
       "quantified comparison has incompatible types Z and fp64"},
      {"comparisons outside quantifiers stay unchecked",
       [&] { return WithOwnBinders(PropNewCompare(PROP_EQ, Bound(0), Bound(1))); }, nullptr},
      {"beyond every binder", [&] { return Holding(SeesAs(CZ(), 3), nullptr); },
       "unbound term index in lexical scope"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message == nullptr) {
      // A passing row runs here and frees its assertion through the owner; a failing one needs a
      // child, as the check does not return.
      AssertionPtr a(c.build());
      AssertionTypeCheck(a.get(), &env);
    } else {
      EXPECT_EQ(Fatal([&] { AssertionTypeCheck(c.build(), &env); }), Message(c.message));
    }
  }
  // A null assertion is accepted and checks nothing.
  AssertionTypeCheck(nullptr, &env);
}

}  // namespace
