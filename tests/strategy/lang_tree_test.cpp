// Rule-language parse trees: type names, constructors, copies, the include
// check and the debug printers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Paras.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/trace.h"
#include "semantics/nimbratype.h"
#include "strategy/lang_tree.h"
#include "tests/common/child_run.h"
#include "tests/common/printed.h"

namespace {

// Gives the constructors heap text of their own, since names in the trees are released with free;
// a string literal could not be.
char *S(const char *text) { return strdup(text); }

// Uses up the type: it is released here, so a caller can pass a fresh one inline and must not
// touch it afterwards.
std::string TypeText(PatternPolyType *type) {
  char *text = PatternPolyTypeDebugText(type);
  std::string s = text;
  free(text);
  finiPatternPolyType(type);
  return s;
}

// Unlike TypeText, this leaves the expression with the caller, so the same tree can be printed
// again or freed later.
std::string ExprText(const lang_expr *expr) {
  char *text = lang_expr_debug_text(expr);
  std::string s = text;
  free(text);
  return s;
}

TEST(LangTypeNameTest, ReservedNamesAndVariables) {
  struct Case {
    const char *name;
    const char *bare;      // lang_polytype_of_name
    const char *brackets;  // lang_polytype_of_const_name
  };
  // Reserved names match in any letter case and give the same type from both functions. Other
  // names differ: "list" becomes a variable when bare and the constant <list> from the const
  // function. "Zed" shows that the whole name must match, not just its first letter.
  const Case cases[] = {
      {"ASSERTION", "<Assertion>", "<Assertion>"},
      {"asrt", "<Assertion>", "<Assertion>"},
      {"AsRt", "<Assertion>", "<Assertion>"},
      {"prop", "<Prop>", "<Prop>"},
      {"BOOL", "<Bool>", "<Bool>"},
      {"Z", "<Z>", "<Z>"},
      {"z", "<Z>", "<Z>"},
      {"list", "list", "<list>"},
      {"Zed", "Zed", "<Zed>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TypeText(lang_polytype_of_name(c.name)), c.bare);
    EXPECT_EQ(TypeText(lang_polytype_of_const_name(c.name)), c.brackets);
  }
  char *lower = lang_lowercase_copy("MiXeD_09");
  // Digits and the underscore must come through unchanged.
  EXPECT_STREQ(lower, "mixed_09");
  free(lower);
}

// The type is null, which is why the expected texts show nothing after the colon, as in
// "NormalVAR(a : )".
lang_expr *Var(const char *name, int32_t kind) { return new_lang_expr_var(S(name), nullptr, kind); }

TEST(LangExprTest, FunctionCountsBothLists) {
  // Lists are built from the tail, each cell taking the rest as its second argument. The node gets
  // its counts by walking them: three arguments and a null type list give 3 and 0.
  lang_expr *f = new_lang_expr_func(
      Var("f", LANG_NORMAL_VAR), nullptr,
      new_lang_expr_list(new_lang_expr_const(1),
                         new_lang_expr_list(new_lang_expr_const(2),
                                            new_lang_expr_list(new_lang_expr_const(3), nullptr))));
  EXPECT_EQ(f->func.arg_count, 3);
  EXPECT_EQ(f->func.type_count, 0);
  lang_expr *g = new_lang_expr_func(
      Var("g", LANG_NORMAL_VAR),
      PatternPolyTypeListCons(PatternPolyTypeConst(S("Z")),
                              PatternPolyTypeListCons(PatternPolyTypeVar(S("A")), nullptr)),
      nullptr);
  EXPECT_EQ(g->func.arg_count, 0);
  EXPECT_EQ(g->func.type_count, 2);
  // A constant type prints in angle brackets and a type variable without them, hence "<Z>,A". The
  // null argument list still prints as an empty expr_list.
  EXPECT_EQ(ExprText(g),
            "NormalVAR(g : )(PatternPolyTypeList(<Z>,A)expr_list{\n },number of types:2,number of "
            "paras:0))");
  // The copy must carry the stored counts along with the lists.
  lang_expr *copy = lang_expr_copy(g);
  EXPECT_EQ(copy->func.type_count, 2);
  lang_expr_free(f);
  lang_expr_free(g);
  lang_expr_free(copy);
}

// A copy owns all it holds: releasing the source leaves it whole (ASan watches).
TEST(LangExprTest, CopiesAreIndependent) {
  // One expression for each kind except the function call, which the test above copies. The first
  // constant is the largest 64-bit unsigned value, so a signed print would show -1.
  lang_expr *exprs[] = {
      new_lang_expr_const(18446744073709551615ULL),
      new_lang_expr_var(S("x"), PatternPolyTypeApp(S("list"), PatternPolyTypeListCons(
                                                                  PatternPolyTypeConst(S("Z")), nullptr)),
                        LANG_PATTERN_VAR),
      new_lang_expr_index(Var("l", LANG_NORMAL_VAR), new_lang_expr_const(0)),
      new_lang_expr_binop(LANG_MOD, Var("a", LANG_EXISTS_VAR), Var("b", LANG_ATOM_VAR)),
      new_lang_expr_unop(2, Var("c", LANG_NORMAL_VAR)),
      new_lang_expr_null(1),
      new_lang_expr_sizeof(PatternStoreCTypeOfStoreCType(StoreCTypeInt16(1))),
      new_lang_expr_pointer_offset(Var("p", LANG_PATTERN_VAR), new_lang_expr_const(2),
                                   PatternStoreCTypeVar(S("t"), 0)),
      new_lang_expr_data_at(Var("p", LANG_PATTERN_VAR),
                            PatternStoreCTypeArrayVarLen(PatternStoreCTypeVar(S("t"), 1), S("n")),
                            Var("v", LANG_PATTERN_VAR)),
      new_lang_expr_undef_data_at(Var("p", LANG_PATTERN_VAR),
                                  PatternStoreCTypeOfStoreCType(StoreCTypeStructByName(S("node")))),
      new_lang_expr_string("text"),
  };
  // Matches exprs index by index, so a new entry must go in both at the same place. The flag of
  // PatternStoreCTypeVar shows in the text: 0 prints "?t" and 1 prints "t". The string kind has no
  // printed form and falls to the unknown text.
  const char *want[] = {
      "CONST(18446744073709551615)",
      "PatternVAR(x : (list <Z>))",
      "NormalVAR(l : )[CONST(0)]",
      "(ExistsVAR(a : ) % AtomVAR(b : ))",
      "(~NormalVAR(c : ))",
      "null",
      "SIZEOF(U16)",
      "pointer_offset(PatternVAR(p : ),CONST(2),?t)",
      "DATA_AT(PatternVAR(p : ),t[n],PatternVAR(v : ))",
      "UNDEF_DATA_AT(PatternVAR(p : ),struct node)",
      "Unknown expr type\n",
  };
  for (size_t i = 0; i < sizeof exprs / sizeof exprs[0]; ++i) {
    SCOPED_TRACE(want[i]);
    lang_expr *copy = lang_expr_copy(exprs[i]);
    EXPECT_EQ(ExprText(exprs[i]), want[i]);
    // The source is freed before the copy is printed again; a node shared by both would then be
    // read after its release.
    lang_expr_free(exprs[i]);
    EXPECT_EQ(ExprText(copy), want[i]);
    // The printed text says nothing about a string's content, so the content is compared directly.
    if (copy->kind == LANG_EXPR_STRING) {
      EXPECT_STREQ(copy->text, "text");
    }
    lang_expr_free(copy);
  }
  // The list copy must be deep too: the source list goes first, then the copy is printed.
  lang_expr_list *list = new_lang_expr_list(Var("a", 0), new_lang_expr_list(Var("b", 0), nullptr));
  lang_expr_list *listCopy = lang_expr_list_copy(list);
  lang_expr_list_free(list);
  EXPECT_EQ(PrintedStdout([&] { print_lang_expr_list(listCopy); }),
            "expr_list{\nNormalVAR(a : )\nNormalVAR(b : )\n }");
  lang_expr_list_free(listCopy);
}

TEST(LangExprDeathTest, CopyOfUnknownKindIsInternalError) {
  // The copy ends the process on a kind it does not know, so it runs in a child and the parent
  // checks exit code and output.
  ChildResult r = RunPlainInChild([] {
    lang_expr *e = new_lang_expr_const(0);
    e->kind = 12;
    lang_expr_copy(e);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "fatal error: Unknown expr type: unexpected deep copy case\n");
}

// Builds from the last element back so that the list runs upwards. Patterns(2, 3) gives CONST(0)
// at 3 and CONST(1) at 4; n = 0 gives null.
lang_pattern_list *Patterns(int n, int first_at) {
  lang_pattern_list *list = nullptr;
  for (int i = n - 1; i >= 0; --i) {
    list = new_lang_pattern_list(new_lang_pattern(new_lang_expr_const(i), first_at + i), list);
  }
  return list;
}

TEST(LangPatternTest, SidesAndConcatenation) {
  // Side 1 prints as LEFT and 0 as RIGHT.
  lang_pattern_list *left = lang_pattern_list_set_side(Patterns(3, 0), 1);
  for (lang_pattern_list *l = left; l != nullptr; l = l->next) EXPECT_EQ(l->pattern->side, 1);
  lang_pattern_list *fresh = Patterns(2, 3);
  // A new pattern starts with side 2, which is neither left nor right, until a side is set for its
  // list.
  EXPECT_EQ(fresh->pattern->side, 2);
  lang_pattern_list *right = lang_pattern_list_set_side(fresh, 0);
  // From here on only the joined list is used and handed on; left and right are not freed apart
  // from it.
  lang_pattern_list *all = lang_pattern_list_concat(left, right);
  std::string order;
  for (lang_pattern_list *l = all; l != nullptr; l = l->next) order += std::to_string(l->pattern->at);
  // The digits are the "at" numbers: 0 to 2 from the left list, then 3 and 4 from the right, so
  // the order within both is kept.
  EXPECT_EQ(order, "01234");
  EXPECT_EQ(PrintedStdout([&] { print_lang_pattern_list(all); }),
            "pattern_list(\nLEFT(CONST(0)at 0)\nLEFT(CONST(1)at 1)\nLEFT(CONST(2)at 2)\n"
            "RIGHT(CONST(0)at 3)\nRIGHT(CONST(1)at 4)\n )");
  // The command takes over the priority, pattern and action lists. The null last argument checks
  // that a missing list prints as an empty one.
  lang_cmd *cmd = new_lang_cmd(5, 1, 1, 4, 9, new_lang_priority_list(new_lang_priority(S("core"), 3), nullptr),
                               all, new_lang_action_list(new_lang_action(S("left_erase"), new_lang_expr_const(0)), nullptr),
                               nullptr);
  lang_rule_list *rules = new_lang_rule_list(cmd, 1, 1, 4, 9, nullptr);
  EXPECT_EQ(PrintedStdout([&] { print_lang_rule_list(rules); }),
            "rule_lists:\n-----------------------------------------\ncmd(ID:5\npriority_list(\n"
            "priority(core,3)\n )pattern_list(\nLEFT(CONST(0)at 0)\nLEFT(CONST(1)at 1)\n"
            "LEFT(CONST(2)at 2)\nRIGHT(CONST(0)at 3)\nRIGHT(CONST(1)at 4)\n )action_list(\n"
            "(left_erase(CONST(0)))\n )\naction_list(\n)\n"
            "-----------------------------------------\n\n");
  lang_rule_file *file = new_lang_rule_file(nullptr, rules);
  // A null include list is turned into an empty StringList, so readers need no null check.
  EXPECT_TRUE(StringListIsEmpty(file->include_paths));
  // Releases the whole chain from file to rules, command and lists; nothing built above is freed
  // separately.
  lang_rule_file_free(file);
}

TEST(LangPrintTest, OperatorAndTokenTables) {
  // The index is the operator code, so the order of this table is part of the check.
  const char *binops[] = {" == ", " != ", " <= ", " >= ", " < ", " > ", " -> ", " . ", " || ", " + ",
                          " * ",  " - ",  " / ",  " & ",  " | ", " ^ ", " >> ", " << ", " % "};
  for (int32_t code = 0; code <= 18; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(PrintedStdout([&] { print_lang_binop(code); }), binops[code]);
  }
  // One past the last code prints nothing and does not end the process.
  EXPECT_EQ(PrintedStdout([] { print_lang_binop(19); }), "");
  // The outputs run together: five codes give three characters, so two of them print nothing.
  EXPECT_EQ(PrintedStdout([] {
              for (int32_t i = -1; i <= 3; ++i) print_lang_unop(i);
            }),
            "-!~");
  // Thirteen codes give twelve names, so one of them prints nothing.
  EXPECT_EQ(PrintedStdout([] {
              for (int32_t i = 0; i <= 12; ++i) print_lang_token(i);
            }),
            "NULLnullI8U8I16U16I32U32I64U64I128U128");
  lang_action *action = new_lang_action(S("right_add"), new_lang_expr_null(0));
  EXPECT_EQ(PrintedStdout([&] { print_lang_action(action); }), "(right_add(NULL))");
  // The action was never put in a list, so its name, argument and node are released one by one.
  free(action->name);
  lang_expr_free(action->arg);
  free(action);
  lang_priority *prio = new_lang_priority(S("post"), 199);
  EXPECT_EQ(PrintedStdout([&] { print_lang_priority(prio); }), "priority(post,199)");
  free(prio->scope);
  free(prio);
}

TEST(LangIncludePathTest, TraceAndEmptyPaths) {
  StringList *paths = StringListAppend(S("a.strategies"), StringListNew());
  paths = StringListAppend(S("b/c.strategies"), paths);
  struct Case {
    int32_t verbose, json, quiet;
    const char *out;
  };
  // The trace appears only with verbose on and both JSON and quiet off; either of those two
  // silences it.
  const Case cases[] = {
      {0, 0, 0, ""},
      {1, 0, 0, "add path:a.strategies \nadd path:b/c.strategies \n"},
      {1, 1, 0, ""},
      {1, 0, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.verbose << c.json << c.quiet);
    ExecInfoOutput = c.verbose;
    JsonOutput = c.json;
    QuietOutput = c.quiet;
    EXPECT_EQ(PrintedStdout([&] { lang_check_include_paths(paths); }), c.out);
  }
  // These settings are global to the process, so they go back to 0 for the tests that follow.
  ExecInfoOutput = 0;
  JsonOutput = 0;
  QuietOutput = 0;
  // The check only reads the list, so the same one served all four cases and is still the test's
  // to free.
  StringListFree(paths);

  // The cast gives both elements the type const char *; a bare nullptr beside "" would leave the
  // loop's list without a common type.
  for (const char *empty : {static_cast<const char *>(nullptr), ""}) {
    SCOPED_TRACE(empty == nullptr ? "missing" : "empty text");
    ChildResult r = RunPlainInChild([&] {
      StringList *list = StringListAppend(S("a.strategies"), StringListNew());
      // The bad path comes second, after a good one, so checking only the head of the list would
      // not pass.
      list = StringListAppend(empty == nullptr ? nullptr : S(empty), list);
      lang_check_include_paths(list);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "fatal error: Empty include path\n");
  }
}

}  // namespace
