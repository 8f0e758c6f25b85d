// Annotated C snippets parse into the annotation trees and items.
#include <gtest/gtest.h>

#include <string>

#include "compiler/logic_type.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "tests/frontend/parser_support.h"

namespace {

using parser_test::Names;
using parser_test::ParseOk;
using parser_test::Recorder;

// Gives "-" for an absent type name, so S can show a store without a type, and "?" for specifiers
// the tests do not tell apart.
std::string TypeNameText(const ParsedTypeName *t) {
  if (t == nullptr) return "-";
  if (t->spec != nullptr && t->spec->kind == PTS_TYPEDEF_NAME) return t->spec->named.name;
  if (t->spec != nullptr && t->spec->kind == PTS_BASIC)
    return "basic" + std::to_string(t->spec->basic.code);
  return "?";
}

// A compact S-expression of an assertion tree, enough to see its shape.
std::string S(const ParsedAssertion *a) {
  if (a == nullptr) return "null";
  // Operators print as their raw enum numbers behind a letter for the node family: b for binary, c
  // for connective, u for unary. A change in the order of those enums therefore changes the
  // expected strings.
  switch (a->kind) {
    case PA_VAR:
      return a->name;
    case PA_INT_LIT:
      return std::to_string(a->int_value);
    case PA_REAL_LIT:
      return std::string("real:") + a->real_value->text;
    case PA_EMP:
      return "emp";
    case PA_RETURN:
      return "__return";
    case PA_BINOP:
      return "(b" + std::to_string(a->op) + " " + S(a->left) + " " + S(a->right) + ")";
    case PA_CONNECTIVE:
      return "(c" + std::to_string(a->op) + " " + S(a->left) + " " + S(a->right) + ")";
    case PA_UNOP:
      return "(u" + std::to_string(a->op) + " " + S(a->operand) + ")";
    case PA_APPLY:
      return "(app " + S(a->function) + " " + S(a->argument) + ")";
    case PA_QUANT:
      // The `[]` mark keeps a bracketed binder list apart from a plain one. The type of a bound
      // variable is not printed, so these strings cannot show whether it was kept.
      return std::string("(") + (a->quantifier == PQ_EXISTS ? "exists" : "forall") +
             (a->bracketed ? "[] " : " ") + a->name + " " + S(a->body) + ")";
    case PA_STORE:
      return "(store " + TypeNameText(a->type_name) + " " + S(a->pointer) + " " + S(a->value) + ")";
    case PA_DEREF:
      return "(deref " + S(a->operand) + ")";
    case PA_DOT:
      return "(dot " + S(a->operand) + " " + a->field_name + ")";
    case PA_ARROW:
      return "(arrow " + S(a->operand) + " " + a->field_name + ")";
    case PA_INDEX:
      return "(index " + S(a->operand) + " " + S(a->index) + ")";
    case PA_SHADOW:
      return "(# " + S(a->operand) + ")";
    case PA_SIZEOF:
      return "(sizeof " + TypeNameText(a->type_name) + ")";
    case PA_CAST:
      return "(cast " + TypeNameText(a->type_name) + " " + S(a->operand) + ")";
    default:
      // A kind without a shape of its own prints its number, so an unexpected node shows up in the
      // failure message.
      return "kind" + std::to_string(a->kind);
  }
}

// The assertion of a one-item `/*@ ... */` block.
std::string AssertionOf(const char *text) {
  Recorder rec;
  ParseOk(std::string("/*@ ") + text + " */", &rec);
  // The size is tested first, so At(0) is read only when there is an item. The text returned here
  // equals none of the expected shapes, so a wrong parse fails as an ordinary mismatch.
  if (rec.items.size() != 1 || rec.At(0)->kind != PP_ASSERT) return "not one assertion";
  return S(rec.At(0)->assert_stmt.items->assertion);
}

// `text` goes between the annotation marks, and `want` is the exact string S must give.
struct TermCase {
  const char *name;
  const char *text;
  const char *want;
};

// Nesting shows how operators group: `P * Q * R` groups to the left, `a => b => c` to the right,
// and a quantifier takes all that follows, so `P * exists x, Q * R` puts both `Q` and `R` under
// `x`. Calls are curried one argument at a time, and `g()` is just `g`. A sign on a real literal
// is folded into it, so `-(-1.5)` is 1.5, while `-x` stays a unary node. The suffixes `f` and `L`
// wrap the literal in an application of `fp32` or `fp128`.
const TermCase kTermCases[] = {
    {"Comparison", "x > 0", "(b6 x 0)"},
    {"SeparatingConjunctionLeft", "P * Q * R", "(b2 (b2 P Q) R)"},
    {"CurriedApplication", "f(a, b) == g()", "(b9 (app (app f a) b) g)"},
    {"NegativeRealLiteral", "-1.5 == x", "(b9 real:-1.5 x)"},
    {"DoubleNegationFolds", "-(-1.5) == x", "(b9 real:1.5 x)"},
    {"NegatedName", "-x == y", "(b9 (u0 x) y)"},
    {"PlusOnRealIsTheLiteral", "+2.5 == x", "(b9 real:2.5 x)"},
    {"FloatLiteral", "1.5f == x", "(b9 (app fp32 real:1.5) x)"},
    {"LongDoubleLiteral", "1.5L == x", "(b9 (app fp128 real:1.5) x)"},
    {"BracketedExistsList", "exists [x y : Z], emp", "(exists[] x (exists[] y emp))"},
    {"ExistsChain", "exists x y, x == y", "(exists x (exists y (b9 x y)))"},
    {"NewGroupMayRebind", "exists x, exists x, emp", "(exists x (exists x emp))"},
    {"TailQuantifier", "P * exists x, Q * R", "(b2 P (exists x (b2 Q R)))"},
    {"ImplicationRightAssociative", "a => b => c", "(c0 a (c0 b c))"},
    {"StoreWithUndeclaredType", "store(p, T, v)", "(store T p v)"},
    {"StoreWithoutType", "data_at(p, v)", "(store - p v)"},
    {"Members", "p->f.g[i] == #q", "(b9 (index (dot (arrow p f) g) i) (# q))"},
    {"SizeofAndCast", "sizeof(int) == (int) x", "(b9 (sizeof basic6) (cast basic6 x))"},
    {"Return", "__return == 0 && emp", "(b11 (b9 __return 0) emp)"},
};

TEST(GrammarAnnotationTerms, Shapes) {
  for (const TermCase &c : kTermCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AssertionOf(c.text), c.want);
  }
}

TEST(GrammarAnnotationTerms, DotLocationIsAfterTheDot) {
  Recorder rec;
  ParseOk("/*@ s.f == 1 */", &rec);
  const ParsedAssertion *eq = rec.At(0)->assert_stmt.items->assertion;
  const ParsedAssertion *dot = eq->left;
  ASSERT_EQ(dot->kind, PA_DOT);
  ASSERT_NE(dot->loc, nullptr);
  EXPECT_EQ(dot->loc->column, 6);  // the '.' is at column 5
  EXPECT_EQ(eq->right->loc->column, 11);
}

// The six blocks differ in what surrounds the assertion: nothing, the `Assert` keyword, case
// names, selectors, a mark, and the `//@` form.
TEST(GrammarAnnotationItems, AssertionBlocks) {
  Recorder rec;
  ParseOk(
      "/*@ x > 0 */\n"
      "/*@ Assert x > 0 by s1 s2 */\n"
      "/*@ a: emp; b: x == 1 */\n"
      "/*@ P $ (s1) b1 */\n"
      "/*@ P @mark m */\n"
      "//@ x > 0\n",
      &rec);
  ASSERT_EQ(rec.items.size(), 6u);
  const ParsedAssertItem *plain = rec.At(0)->assert_stmt.items;
  EXPECT_EQ(plain->case_names, nullptr);
  // `plain` is 1 when the assertion is written without the `Assert` keyword and 0 with it, as the
  // next block shows.
  EXPECT_EQ(plain->plain, 1);
  EXPECT_EQ(plain->by_names, nullptr);
  EXPECT_EQ(plain->next, nullptr);

  const ParsedAssertItem *asserted = rec.At(1)->assert_stmt.items;
  EXPECT_EQ(asserted->plain, 0);
  EXPECT_EQ(Names(asserted->by_names), "s1 s2");

  // A semicolon separates cases, and each case becomes a list item with names of its own.
  const ParsedAssertItem *cases = rec.At(2)->assert_stmt.items;
  EXPECT_EQ(Names(cases->case_names), "a");
  ASSERT_NE(cases->next, nullptr);
  EXPECT_EQ(Names(cases->next->case_names), "b");

  const PartialProgram *suffixed = rec.At(3);
  // After `$`, the parenthesised names are spec selectors and the bare ones branch selectors. For
  // an assertion block the former end up on the assertion item, not on the program item, and the
  // latter on the statement.
  EXPECT_EQ(suffixed->spec_selectors, nullptr);
  EXPECT_EQ(Names(suffixed->assert_stmt.items->spec_selectors), "s1");
  EXPECT_EQ(Names(suffixed->assert_stmt.branch_selectors), "b1");

  EXPECT_STREQ(rec.At(4)->assert_stmt.mark, "m");
  EXPECT_EQ(rec.At(5)->kind, PP_ASSERT);
  EXPECT_EQ(rec.At(5)->end->line, 7);  // the end-of-line token
}

// The suffix after the last case applies to the whole invariant, so its selectors are handed to
// the cases: `c1` must show up on both `a` and `b`. The `(t)` written before `b` belongs to that
// case alone.
TEST(GrammarAnnotationItems, InvariantsSpreadTheirSuffix) {
  Recorder rec;
  ParseOk(
      "/*@ Inv a: x > 0; $ (t) b: emp with a ==> b $ c1 */\n"
      "/*@ Inv x >= 0 $ (s) c2 */",
      &rec);
  ASSERT_EQ(rec.items.size(), 2u);
  const PartialProgram *inv = rec.At(0);
  ASSERT_EQ(inv->kind, PP_INV);
  const ParsedAssertItem *a = inv->inv.items;
  EXPECT_EQ(a->spec_selectors, nullptr);
  EXPECT_EQ(Names(a->branch_selectors), "c1");
  ASSERT_NE(a->next, nullptr);
  EXPECT_EQ(Names(a->next->spec_selectors), "t");
  EXPECT_EQ(Names(a->next->branch_selectors), "c1");
  // Spec selectors are kept on the cases, so the program item itself has none.
  EXPECT_EQ(inv->spec_selectors, nullptr);
  // With a single unnamed case, both halves of the suffix `$ (s) c2` land on that case.
  EXPECT_EQ(Names(rec.At(1)->inv.items->spec_selectors), "s");
  EXPECT_EQ(Names(rec.At(1)->inv.items->branch_selectors), "c2");
  // The `with` part gives case transitions: a list of source names and one target name.
  ASSERT_NE(inv->inv.transitions, nullptr);
  EXPECT_EQ(Names(inv->inv.transitions->sources), "a");
  EXPECT_STREQ(inv->inv.transitions->target, "b");
  EXPECT_EQ(rec.At(1)->inv.items->case_names, nullptr);
}

// Each side has its own `by` names and its own branch selectors. The spec selector `(sp)`, written
// after the target, is stored on the program item, unlike in an assertion block.
TEST(GrammarAnnotationItems, WhichImplies) {
  Recorder rec;
  ParseOk("/*@ P by s1 $ b0 which implies Q by s2 $ (sp) b2 */", &rec);
  ASSERT_EQ(rec.items.size(), 1u);
  const PartialProgram *w = rec.At(0);
  ASSERT_EQ(w->kind, PP_WHICH_IMPLIES);
  EXPECT_EQ(S(w->which_implies.source), "P");
  EXPECT_EQ(Names(w->which_implies.source_by), "s1");
  EXPECT_EQ(S(w->which_implies.target), "Q");
  EXPECT_EQ(Names(w->which_implies.target_by), "s2");
  EXPECT_EQ(Names(w->which_implies.selectors_before), "b0");
  EXPECT_EQ(Names(w->which_implies.selectors_after), "b2");
  EXPECT_EQ(Names(w->spec_selectors), "sp");
}

// Covers the commands that work on named branches, one per block, so the item index equals the
// line of the input minus one.
TEST(GrammarAnnotationItems, BranchCommands) {
  Recorder rec;
  ParseOk(
      "/*@ Branch name a: x > 0; b */\n"
      "/*@ Branch clear a b $ (s) c */\n"
      "/*@ Branch join a b into c with Assert P by s1 $ d */\n"
      "/*@ Destruct with a: P; b c: Q */\n"
      "/*@ Destruct $ (s) x with a: P */\n"
      "/*@ a b ==> c  d ==> e */\n",
      &rec);
  ASSERT_EQ(rec.items.size(), 6u);
  const ParsedBranchCase *names = rec.At(0)->branch_cases;
  EXPECT_EQ(Names(names->names), "a");
  EXPECT_EQ(S(names->assertion), "(b6 x 0)");
  ASSERT_NE(names->next, nullptr);
  // A case may be named without a condition, as `b` is here; its assertion is then null.
  EXPECT_EQ(names->next->assertion, nullptr);

  EXPECT_EQ(Names(rec.At(1)->names), "a b");
  EXPECT_EQ(Names(rec.At(1)->spec_selectors), "s");
  EXPECT_EQ(Names(rec.At(1)->branch_selectors), "c");

  const PartialProgram *join = rec.At(2);
  EXPECT_EQ(Names(join->branch_join.names), "a b");
  EXPECT_STREQ(join->branch_join.target, "c");
  // The assertion after `with` carries the `Assert` keyword, so the join is not plain.
  EXPECT_EQ(join->branch_join.plain, 0);
  EXPECT_EQ(Names(join->branch_join.by_names), "s1");
  EXPECT_EQ(Names(join->branch_selectors), "d");

  // No name stands between `Destruct` and `with`, and the parser fills in the name `all`. In the
  // next block the name comes after the selector suffix and replaces that default.
  EXPECT_EQ(Names(rec.At(3)->destruct.names), "all");
  ASSERT_NE(rec.At(3)->destruct.cases->next, nullptr);
  EXPECT_EQ(Names(rec.At(3)->destruct.cases->next->names), "b c");
  EXPECT_EQ(Names(rec.At(4)->destruct.names), "x");
  EXPECT_EQ(Names(rec.At(4)->spec_selectors), "s");

  // Nothing separates the two transitions. A target is one name, so after `c` the name `d` already
  // begins the sources of the next transition.
  const ParsedCaseTransition *t = rec.At(5)->transitions;
  EXPECT_EQ(Names(t->sources), "a b");
  EXPECT_STREQ(t->target, "c");
  ASSERT_NE(t->next, nullptr);
  EXPECT_STREQ(t->next->target, "e");
}

// Mixes items that stand alone with annotations placed inside a statement, before its semicolon.
TEST(GrammarAnnotationItems, StrategyGivenAndSmallItems) {
  Recorder rec;
  ParseOk(
      "/*@ do s $ (spec1) b1 b2 */\n"
      "/*@ Given x y from z */\n"
      "/* Proof lemma1 */\n"
      "void f() { while (1) { continue /*@ a ==> b */ ; } return /*@ by s */ ; }\n",
      &rec);
  ASSERT_GE(rec.items.size(), 3u);
  const PartialProgram *strategy = rec.At(0);
  ASSERT_EQ(strategy->kind, PP_DO_STRATEGY);
  EXPECT_STREQ(strategy->do_strategy.name, "s");
  EXPECT_EQ(Names(strategy->spec_selectors), "spec1");
  EXPECT_EQ(Names(strategy->do_strategy.branch_selectors), "b1 b2");

  // Each name gets its own entry, and `from` belongs to the name right before it, so `y` has the
  // source `z` and `x` has none.
  const ParsedGiven *given = rec.At(1)->given.list;
  EXPECT_STREQ(given->name, "x");
  EXPECT_EQ(given->source, nullptr);
  ASSERT_NE(given->next, nullptr);
  EXPECT_STREQ(given->next->source, "z");

  // A proof line is recognised in an ordinary comment without the `@`, and its text is kept
  // without the word `Proof`.
  EXPECT_EQ(rec.At(2)->kind, PP_PROOF_LINE);
  EXPECT_STREQ(rec.At(2)->text, "lemma1");

  // Items 3 to 5 come from the function head and the loop head with their braces, and item 7 is
  // the brace that closes the loop. Splitting or merging any of these would shift the indexes 6
  // and 8.
  const PartialProgram *cont = rec.At(6);
  ASSERT_EQ(cont->kind, PP_CONTINUE);
  ASSERT_NE(cont->transitions, nullptr);
  EXPECT_STREQ(cont->transitions->target, "b");
  const PartialProgram *ret = rec.At(8);
  ASSERT_EQ(ret->kind, PP_RETURN);
  // The return has no value, so the expression is null although the annotation still supplies `by`
  // names.
  EXPECT_EQ(ret->ret.expr, nullptr);
  EXPECT_EQ(Names(ret->ret.by_names), "s");
}

// Several annotation blocks between a function's head and its semicolon belong to the one
// declaration item, as a list in source order.
TEST(GrammarAnnotationSpecs, ContractsNamedAndDerived) {
  Recorder rec;
  ParseOk(
      "int f(int *p, int n)\n"
      "/*@ With {A} (l : list A) y Require store(p, n) Ensure __return == n */\n"
      "/*@ low <= high Require emp Ensure emp */\n"
      "/*@ high */\n"
      "/*@ Declare (a : (int)[n]) Require emp Ensure emp */;\n",
      &rec);
  ASSERT_EQ(rec.items.size(), 1u);
  const PartialProgram *decl = rec.At(0);
  ASSERT_EQ(decl->kind, PP_FUNC_DECL);
  const ParsedFuncSpecList *specs = decl->func.specs;

  const ParsedFuncSpec *with = specs->spec;
  // A contract without a name has a null name, and binders written without a type or kind have
  // null there too: `{A}` has no kind and `y` no type.
  EXPECT_EQ(with->name, nullptr);
  ASSERT_NE(with->type_binders, nullptr);
  EXPECT_STREQ(with->type_binders->name, "A");
  EXPECT_EQ(with->type_binders->kind, nullptr);
  ASSERT_NE(with->binders, nullptr);
  EXPECT_STREQ(with->binders->name, "l");
  EXPECT_NE(with->binders->type, nullptr);
  ASSERT_NE(with->binders->next, nullptr);
  EXPECT_STREQ(with->binders->next->name, "y");
  EXPECT_EQ(with->binders->next->type, nullptr);
  EXPECT_EQ(S(with->require), "(store - p n)");
  EXPECT_EQ(S(with->ensure), "(b9 __return n)");
  EXPECT_EQ(with->first_line, 2);
  EXPECT_EQ(with->first_column, 0);
  EXPECT_EQ(with->last_line, 2);
  EXPECT_EQ(with->last_column, 71);

  specs = specs->next;
  ASSERT_NE(specs, nullptr);
  EXPECT_STREQ(specs->spec->name, "low");
  // `low <= high` names this contract `low` and records `high` as the one it derives from.
  EXPECT_STREQ(specs->spec->derived_from, "high");
  specs = specs->next;
  ASSERT_NE(specs, nullptr);
  EXPECT_STREQ(specs->spec->name, "high");
  // A block holding only a name yields a contract with that name and no conditions.
  EXPECT_EQ(specs->spec->require, nullptr);
  specs = specs->next;
  ASSERT_NE(specs, nullptr);
  // `Declare` binders are kept in a list of their own, with the length as an assertion tree, so S
  // can print it.
  ASSERT_NE(specs->spec->arrays, nullptr);
  EXPECT_STREQ(specs->spec->arrays->name, "a");
  EXPECT_EQ(S(specs->spec->arrays->length), "n");
  EXPECT_EQ(specs->next, nullptr);
}

// A second `where` starts a second annotation, linked behind the first on the same call node. Each
// of them keeps its own bindings, and the selector suffix after the last one is found on the
// second.
TEST(GrammarAnnotationSpecs, CallAnnotations) {
  Recorder rec;
  ParseOk("x = f(a) /*@ where (spec) {A = Z} y = 1, z = a by s @mark m where w = 2 $ (p) q */;",
          &rec);
  // The assignment stands outside a function, and the parser still hands it over as one item.
  ASSERT_EQ(rec.items.size(), 1u);
  const ParsedExpr *call = rec.At(0)->command->assign.right;
  ASSERT_EQ(call->kind, PE_CALL);
  const ParsedCallAnnotation *first = call->call.annot;
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->spec_name, "spec");
  ASSERT_NE(first->type_args, nullptr);
  EXPECT_STREQ(first->type_args->name, "A");
  ASSERT_NE(first->bindings, nullptr);
  EXPECT_STREQ(first->bindings->name, "y");
  ASSERT_NE(first->bindings->next, nullptr);
  // Bindings are separated by commas and hold assertion trees, so a value can be printed with S.
  EXPECT_EQ(S(first->bindings->next->value), "a");
  EXPECT_EQ(Names(first->by_names), "s");
  EXPECT_STREQ(first->mark_name, "m");
  const ParsedCallAnnotation *second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->bindings->name, "w");
  EXPECT_EQ(Names(second->spec_selectors), "p");
  EXPECT_EQ(Names(second->branch_selectors), "q");
  EXPECT_EQ(second->next, nullptr);
}

// Hands back its argument unchanged, so TypeText prints the type just as the tree holds it.
const Atype *Resolved(const Atype *t) { return t; }

// Puts parentheses around every application and arrow, so the string shows the grouping. Both
// kinds of variable print by name and cannot be told apart in the result. The type must not be
// null, since its tag is read at once.
std::string TypeText(const Atype *t) {
  t = Resolved(t);
  switch (t->tag) {
    case ATYPE_UVAR:
    case ATYPE_QVAR:
      return t->var.name;
    case ATYPE_APP:
      return "(" + TypeText(t->app.function) + " " + TypeText(t->app.argument) + ")";
    case ATYPE_ARROW:
      return "(" + TypeText(t->arrow.from) + " -> " + TypeText(t->arrow.to) + ")";
    default:
      return "?";
  }
}

// Walks through the declarations that bring in outside terms, types and records, then two `Let`
// definitions.
TEST(GrammarAnnotationLogic, ExternCoqAndLet) {
  Recorder rec;
  ParseOk(
      "/*@ Extern Coq (f g : {A :: *} -> A -> B -> C) (p : list Z * Z) h */\n"
      "/*@ Extern Coq (A B :: * => *) */\n"
      "/*@ Extern Coq T := list Z */\n"
      "/*@ Extern Coq Record R (A :: *) = mk { fst : A; snd : Z; } */\n"
      "/*@ Let lseg({A}; x, y : Z) = emp */\n"
      "/*@ Let nil() = emp */\n",
      &rec);
  ASSERT_EQ(rec.items.size(), 6u);
  const ParsedExternTerm *t = rec.At(0)->extern_terms;
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "f");
  ASSERT_NE(t->binders, nullptr);
  EXPECT_STREQ(t->binders->name, "A");
  // The binder `{A :: *}` is taken off into the term's binder list, so only the arrows remain in
  // the type, and they group to the right.
  EXPECT_EQ(TypeText(t->type), "(A -> (B -> C))");
  ASSERT_NE(t->next, nullptr);
  EXPECT_STREQ(t->next->name, "g");
  // `f` and `g` share one written type, and the binders must reach the second name as well.
  EXPECT_NE(t->next->binders, nullptr);
  const ParsedExternTerm *p = t->next->next;
  ASSERT_NE(p, nullptr);
  // `*` between types is an application of `prod` and binds more loosely than application: `list Z
  // * Z` pairs `list Z` with `Z`.
  EXPECT_EQ(TypeText(p->type), "((prod (list Z)) Z)");
  ASSERT_NE(p->next, nullptr);
  EXPECT_STREQ(p->next->name, "h");
  // A bare name outside parentheses is declared with no type.
  EXPECT_EQ(p->next->type, nullptr);

  const ParsedTypeBinder *types = rec.At(1)->type_binders;
  EXPECT_STREQ(types->name, "A");
  ASSERT_NE(types->next, nullptr);
  // The kind `* => *` follows the last name of the group and is read here from `B`.
  EXPECT_TRUE(KindIsArrow(types->next->kind));

  EXPECT_STREQ(rec.At(2)->coq_typedef.name, "T");
  EXPECT_EQ(TypeText(rec.At(2)->coq_typedef.type), "(list Z)");

  const PartialProgram *record = rec.At(3);
  EXPECT_STREQ(record->coq_record.name, "R");
  EXPECT_STREQ(record->coq_record.constructor, "mk");
  EXPECT_STREQ(record->coq_record.params->name, "A");
  EXPECT_STREQ(record->coq_record.fields->next->name, "snd");

  const PartialProgram *let = rec.At(4);
  EXPECT_STREQ(let->let.name, "lseg");
  EXPECT_STREQ(let->let.type_binders->name, "A");
  EXPECT_STREQ(let->let.binders->name, "x");
  // Parameters of a `Let` are separated by commas, and a type covers only the name it follows: `y`
  // has one and `x` does not. In the `(f g : ...)` group above, the names share theirs.
  EXPECT_EQ(let->let.binders->type, nullptr);
  EXPECT_NE(let->let.binders->next->type, nullptr);
  // An empty parameter list gives a null binder list.
  EXPECT_EQ(rec.At(5)->let.binders, nullptr);
}

// The `//@` form is mixed in with the block form and must give the same kind of item.
TEST(GrammarAnnotationItems, FillPrintAndVirtualElse) {
  Recorder rec;
  ParseOk(
      "/*@ Fill in invariant */\n"
      "/*@ Print user assertion at number 3 */\n"
      "//@ Print internal assertion at number k1\n"
      "/*@ Begin else */\n"
      "/*@ End else */\n"
      "/*@ Printing Coq Name f := g_coq */\n",
      &rec);
  ASSERT_EQ(rec.items.size(), 6u);
  EXPECT_EQ(rec.At(0)->kind, PP_FILL_INV);
  ASSERT_EQ(rec.At(1)->kind, PP_PRINT_ASSERTION);
  EXPECT_EQ(rec.At(1)->print_assertion.internal, 0);
  // The number is kept as text and need not be numeric: the next block uses `k1`.
  EXPECT_STREQ(rec.At(1)->print_assertion.text, "3");
  EXPECT_EQ(rec.At(2)->print_assertion.internal, 1);
  EXPECT_STREQ(rec.At(2)->print_assertion.text, "k1");
  ASSERT_EQ(rec.At(3)->kind, PP_ELSE);
  // `Begin else` gives an else item with its flag set, and `End else` arrives as a plain block
  // end, so a consumer sees no separate kind for the closing one.
  EXPECT_EQ(rec.At(3)->flag, 1);
  EXPECT_EQ(rec.At(4)->kind, PP_BLOCK_END);
  const ParsedDirective *name = rec.At(5)->directive;
  ASSERT_EQ(name->kind, PDIR_COQ_NAME);
  EXPECT_STREQ(name->named.name, "f");
  // Only the presence of the text is checked here, not its exact spelling.
  EXPECT_NE(name->named.text, nullptr);
}

// Both imports share the raw directive kind and are told apart by `sub_kind`, while the last two
// commands have directive kinds of their own.
TEST(GrammarAnnotationLogic, VerbatimCommands) {
  Recorder rec;
  ParseOk(
      "/*@ Import Coq Require Import ZArith. */\n"
      "//@ Import Lean Mathlib\n"
      "/*@ Printing Strategy No @ s */\n"
      "/*@ End Predicate Def */\n",
      &rec);
  ASSERT_EQ(rec.items.size(), 4u);
  const ParsedDirective *coq = rec.At(0)->directive;
  EXPECT_EQ(coq->kind, PDIR_RAW);
  EXPECT_EQ(coq->raw.sub_kind, PRAW_IMPORT_COQ);
  // Only the presence of the copied text is checked, which leaves its exact spacing open.
  EXPECT_NE(coq->raw.text, nullptr);
  EXPECT_EQ(rec.At(1)->directive->raw.sub_kind, PRAW_IMPORT_LEAN);
  EXPECT_EQ(rec.At(2)->directive->kind, PDIR_STRATEGY_NO_AT);
  EXPECT_STREQ(rec.At(2)->directive->named.name, "s");
  EXPECT_EQ(rec.At(3)->directive->kind, PDIR_END_PREDICATE_DEF);
}

}  // namespace
