// The nesting bound of expression and annotation trees: the parser builds a
// tree of kParseMaxDepth levels and stops one level more with a syntax error
// that names the limit; the recursive passes then handle the deepest tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "frontend/parse_render.h"
#include "tests/frontend/parser_support.h"

namespace {

using parser_test::Literal;
using parser_test::Parse;
using parser_test::Recorder;

std::string Repeat(const std::string &piece, int n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (int i = 0; i < n; i++) out += piece;
  return out;
}

// "1 op 1 op ... 1" with n terms: a left-deep chain of depth n.
std::string Chain(const char *op, int n) { return "1" + Repeat(op + std::string("1"), n - 1); }

// Each builder gives a source whose deepest tree has `depth` levels.
struct DepthCase {
  const char *name;
  std::string (*source)(int depth);
  const char *message;  // "Expression ...", "Annotation ..." or "Declarator ..."
  // Where the error of depth limit + 1 stands, found in its source.
  size_t (*column)(const std::string &src);
  int limit = kParseMaxDepth;
};

const char kExprTooDeep[] = "Expression nesting is deeper than the limit of 10000 levels";
const char kAnnotTooDeep[] = "Annotation nesting is deeper than the limit of 10000 levels";

const DepthCase kDepthCases[] = {
    {"LeftDeepBinaryChain", [](int d) { return "int v = " + Chain("+", d) + ";\n"; },
     kExprTooDeep,
     // The deepest node is the last '+'.
     [](const std::string &src) { return src.rfind('+'); }},
    {"UnaryChain", [](int d) { return "int v = " + std::string(d - 1, '~') + "1;\n"; },
     kExprTooDeep, [](const std::string &) { return size_t{8}; }},
    {"NestedParentheses",
     [](int d) { return "int v = " + std::string(d - 1, '(') + "1" + std::string(d - 1, ')') + ";\n"; },
     kExprTooDeep, [](const std::string &) { return size_t{8}; }},
    {"PostfixAndCallChain",
     [](int d) { return "void f(void) { x" + Repeat("[0]", d - 1) + "; }\n"; }, kExprTooDeep,
     [](const std::string &src) { return src.rfind('['); }},
    {"RequireConjunction",
     [](int d) {
       return "int f(int x) /*@ Require " + Chain(" && ", d) + " Ensure __return == x */;\n";
     },
     kAnnotTooDeep,
     // Reduced when 'Ensure' is read.
     [](const std::string &src) { return src.find("Ensure"); }},
    {"AnnotationParentheses",
     [](int d) {
       return "int f(void) /*@ Require " + std::string(d - 1, '(') + "emp" +
              std::string(d - 1, ')') + " Ensure emp */;\n";
     },
     kAnnotTooDeep,
     // Reduced as soon as the outermost ')' has been read.
     [](const std::string &src) { return src.find(" Ensure") - 1; }},
    {"AnnotationUnaryChain",
     [](int d) { return "void f(void) { /*@ Assert " + std::string(d - 1, '!') + "x */ }\n"; },
     kAnnotTooDeep, [](const std::string &src) { return src.find("*/"); }},
    {"QuantifierGroup",
     [](int d) {
       std::string names;
       for (int i = 1; i < d; i++) names += " a" + std::to_string(i);
       return "void f(void) { /*@ Assert exists" + names + ", emp */ }\n";
     },
     kAnnotTooDeep,
     // The group is built from its last name backwards once its body is
     // complete, that is when '*/' is read.
     [](const std::string &src) { return src.find("*/"); }},
};

// Declarators: each builder gives a declarator whose depth is `depth`, in
// every place the grammar builds one.
const char kDeclTooDeep[] = "Declarator nesting is deeper than the limit of 1000 levels";

// int (*(*g)[1])[1] and so on: a pointer, a pair of parentheses and an array
// per level, with stars next to the name for what three levels do not fill.
std::string NestedArrayPointer(int depth) {
  int levels = (depth - 1) / 3;
  return "int " + Repeat("(*", levels) + std::string((depth - 1) % 3, '*') + "g" +
         Repeat(")[1]", levels) + ";\n";
}

const DepthCase kDeclaratorCases[] = {
    // Stars are reduced from the name outwards: the first one written is the
    // level too many.
    {"PointerStars", [](int d) { return "int " + std::string(d - 1, '*') + "g;\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{4}; }, kDeclaratorMaxDepth},
    {"ParenthesesAroundTheName",
     [](int d) { return "int " + std::string(d - 1, '(') + "g" + std::string(d - 1, ')') + ";\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{4}; }, kDeclaratorMaxDepth},
    {"ArraySuffixes", [](int d) { return "int g" + Repeat("[1]", d - 1) + ";\n"; },
     kDeclTooDeep, [](const std::string &src) { return src.rfind('['); }, kDeclaratorMaxDepth},
    {"NestedPointerToArray", NestedArrayPointer,
     kDeclTooDeep, [](const std::string &src) { return src.rfind('['); }, kDeclaratorMaxDepth},
    // The parameter's levels lie below f's parameter list and its
    // adjustment to a pointer: three levels more than its own.
    {"StarsOnAParameter",
     [](int d) { return "int f(int " + std::string(d - 3, '*') + "p);\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{5}; }, kDeclaratorMaxDepth},
    {"AbstractParameter",
     [](int d) { return "int f(int " + std::string(d - 3, '*') + ");\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{5}; }, kDeclaratorMaxDepth},
    {"ArraySize", [](int d) { return "int g[" + std::string(d - 2, '~') + "1];\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{5}; }, kDeclaratorMaxDepth},
    {"CastTypeName",
     [](int d) { return "int v = (int)(long " + std::string(d - 1, '*') + ")0;\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{19}; }, kDeclaratorMaxDepth},
    {"SizeofTypeName",
     [](int d) { return "int v = sizeof(int " + std::string(d - 1, '*') + ");\n"; },
     kDeclTooDeep, [](const std::string &) { return size_t{19}; }, kDeclaratorMaxDepth},
    {"AnnotationTypeName",
     [](int d) {
       return "int f(int x) /*@ Require x == sizeof(int " + std::string(d - 1, '*') +
              ") Ensure emp */;\n";
     },
     kDeclTooDeep, [](const std::string &) { return size_t{41}; }, kDeclaratorMaxDepth},
};

class ParserDepthTest : public testing::TestWithParam<DepthCase> {};

void PrintTo(const DepthCase &c, std::ostream *os) { *os << c.name; }

TEST_P(ParserDepthTest, TheBoundItselfIsAccepted) {
  const DepthCase &c = GetParam();
  Recorder rec;
  EXPECT_EQ(Parse(c.source(c.limit), &rec), CPARSER_ACCEPTED);
}

TEST_P(ParserDepthTest, OneLevelMoreIsASyntaxError) {
  const DepthCase &c = GetParam();
  std::string src = c.source(c.limit + 1);
  std::string want = std::string("fatal error: ") + c.message + " in t.c:1:" +
                     std::to_string(c.column(src)) + "\n";
  EXPECT_EXIT(
      {
        Recorder rec;
        Parse(src, &rec);
      },
      testing::ExitedWithCode(1), "^" + Literal(want) + "$");
}

INSTANTIATE_TEST_SUITE_P(Table, ParserDepthTest, testing::ValuesIn(kDepthCases),
                         [](const testing::TestParamInfo<DepthCase> &info) {
                           return std::string(info.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Declarators, ParserDepthTest, testing::ValuesIn(kDeclaratorCases),
                         [](const testing::TestParamInfo<DepthCase> &info) {
                           return std::string(info.param.name);
                         });

// The depth a constructor computes counts every kind of sub-tree.
TEST(ParserDepthTest, ConstructorsCountTheDeepestPart) {
  ParsedExpr *deep = ParsedExprUnary(PUO_NEG, ParsedExprUnary(PUO_NEG, ParsedExprVar(strdup("x"))));
  EXPECT_EQ(deep->depth, 3);
  ParsedExpr *cond = ParsedExprConditional(ParsedExprVar(strdup("c")), ParsedExprVar(strdup("a")), deep);
  EXPECT_EQ(cond->depth, 4);
  ParsedDeclarator *array = ParsedDeclaratorArray(ParsedDeclaratorIdent(nullptr), cond);
  // The array level counts too: the size lies one level below it.
  EXPECT_EQ(array->depth, 5);
  ParsedExpr *size = ParsedExprSizeofType(
      ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_INT), array));
  EXPECT_EQ(size->depth, 6);
  ParsedExpr *copy = ParsedExprCopy(size);
  EXPECT_EQ(copy->depth, 6);
  ParsedExprFree(copy);
  ParsedExprFree(size);

  ParsedAssertion *a = ParsedAssertionBinary(
      PBO_LAND, ParsedAssertionVar(strdup("p")),
      ParsedAssertionUnary(PUO_NOT, ParsedAssertionVar(strdup("q"))));
  EXPECT_EQ(a->depth, 3);
  ParsedAssertion *q = ParsedAssertionQuantifier(PQ_EXISTS, 0, strdup("v"), nullptr, nullptr, a);
  EXPECT_EQ(q->depth, 4);
  ParsedAssertion *qc = ParsedAssertionCopy(q);
  EXPECT_EQ(qc->depth, 4);
  ParsedAssertionFree(qc);
  ParsedAssertionFree(q);
}

// The depth counts the levels of the type the declarator builds inside out:
// in int (*f)(int **p) (its parentheses aside) the parameter list lies below
// the pointer level of f, and p's type below its adjustment.
TEST(ParserDepthTest, DeclaratorsCountTheTypeTheyBuild) {
  ParsedDeclarator *p = ParsedDeclaratorPointer(
      ParsedDeclaratorPointer(ParsedDeclaratorIdent(strdup("p"))));
  EXPECT_EQ(p->layers, 2);
  EXPECT_EQ(p->depth, 3);
  ParsedDeclarator *f = ParsedDeclaratorPointer(ParsedDeclaratorIdent(strdup("f")));
  EXPECT_EQ(f->depth, 2);
  ParsedVarDeclList *params = ParsedVarDeclListCons(
      ParsedVarDeclNew(ParsedTypeNameNew(ParsedTypeSpecBasic(PBT_INT), p)),
      ParsedVarDeclListNil());
  ParsedDeclarator *fn = ParsedDeclaratorFunction(f, params);
  EXPECT_EQ(fn->layers, 2);
  EXPECT_EQ(fn->depth, 1 + 1 + 3 + 1);
  ParsedDeclarator *copy = ParsedDeclaratorCopy(fn);
  EXPECT_EQ(copy->layers, 2);
  EXPECT_EQ(copy->depth, 6);
  ParsedDeclaratorFree(copy);
  ParsedDeclaratorFree(fn);
}

// The recursive passes over the deepest trees the parser builds: copy,
// print, render and release, in a child process so that an overflow of the
// stack would show as a crash rather than take the test program down.
TEST(ParserDepthDeathTest, RecursivePassesHandleTheBound) {
  EXPECT_EXIT(
      {
        Recorder rec;
        std::string src = "int v = " + Chain("+", kParseMaxDepth) + ";\n" +
                          "int w = " + std::string(kParseMaxDepth - 1, '-') + "1;\n" +
                          "int f(int x) /*@ Require " + Chain(" && ", kParseMaxDepth) +
                          " Ensure " + std::string(kParseMaxDepth - 1, '!') + "emp */;\n";
        if (Parse(src, &rec) != CPARSER_ACCEPTED) exit(2);
        FILE *sink = fopen("/dev/null", "w");
        for (const parser_test::Received &r : rec.items) {
          PartialProgramPrint(sink, r.item);
          if (r.item->kind == PP_DECLARATION) {
            ParsedExpr *copy = ParsedExprCopy(r.item->declaration.declarators->init->expr);
            char *text = ParsedExprToString(copy);
            ParsedExprPrint(sink, copy);
            free(text);
            ParsedExprFree(copy);
          } else {
            const ParsedFuncSpec *spec = r.item->func.specs->spec;
            for (const ParsedAssertion *a : {spec->require, spec->ensure}) {
              ParsedAssertion *copy = ParsedAssertionCopy(a);
              char *text = ParsedAssertionToString(copy);
              ParsedAssertionPrint(sink, copy);
              free(text);
              ParsedAssertionFree(copy);
            }
          }
        }
        fclose(sink);
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
