// Items of C snippets, parsed through the real scanner and preprocessor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "tests/frontend/parser_support.h"

namespace {

using parser_test::Literal;
using parser_test::Parse;
using parser_test::ParseOk;
using parser_test::Recorder;

// Every written form of a basic type specifier, through the grammar, to its
// code: the codes are a stored format, so they are written out as numbers.
TEST(ParserSpecifierTest, BasicTypeCodesOfEveryWrittenForm) {
  // Several spellings share a code: `char` and `signed char` are both 2, and `_BitInt(128)` is the
  // same type as `__int128`, 12. Adding a type must not shift the numbers after it.
  const struct {
    const char *written;
    int32_t code;
  } cases[] = {
      {"void", 0},
      {"_Bool", 1},
      {"char", 2},
      {"signed char", 2},
      {"unsigned char", 3},
      {"short", 4},
      {"short int", 4},
      {"signed short", 4},
      {"signed short int", 4},
      {"unsigned short", 5},
      {"unsigned short int", 5},
      {"int", 6},
      {"signed", 6},
      {"signed int", 6},
      {"unsigned", 7},
      {"unsigned int", 7},
      {"long", 8},
      {"long int", 8},
      {"signed long", 8},
      {"signed long int", 8},
      {"unsigned long", 9},
      {"unsigned long int", 9},
      {"long long", 10},
      {"long long int", 10},
      {"signed long long", 10},
      {"signed long long int", 10},
      {"unsigned long long", 11},
      {"unsigned long long int", 11},
      {"__int128", 12},
      {"signed __int128", 12},
      {"_BitInt(128)", 12},
      {"signed _BitInt(128)", 12},
      {"unsigned __int128", 13},
      {"unsigned _BitInt(128)", 13},
      {"float", 14},
      {"double", 15},
      {"long double", 16},
      // Qualifiers and storage classes around it do not change the code.
      {"const volatile unsigned long", 9},
      {"static const long double", 16},
  };
  // A failed ASSERT leaves the whole test, so the spellings after it are not tried, while a wrong
  // code is reported and the loop goes on. The trace names the spelling in either case.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.written);
    Recorder rec;
    // Adding ` x;` turns the specifier into a full declaration. This holds for `void` too: `void
    // x;` parses, so an object of type void is not refused at this stage.
    ParseOk(std::string(c.written) + " x;", &rec);
    ASSERT_EQ(rec.items.size(), 1u);
    const PartialProgram *item = rec.At(0);
    // The kinds are checked with ASSERT because they tell which member of the item and of the
    // specifier may be read next.
    ASSERT_EQ(item->kind, PP_DECLARATION);
    ASSERT_EQ(item->declaration.spec->kind, PTS_BASIC);
    EXPECT_EQ(item->declaration.spec->basic.code, c.code);
  }
}

// Reduces the received items to their kinds, so that a whole sequence can be compared at once and
// a failure prints both lists.
std::vector<int32_t> Kinds(const Recorder &rec) {
  std::vector<int32_t> kinds;
  for (const parser_test::Received &r : rec.items) kinds.push_back(r.item->kind);
  return kinds;
}

// A source text and the kinds it must deliver, in order. The table feeds two tests, one for the
// order and one for the moment of arrival, so a new row is checked by both.
struct ItemCase {
  const char *name;
  const char *src;
  std::vector<int32_t> kinds;
};

// Items are flat: a statement's header is one item and its body follows as others. The brace that
// opens a function or switch body belongs to the header and gives no PP_BLOCK_BEGIN, yet its
// closing brace gives a PP_BLOCK_END. The end of a do loop arrives as PP_WHILE, then PP_EMPTY for
// its `;`. A prototype is a PP_DECLARATION unless it has a specification, which makes it a
// PP_FUNC_DECL. A record with a declarator after it, as in `struct S { int a; } s;`, is a
// PP_DECLARATION.
const ItemCase kItemCases[] = {
    {"Declarations", "int x; int a, b = 2, *c;", {PP_DECLARATION, PP_DECLARATION}},
    {"TypedefThenUse",
     "typedef int T; T y; y = 1;",
     {PP_DECLARATION, PP_DECLARATION, PP_EXPR_STMT}},
    {"FunctionBody",
     "int f(int a) { while (a) { a--; } if (a) return a; else return 0; }",
     {PP_FUNC_DEF, PP_WHILE, PP_BLOCK_BEGIN, PP_EXPR_STMT, PP_BLOCK_END, PP_IF, PP_RETURN, PP_ELSE,
      PP_RETURN, PP_BLOCK_END}},
    {"SwitchOwnsItsBrace",
     "void f() { switch (x) { case 1: break; default: ; } }",
     {PP_FUNC_DEF, PP_SWITCH, PP_CASE, PP_BREAK, PP_DEFAULT, PP_EMPTY, PP_BLOCK_END, PP_BLOCK_END}},
    {"LoopsAndJumps",
     "void f() { do { continue; } while (1); for (;;) ; L: goto L; }",
     {PP_FUNC_DEF, PP_DO, PP_BLOCK_BEGIN, PP_CONTINUE, PP_BLOCK_END, PP_WHILE, PP_EMPTY, PP_FOR,
      PP_EMPTY, PP_LABEL, PP_GOTO, PP_BLOCK_END}},
    {"RecordsAndEnums",
     "struct S; struct S { int a; }; union U { int a; char b; }; union V; enum E { A }; enum F;",
     {PP_STRUCT_DECL, PP_STRUCT_DEF, PP_UNION_DEF, PP_UNION_DECL, PP_ENUM_DEF, PP_ENUM_DECL}},
    {"TaggedSpecifierWithDeclarator",
     "struct S { int a; } s; struct S *p;",
     {PP_DECLARATION, PP_DECLARATION}},
    {"FunctionDeclarations",
     "int f(int); int g(void) /*@ Require emp Ensure emp */;",
     {PP_DECLARATION, PP_FUNC_DECL}},
    {"Directives",
     "#include \"a.h\"\n/*@ include strategies \"s.strategies\" */ int x;",
     {PP_DIRECTIVE, PP_DIRECTIVE, PP_DECLARATION}},
    {"ProofTags", "<check> 3 </check>\n<end></end>\n", {PP_PROOF_TAG, PP_PROOF_TAG}},
    {"AnnotatedFunction",
     "int sum(int *a, int n)\n"
     "/*@ With (l : list Z) Require n >= 0 && store(a, l) Ensure __return == 0 */\n"
     "{\n"
     "  int i = 0, s = 0;\n"
     "  /*@ Inv 0 <= i && i <= n */\n"
     "  while (i < n) {\n"
     "    s += a[i]; //@ s >= 0\n"
     "    i++;\n"
     "  }\n"
     "  /*@ s >= 0 which implies s + 1 > 0 */\n"
     "  return s /*@ by linear */;\n"
     "}\n",
     {PP_FUNC_DEF, PP_DECLARATION, PP_INV, PP_WHILE, PP_BLOCK_BEGIN, PP_EXPR_STMT, PP_ASSERT,
      PP_EXPR_STMT, PP_BLOCK_END, PP_WHICH_IMPLIES, PP_RETURN, PP_BLOCK_END}},
    {"AsmStatement",
     "void f() { asm volatile(\"nop\" : : : \"memory\"); }",
     {PP_FUNC_DEF, PP_ASM, PP_BLOCK_END}},
};

// Compares complete sequences, so an extra item fails as much as a missing one.
TEST(ParserItems, KindsInOrder) {
  for (const ItemCase &c : kItemCases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    ParseOk(c.src, &rec);
    EXPECT_EQ(Kinds(rec), c.kinds);
  }
}

// Every item arrives inside the push of its last token: the driver has not
// fetched another token yet, and the item ends where that token ends.
TEST(ParserItems, EachItemArrivesBeforeTheNextTokenIsScanned) {
  // Two things are checked for each item: its end equals the end of the last pushed token, and
  // more tokens were fetched than for the item before. The strict comparison means that two items
  // cannot arrive in the same push.
  for (const ItemCase &c : kItemCases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    ParseOk(c.src, &rec);
    int32_t previous = 0;
    for (const parser_test::Received &r : rec.items) {
      ASSERT_NE(r.item->end, nullptr);
      EXPECT_EQ(r.item->end->line, r.last_pushed.last_line);
      EXPECT_EQ(r.item->end->column, r.last_pushed.last_column);
      EXPECT_GT(r.tokens_fetched, previous);
      previous = r.tokens_fetched;
    }
  }
}

// The typedef name is bound by the callback, and the very next token is
// already scanned as a type name.
TEST(ParserItems, TypedefNameCountsFromTheNextToken) {
  // Four tokens, `typedef int T ;`, are fetched when the first item arrives. Had the parser needed
  // one token of lookahead, the second `T` would have been scanned before the callback bound the
  // name, and `T y;` would not have been read as a declaration.
  Recorder rec;
  ParseOk("typedef int T; T y;", &rec);
  ASSERT_EQ(rec.items.size(), 2u);
  EXPECT_EQ(rec.items[0].tokens_fetched, 4);
  const PartialProgram *use = rec.At(1);
  EXPECT_EQ(use->declaration.is_typedef, 0);
  EXPECT_EQ(use->declaration.spec->kind, PTS_TYPEDEF_NAME);
  EXPECT_STREQ(use->declaration.spec->named.name, "T");
}

// Lines count from 1 and columns from 0, and an end column is one past the last character: `int
// x;` runs from 0 to 6.
TEST(ParserItems, RangesAndLocations) {
  Recorder rec;
  ParseOk("int x;\n  y = a + b;\n", &rec);
  ASSERT_EQ(rec.items.size(), 2u);
  const PartialProgram *decl = rec.At(0);
  EXPECT_STREQ(decl->start->file, "t.c");
  EXPECT_EQ(decl->start->line, 1);
  EXPECT_EQ(decl->start->column, 0);
  EXPECT_EQ(decl->end->line, 1);
  EXPECT_EQ(decl->end->column, 6);
  EXPECT_EQ(decl->declaration.spec->loc->column, 0);
  const SourceLocation *name =
      ParsedDeclaratorNameLocation(decl->declaration.declarators->declarator);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->column, 4);

  // The second item starts at its own first token, past the two spaces, and not where the first
  // item ended.
  const PartialProgram *stmt = rec.At(1);
  EXPECT_EQ(stmt->start->line, 2);
  EXPECT_EQ(stmt->start->column, 2);
  ASSERT_EQ(stmt->command->kind, PC_ASSIGN);
  const ParsedExpr *sum = stmt->command->assign.right;
  ASSERT_EQ(sum->kind, PE_BINOP);
  EXPECT_EQ(sum->loc->line, 2);
  EXPECT_EQ(sum->loc->column, 8);  // the operator
  EXPECT_EQ(sum->binop.left->loc->column, 6);
}

// Both orders are tried, so neither a fixed ranking of the two keywords nor a rule that the last
// one wins would pass. The pair is accepted without an error.
TEST(ParserItems, StorageClassFirstKeywordWins) {
  Recorder rec;
  ParseOk("static extern int x; extern static int y;", &rec);
  ASSERT_EQ(rec.items.size(), 2u);
  EXPECT_EQ(rec.At(0)->declaration.spec->storage, PSC_STATIC);
  EXPECT_EQ(rec.At(1)->declaration.spec->storage, PSC_EXTERN);
}

// One declaration is one item, however many names it has. The declarators form a linked list in
// source order that ends in null, and a name without an initializer has a null `init`.
TEST(ParserItems, DeclaratorList) {
  Recorder rec;
  ParseOk("int a, b = 2, *c;", &rec);
  ASSERT_EQ(rec.items.size(), 1u);
  const ParsedInitDeclarator *d = rec.At(0)->declaration.declarators;
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(ParsedDeclaratorName(d->declarator), "a");
  EXPECT_EQ(d->init, nullptr);
  d = d->next;
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(ParsedDeclaratorName(d->declarator), "b");
  ASSERT_NE(d->init, nullptr);
  EXPECT_EQ(d->init->kind, PI_EXPR);
  EXPECT_EQ(d->init->expr->int_lit.value, 2u);
  d = d->next;
  ASSERT_NE(d, nullptr);
  // The star is part of this declarator and not of the shared specifier, so `a` and `b` stay
  // plain.
  EXPECT_EQ(d->declarator->kind, PD_POINTER);
  EXPECT_EQ(d->next, nullptr);
}

// The strategy is stored as a number: `update` is 1 and `split` is 0.
TEST(ParserItems, StructFieldStrategyAndEnumerators) {
  Recorder rec;
  ParseOk(
      "struct Q /*@ field_strategy update */ { int v; };\n"
      "struct R /*@ field_strategy split */ { };\n"
      "enum E { A, B = -3, C = A, };",
      &rec);
  ASSERT_EQ(rec.items.size(), 3u);
  EXPECT_EQ(rec.At(0)->kind, PP_STRUCT_DEF);
  EXPECT_STREQ(rec.At(0)->record.tag, "Q");
  EXPECT_EQ(rec.At(0)->record.field_strategy, 1);
  ASSERT_NE(rec.At(0)->record.fields, nullptr);
  EXPECT_EQ(rec.At(1)->record.field_strategy, 0);
  // Empty braces give a null field list, so code that walks the fields must accept null.
  EXPECT_EQ(rec.At(1)->record.fields, nullptr);

  const ParsedEnumerator *e = rec.At(2)->enum_def.enumerators;
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "A");
  EXPECT_EQ(e->has_value, 0);
  e = e->next;
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "B");
  EXPECT_EQ(e->has_value, 1);
  // A negative value is kept as a flag and an unsigned magnitude: `B = -3` has `negative` 1 and
  // `value` 3. Reading `value` alone would lose the sign.
  EXPECT_EQ(e->negative, 1);
  EXPECT_EQ(e->value, 3u);
  e = e->next;
  ASSERT_NE(e, nullptr);
  // `C = A` is kept by name with the position of that name, offset 24 on its line; the parser does
  // not look the value up.
  EXPECT_STREQ(e->value_name, "A");
  ASSERT_NE(e->value_loc, nullptr);
  EXPECT_EQ(e->value_loc->column, 24);
  // The comma after the last enumerator must not add an empty entry.
  EXPECT_EQ(e->next, nullptr);
}

// A postfix `x++` has code 1 and a prefix `++x` has code 0. `x += 2` stays an assignment with its
// own operator and is not rewritten to `x = x + 2`.
TEST(ParserItems, IncrementsBecomeCommands) {
  Recorder rec;
  ParseOk("x++; ++x; x += 2;", &rec);
  ASSERT_EQ(rec.items.size(), 3u);
  ASSERT_EQ(rec.At(0)->command->kind, PC_INCDEC);
  EXPECT_EQ(rec.At(0)->command->incdec.code, 1);
  ASSERT_EQ(rec.At(1)->command->kind, PC_INCDEC);
  EXPECT_EQ(rec.At(1)->command->incdec.code, 0);
  ASSERT_EQ(rec.At(2)->command->kind, PC_ASSIGN);
  EXPECT_EQ(rec.At(2)->command->assign.op, PAO_ADD);
}

// Subtraction groups to the left: `a - b - c` is `(a - b) - c`, so the left operand is another
// PE_BINOP and the right one is the variable `c`. Grouped the other way, the result would have a
// different value.
TEST(ParserItems, GroupingAndCalls) {
  Recorder rec;
  ParseOk("r = a - b - c; f(x)(y); g(f() /*@ where (x) */);", &rec);
  ASSERT_EQ(rec.items.size(), 3u);
  const ParsedExpr *sub = rec.At(0)->command->assign.right;
  ASSERT_EQ(sub->kind, PE_BINOP);
  EXPECT_EQ(sub->binop.op, PBO_SUB);
  ASSERT_EQ(sub->binop.left->kind, PE_BINOP);
  EXPECT_EQ(sub->binop.right->kind, PE_VAR);

  const ParsedExpr *call = rec.At(1)->command->expr.expr;
  ASSERT_EQ(call->kind, PE_CALL);
  // In `f(x)(y)` the outer call takes `y` and its callee is the call `f(x)`.
  EXPECT_EQ(call->call.callee->kind, PE_CALL);
  EXPECT_STREQ(call->call.args->expr->var.name, "y");

  // The annotation after f() belongs to the call of f, not to the argument.
  const ParsedExpr *g = rec.At(2)->command->expr.expr;
  ASSERT_EQ(g->kind, PE_CALL);
  const ParsedArg *arg = g->call.args;
  ASSERT_NE(arg, nullptr);
  EXPECT_EQ(arg->where_name, nullptr);
  ASSERT_EQ(arg->expr->kind, PE_CALL);
  ASSERT_NE(arg->expr->call.annot, nullptr);
  EXPECT_STREQ(arg->expr->call.annot->spec_name, "x");
}

// The counterpart of the case above: `a` is not a call, so the annotation goes to the argument
// itself. The next argument must not inherit it.
TEST(ParserItems, ArgumentWhereName) {
  Recorder rec;
  ParseOk("g(a /*@ where (p) */, b);", &rec);
  const ParsedArg *arg = rec.At(0)->command->expr.expr->call.args;
  ASSERT_NE(arg, nullptr);
  EXPECT_STREQ(arg->where_name, "p");
  ASSERT_NE(arg->next, nullptr);
  EXPECT_EQ(arg->next->where_name, nullptr);
}

// Four items: the function, the loop, its body and the closing brace. The declarations of `i` and
// `j` are carried inside the loop item and do not arrive as an item of their own.
TEST(ParserItems, ForWithDeclarations) {
  Recorder rec;
  ParseOk("void f() { for (int i = 0, j; i < n; i++) x = i; }", &rec);
  ASSERT_EQ(rec.items.size(), 4u);
  const PartialProgram *loop = rec.At(1);
  ASSERT_EQ(loop->kind, PP_FOR);
  ASSERT_NE(loop->for_stmt.init, nullptr);
  ASSERT_EQ(loop->for_stmt.init->kind, PFI_DECLARATION);
  const ParsedInitDeclarator *d = loop->for_stmt.init->decl.declarators;
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->init, nullptr);
  ASSERT_NE(d->next, nullptr);
  EXPECT_STREQ(ParsedDeclaratorName(d->next->declarator), "j");
  EXPECT_EQ(d->next->next, nullptr);
  ASSERT_NE(loop->for_stmt.cond, nullptr);
  EXPECT_EQ(loop->for_stmt.cond->binop.op, PBO_LT);
  ASSERT_NE(loop->for_stmt.step, nullptr);
  EXPECT_EQ(rec.At(2)->kind, PP_EXPR_STMT);
}

// Two items arrive, the definition and the closing brace. The specification is part of the
// definition, in a list with one entry.
TEST(ParserItems, FunctionDefinitionWithSpecification) {
  Recorder rec;
  ParseOk("int f(void) /*@ Require emp Ensure emp */ {\n}", &rec);
  ASSERT_EQ(rec.items.size(), 2u);
  const PartialProgram *def = rec.At(0);
  ASSERT_EQ(def->kind, PP_FUNC_DEF);
  ASSERT_NE(def->func.specs, nullptr);
  EXPECT_EQ(def->func.specs->next, nullptr);
  const ParsedFuncSpec *spec = def->func.specs->spec;
  EXPECT_EQ(spec->require->kind, PA_EMP);
  EXPECT_EQ(spec->first_column, 12);
  EXPECT_EQ(spec->last_column, 41);
  EXPECT_EQ(def->func.type_name->declarator->kind, PD_FUNCTION);
}

// The path is stored without its quotes. Its position is derived from the string token and is not
// the offset of the path's first character.
TEST(ParserItems, DirectivePayloads) {
  Recorder rec;
  ParseOk("#include \"a.h\"\n", &rec);
  ASSERT_EQ(rec.items.size(), 1u);
  const ParsedDirective *inc = rec.At(0)->directive;
  ASSERT_EQ(inc->kind, PDIR_INCLUDE);
  EXPECT_STREQ(inc->include.path, "a.h");
  ASSERT_NE(inc->include.path_loc, nullptr);
  EXPECT_EQ(inc->include.path_loc->line, 1);
  // The string token's column (9) less the path length and one.
  EXPECT_EQ(inc->include.path_loc->column, 5);
}

// The preprocessor consumes line markers; a driver that passes them on
// pushes them as these tokens.
TEST(ParserItems, LineMarkerTokens) {
  Recorder rec;
  CParserState *state = CParserStateNew();
  CParserValue mark{};
  mark.tok.number = 7;
  CParserValue file{};
  // A heap copy, because the parser takes the text over; the test does not free it after the push.
  file.tok.text = strdup("b.c");
  CParserValue flag{};
  flag.tok.number = 1;
  EXPECT_EQ(CParserPush(state, PT_LINEMARK, &mark, nullptr, parser_test::Record, &rec),
            CPARSER_PUSH_MORE);
  CParserPush(state, PT_STRINGLIT, &file, nullptr, parser_test::Record, &rec);
  CParserPush(state, PT_NATLIT, &flag, nullptr, parser_test::Record, &rec);
  CParserPush(state, PT_NEWLINE, nullptr, nullptr, parser_test::Record, &rec);
  EXPECT_EQ(CParserPush(state, 0, nullptr, nullptr, parser_test::Record, &rec), CPARSER_ACCEPTED);
  // The marker is read after the state is gone, so a delivered item must not depend on memory that
  // the state owns.
  CParserStateFree(state);
  ASSERT_EQ(rec.items.size(), 1u);
  const ParsedDirective *marker = rec.At(0)->directive;
  ASSERT_EQ(marker->kind, PDIR_LINE_MARKER);
  EXPECT_EQ(marker->line_marker.line, 7);
  EXPECT_STREQ(marker->line_marker.file, "b.c");
}

// The operand sections are empty, so the clobber has to be found after the third colon. `volatile`
// alone gives the qualifier value 1.
TEST(ParserItems, AsmStatementItem) {
  Recorder rec;
  ParseOk("void f() { asm volatile (\"nop\" : : : \"memory\"); }", &rec);
  ASSERT_EQ(rec.items.size(), 3u);
  const ParsedAsmStmt *stmt = rec.At(1)->asm_stmt;
  ASSERT_NE(stmt, nullptr);
  EXPECT_EQ(stmt->qualifiers, 1);
  ASSERT_NE(stmt->clobbers, nullptr);
  EXPECT_STREQ(stmt->clobbers->text, "memory");
  EXPECT_EQ(stmt->clobbers->next, nullptr);
}

// A pushed error token skips the message and aborts the parse; pushing again
// into the finished state starts a new parse.
TEST(ParserPush, ErrorTokenAbortsAndTheStateRestarts) {
  // Follows one state through two parses. The first delivers an item for `;` and is then aborted;
  // the second starts with no call between them and is accepted.
  Recorder rec;
  CParserState *state = CParserStateNew();
  ASSERT_NE(state, nullptr);
  // The starting capacity, on which the growth test below also depends.
  EXPECT_EQ(CParserStackCapacity(state), 200);
  EXPECT_EQ(CParserPush(state, PT_SEMI, nullptr, nullptr, parser_test::Record, &rec),
            CPARSER_PUSH_MORE);
  // Unlike a real syntax error, this returns to the caller and does not end the process. The item
  // count checked next shows that the abort delivers nothing and takes nothing back.
  EXPECT_EQ(CParserPush(state, 256, nullptr, nullptr, parser_test::Record, &rec), CPARSER_ABORTED);
  ASSERT_EQ(rec.items.size(), 1u);
  // A null location is {1, 1, 1, 1}.
  EXPECT_EQ(rec.At(0)->start->line, 1);
  EXPECT_EQ(rec.At(0)->start->column, 1);
  EXPECT_EQ(CParserPush(state, PT_SEMI, nullptr, nullptr, parser_test::Record, &rec),
            CPARSER_PUSH_MORE);
  EXPECT_EQ(CParserPush(state, 0, nullptr, nullptr, parser_test::Record, &rec), CPARSER_ACCEPTED);
  // One item from each parse: the aborted one's item stays with the recorder.
  EXPECT_EQ(rec.items.size(), 2u);
  CParserStateFree(state);
  // Freeing a null state must be accepted and do nothing.
  CParserStateFree(nullptr);
}

// Aborting with half an asm statement on the stacks releases its records
// (the leak checker watches).
TEST(ParserPush, AbortReleasesAsmValues) {
  // The tokens spell `asm ( "nop" : : : "memory" ,` and stop in the middle of the clobber list, so
  // the template and one clobber are already held when the error token arrives.
  SetCurrentFileName("t.c");
  Recorder rec;
  CParserState *state = CParserStateNew();
  const char *strings[] = {"nop", "memory"};
  int next_string = 0;
  const int32_t tokens[] = {PT_ASM,   PT_LPAREN, PT_STRINGLIT, PT_COLON,
                            PT_COLON, PT_COLON,  PT_STRINGLIT, PT_COMMA};
  for (int32_t token : tokens) {
    CParserValue value{};
    // Other tokens are pushed with an all-zero value. Each string is a heap copy that the test
    // does not free, so a text dropped by the abort would show up as a leak.
    if (token == PT_STRINGLIT) value.tok.text = strdup(strings[next_string++]);
    ASSERT_EQ(CParserPush(state, token, &value, nullptr, parser_test::Record, &rec),
              CPARSER_PUSH_MORE);
  }
  EXPECT_EQ(CParserPush(state, 256, nullptr, nullptr, parser_test::Record, &rec), CPARSER_ABORTED);
  EXPECT_TRUE(rec.items.empty());
  CParserStateFree(state);
  // This call takes no state, so the pieces it clears are kept outside it and freeing the state is
  // not enough.
  AsmStringPiecesClear();
}

// Each delivered item keeps one stack entry until the end of the file.
TEST(ParserPush, StacksGrowOnceForThreeHundredItems) {
  // The stacks start at 200 entries. Each delivered item keeps one, so 300 items need a single
  // doubling to 400. If entries were dropped on delivery, the capacity would stay at 200.
  Recorder rec;
  CParserState *state = CParserStateNew();
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(CParserPush(state, PT_SEMI, nullptr, nullptr, parser_test::Record, &rec),
              CPARSER_PUSH_MORE);
  }
  EXPECT_EQ(CParserStackCapacity(state), 400);
  // The end of the input reduces the 300 entries at once and delivers nothing more, so the count
  // stays at 300.
  EXPECT_EQ(CParserPush(state, 0, nullptr, nullptr, parser_test::Record, &rec), CPARSER_ACCEPTED);
  EXPECT_EQ(rec.items.size(), 300u);
  CParserStateFree(state);
}

TEST(ParserPush, EndOfInputWithoutItemsIsASyntaxError) {
  // An input needs at least one item: a single `;` is enough, while the end token as the first
  // push is an error. The pattern has no `^` or `$`, so it would allow other output around the
  // message.
  EXPECT_EXIT(
      {
        PlainOutput = 1;
        SetCurrentFileName("t.c");
        CParserState *state = CParserStateNew();
        CParserPush(state, 0, nullptr, nullptr, parser_test::Record, nullptr);
      },
      testing::ExitedWithCode(1),
      Literal("fatal error: Syntax error: unexpected token end of file in t.c:1:1\n"));
}

}  // namespace
