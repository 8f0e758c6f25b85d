// Full-expression checks: the unsequenced-access rules with the aliasing
// decision, the rewrite of && and || around updates, constant contexts,
// controlling, switch, case-label and return checks, and the commands.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/child_run.h"
#include "tests/semantics/body_support.h"

namespace {

using body_test::BodyRun;

// Globals and a function whose parameters are its locals.
const char kPrelude[] =
    "int g; int *gq; int a[4];\n"
    "struct S { int x; int y; } s; union U { int x; int y; } u;\n"
    "struct S *ps; union U *pu;\n"
    "int f(int); int f2(int, int); int *fp(int *);\n"
    "enum E { E0, E1 };\n"
    "struct Inc; struct Inc *pi;\n"
    "void t(int i, int j, int *p, char *c, int *q, double d, enum E e, long long ll) {\n";

// The prelude has to end inside an open function body, because the closing brace added here is the
// one that ends it. Body("i++;") therefore gives the globals, the head of t, the statement and the
// brace, a whole translation unit.
std::string Body(const std::string &statements, const char *prelude = kPrelude) {
  return std::string(prelude) + statements + "\n}\n";
}

// One row of a table: text is a complete translation unit, and want is compared with the entire
// result of Outcome, so a changed word, parenthesis or line break in a message fails the row.
struct Case {
  const char *name;
  std::string text;
  // An empty string means that the text is accepted and lists nothing, as for the initializer list
  // {i, j}. A rejected text begins with "error: ", which Outcome puts in front.
  std::string want;  // checked expressions, or the message and hints
};

// Runs the text in a child over a copy of a fresh environment; gives the
// checked expressions on success, the fatal message with its hints (no
// location) on failure. call_effects checks as the verifier does.
std::string Outcome(const std::string &text, bool call_effects = false) {
  // The parent never runs a text on this object. If it did, the declarations of one row, such as g
  // and t, would still be there when the next row declares them again.
  static BodyRun *fresh = new BodyRun();  // built once; children work on copies
  ChildResult r = RunInChild([&] {
    // The settings are reset between tests; the environment is built once.
    ParasSyntaxOnly = 1;
    PlainOutput = 1;
    // Written in both cases, not just when true, so the mode of a row depends on the argument
    // alone and not on a value inherited from the parent.
    UnsequencedCallEffects = call_effects ? 1 : 0;
    // The string lives in the child's memory, so it has to go back through stdout, where the
    // parent reads it as r.out. A fatal error in Run ends the child before anything is printed
    // here.
    std::string out = fresh->Run(text);
    fputs(out.c_str(), stdout);
  });
  // The exit code alone decides between the two forms; text on stderr is not looked at when the
  // child succeeds.
  if (r.exitCode == 0) return r.out;
  return "error: " + sem_test::WithoutLocation(r.err);
}

// The trailing newline belongs to the message: Conflict appends the hint line directly behind it.
const char kUpdate[] = "error: Unsequenced accesses to a possibly shared object include an update\n";

// The order of a and b matters, since the text is compared exactly. For a binary operator the left
// access comes first: "*p + g++" names (*p) and then g.
std::string Conflict(const char *a, const char *b) {
  return std::string(kUpdate) + "Conflicting accesses: " + a + " and " + b + "\n";
}

// A conflict needs two accesses without a sequence point between them, at least one of them an
// update, that may touch the same object. Several rows differ from a neighbour in just one of
// these points, so a change to one rule shows up as one of the pair failing.
TEST(ExprChecksTest, UnsequencedAccesses) {
  // Aliasing of a local depends on what came before. In "int x; *p + x++;" x has not had its
  // address taken, so the sum passes on the assumption that *p is not x. A later fp(&x) breaks
  // that assumption and is itself the error, while fp(&x) before the sum makes the sum a conflict.
  // When the right side of && or || holds an update, the operator becomes a conditional, and the
  // double negation keeps its value at 0 or 1: a right operand of 5 gives !(!5), which is 1.
  const Case cases[] = {
      {"TwoIncrements", Body("i++ + i++;"), Conflict("i", "i")},
      {"OneIncrementAlone", Body("j + i++;"), "(j + (i++))"},
      {"LogicalAndIsASequencePoint", Body("i++ && i++;"), "((i++) ? (!(!(i++))) : 0)"},
      {"LogicalOrRewritten", Body("j || i++;"), "(j ? 1 : (!(!(i++))))"},
      {"NoRewriteWithoutUpdate", Body("i && j;"), "(i && j)"},
      {"IndexAgainstIncrement", Body("a[i] + i++;"), Conflict("i", "i")},
      {"DistinctConstantIndices", Body("a[0] + a[1]++;"), "((a[0]) + ((a[1])++))"},
      {"DistinctStructFields", Body("s.x + s.y++;"), "((s.x) + ((s.y)++))"},
      {"SameStructField", Body("s.x++ + s.x;"), Conflict("(s.x)", "(s.x)")},
      {"PointerToStructFields", Body("ps->x + ps->y++;"), "((ps->x) + ((ps->y)++))"},
      {"PointerToUnionFields", Body("pu->x + pu->y++;"), Conflict("(pu->x)", "(pu->y)")},
      {"UnaliasedParameter", Body("*p + i++;"), "((*p) + (i++))"},
      {"UnaliasedLocal", Body("int x; *p + x++;"), "((*p) + (x++))"},
      {"AddressAfterAssumedUnaliased", Body("int x; *p + x++; fp(&x);"),
       "error: Unsequenced accesses may alias the address of 'x'"},
      {"AddressTakenBeforeIsAliased", Body("int x; fp(&x); *p + x++;"),
       Conflict("(*p)", "x")},
      {"GlobalMayBeAliased", Body("*p + g++;"), Conflict("(*p)", "g")},
      {"IntAccessCannotTouchPointer", Body("*p + q++;"), "((*p) + (q++))"},
      {"CharAccessMayTouchGlobalPointer", Body("*c + gq++;"), Conflict("(*c)", "gq")},
      {"CharAccessAndUnaliasedLocalPointer", Body("*c + q++;"), "((*c) + (q++))"},
      {"ArgumentsAreUnsequenced", Body("f2(i++, i);"), Conflict("i", "i")},
      {"CallResultAgainstIncrement", Body("f(i++) + i;"), Conflict("i", "i")},
      {"CallIsASequencePoint", Body("*fp(p++);"), "(*(fp((p++))))"},
      {"AssignSelfIncrement", Body("i = i++;"), Conflict("i", "i")},
      {"AssignOtherIncrement", Body("i = j++;"), "(j++)"},
      {"AssignIndexedByIncremented", Body("a[i] = i++;"), Conflict("i", "i")},
      {"InitializerListElements", Body("int l[2] = {i++, i};"),
       "error: Initializer list elements are evaluated in an unspecified order; an update in one "
       "element conflicts with an access to a possibly shared object in another\n"
       "Conflicting accesses: i and i\n"},
      {"InitializerListWithoutUpdate", Body("int l[2] = {i, j};"), ""},
      {"ConstantContextSkipsDecidedOperand", "int gi; int g0 = 0 && gi++;", ""},
      {"DesignatorIndexIncrement", "int gi; int arr[4] = {[gi++] = 1};",
       "error: Increment/decrement is not allowed in a constant expression"},
  };
  for (const Case &c : cases) {
    // Names the row in a failure message; EXPECT_EQ does not stop the loop, so one run reports
    // every failing row.
    SCOPED_TRACE(c.name);
    // Call effects stay off here, so the rows with f, f2 and fp are judged by the updates in their
    // operands and not by what the callee may do to memory.
    EXPECT_EQ(Outcome(c.text), c.want);
  }
}

// Functions whose specifications touch memory (next), touch none (pure,
// sub) or are unknown (nospec, a call through h).
const char kCallPrelude[] =
    "int g;\n"
    "int next(int *c) /*@ With v Require data_at(c, int, v)\n"
    "  Ensure __return == v + 1 && data_at(c, int, v + 1) */;\n"
    "int pure(int x) /*@ Require emp Ensure __return == x */;\n"
    "int sub(int a, int b) /*@ Require emp Ensure __return == a - b */;\n"
    "int nospec(int x);\n"
    "void t(int i, int *p, int *q, int (*h)(int)) {\n  int l[2];\n";

// kCallPrelude already declares l inside the open body, so statements may use l along with i, p, q
// and h without declaring them.
std::string CallBody(const std::string &statements) { return Body(statements, kCallPrelude); }

// parts starts the sentence and so carries the capital letter, and expr is the printed form of the
// whole expression. The accesses a and b go in the order reported, which for arguments puts the
// later one first: sub(next(p), next(q)) names next(q) before next(p).
std::string CallOrder(const char *parts, const char *expr, const char *a, const char *b) {
  return std::string("error: ") + parts + " of `" + expr +
         "' are evaluated in an unspecified order; a call whose specification reads or writes "
         "memory and another access to memory among them could give different results in "
         "different orders\nConflicting accesses: " + a + " and " + b + "\n";
}

// Unlike the rule for updates, this one needs no visible update: a call that touches memory, or
// whose specification is unknown, conflicts with another memory access beside it. A pure call does
// not count itself, but its arguments do, so sub(pure(*q), next(p)) is rejected because of *q.
TEST(ExprChecksTest, UnsequencedCallEffects) {
  // The two compound targets show where the line runs. "*p += next(p)" passes, because the target
  // is read after the call, but "l[*p] += next(p)" is rejected, because *p is read to find the
  // address and that may happen on either side of the call.
  const Case cases[] = {
      {"OperandReadBesideCall", CallBody("*p + next(p);"),
       CallOrder("The operands", "((*p) + (next(p)))", "(*p)", "(next(p))")},
      {"CallBesideOperandRead", CallBody("next(p) * *q;"),
       CallOrder("The operands", "((next(p)) * (*q))", "(next(p))", "(*q)")},
      {"TwoCallsAsArguments", CallBody("sub(next(p), next(q));"),
       CallOrder("The arguments", "(sub((next(p)), (next(q))))", "(next(q))", "(next(p))")},
      {"InitializerElements", CallBody("int a[2] = {*p, next(p)};"),
       CallOrder("The elements", "{(*p), (next(p))}", "(*p)", "(next(p))")},
      {"DesignatedInitializerElements", CallBody("int a[2] = {[1] = next(p), [0] = *q};"),
       CallOrder("The elements", "{[1] = (next(p)), [0] = (*q)}", "(next(p))", "(*q)")},
      {"CompoundTargetIsReadAfterTheCall", CallBody("*p += next(p);"), "(next(p))"},
      {"CompoundTargetAddress", CallBody("l[*p] += next(p);"),
       CallOrder("The target's address and the value", "(l[(*p)]) += (next(p))", "(*p)",
                 "(next(p))")},
      {"PlainTargetAddress", CallBody("l[*p] = next(p);"),
       CallOrder("The target's address and the value", "(l[(*p)]) = (next(p))", "(*p)",
                 "(next(p))")},
      {"UnaliasedLocalBesideCall", CallBody("i + next(p);"), "(i + (next(p)))"},
      {"AddressTakenLocalBesideCall", CallBody("int x; next(&x); x + next(p);"),
       CallOrder("The operands", "(x + (next(p)))", "x", "(next(p))")},
      {"GlobalBesideCall", CallBody("g - next(p);"),
       CallOrder("The operands", "(g - (next(p)))", "g", "(next(p))")},
      {"PureCallsBesideCall", CallBody("sub(pure(i), next(p)) + pure(3);"),
       "((sub((pure(i)), (next(p)))) + (pure(3)))"},
      {"PureCallReadingMemory", CallBody("sub(pure(*q), next(p));"),
       CallOrder("The arguments", "(sub((pure((*q))), (next(p))))", "(next(p))", "(*q)")},
      {"UnspecifiedCallee", CallBody("nospec(i) + next(p);"),
       CallOrder("The operands", "((nospec(i)) + (next(p)))", "(nospec(i))", "(next(p))")},
      {"CallThroughPointer", CallBody("h(i) + pure(*p);"),
       CallOrder("The operands", "((h(i)) + (pure((*p))))", "(h(i))", "(*p)")},
      {"ConditionIsSequenced", CallBody("next(p) ? *p : 0;"), "((next(p)) ? (*p) : 0)"},
      {"LogicalAndIsSequenced", CallBody("next(p) && *p;"), "((next(p)) && (*p))"},
      {"ArgumentsBeforeTheirCall", CallBody("pure(*p) + 0; next(p) + pure(i);"),
       "((pure((*p))) + 0); ((next(p)) + (pure(i)))"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument switches call effects on; without it the rejected rows that contain no
    // update would pass.
    EXPECT_EQ(Outcome(c.text, true), c.want);
  }
  // Elsewhere (varnel, the front end's checks) a call stays a read.
  EXPECT_EQ(Outcome(CallBody("*p + next(p);")), "((*p) + (next(p)))");
}

// Accepted texts list their checked expressions in source order, joined by "; ", and "<implicit>"
// marks a conversion added by the checks, as for a char that controls a loop.
TEST(ExprChecksTest, StatementExpressions) {
  // Case labels are printed by their computed value, so 2 * 3 becomes 6. The lowest long long
  // appears as -9223372036854775807 - 1, because its magnitude without the sign does not fit the
  // type. For an enum switch the value is not enough: E1 passes, while (enum E)1 has the same
  // value and is rejected.
  const Case cases[] = {
      {"ControllingNotScalar", Body("if (s) ;"),
       "error: Statement requires controlling expression of scalar type\n"
       "Controlling expression: s\nControlling expression type: struct S\n"},
      {"ControllingPromoted", "void r(char v) { while (v) ; }", "((<implicit>)v)"},
      {"SwitchOnDouble", Body("switch (d) { }"),
       "error: Switch statement requires controlling expression of integer type or enumeration "
       "type\nSwitch controlling expression: d\nSwitch controlling expression type: double\n"},
      {"SwitchOnEnum", Body("switch (e) { case E1: ; }"), "((<implicit>)e); E1"},
      {"EnumLabelMustBeEnumerator", Body("switch (e) { case (enum E)1: ; }"),
       "error: Case label expression is not an enumerator constant\n"
       "Case label expression: ((enum E)1)\nCase label expression type: enum E\n"},
      {"NegativeLabelStoredAsNegation", Body("switch (i) { case -1: ; case 2 * 3: ; }"),
       "i; (-1); 6"},
      {"MostNegativeLongLong", Body("switch (ll) { case -9223372036854775807LL - 1: ; }"),
       "ll; ((-9223372036854775807ll) - 1ll)"},
      {"LabelNotConstant", Body("switch (i) { case j: ; }"),
       "error: Expression is not an integer constant expression\nExpression: j\n"
       "Expression type: int32\nArray bounds and other compile-time constants must be integer "
       "constant expressions; variables, function calls, floating-point values, and non-integer "
       "expressions are not allowed here.\n"},
      {"ReturnConverted", "int r(char ch) { return ch; }", "((<implicit>)ch)"},
      {"ReturnIncompatible", "int r(int *ptr) { return ptr; }",
       "error: Returning from a function with incompatible result type\n"
       "Function return type: int32\nReturned expression type: int32 *\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.text), c.want);
  }
}

// An accepted assignment is listed by its converted value without its target, which is why "p +=
// 1" gives just "1" and "x = 1.5" gives the implicit conversion of 1.5.
TEST(ExprChecksTest, TypeNamesAddressesAndCommands) {
  // struct Inc is declared in the prelude but has no fields, so *pi needs a complete type and
  // fails. In &*pi the address operator cancels the dereference, no object is accessed, and the
  // same operand is accepted.
  const Case cases[] = {
      {"SizeofIncomplete", Body("sizeof(struct Inc);"),
       "error: Invalid application of `sizeof' to an incomplete type\nOperand type: struct Inc\n"
       "`sizeof` needs a complete object type; define the struct or union fields before applying "
       "`sizeof` to it.\n"},
      {"SizeofVoid", Body("sizeof(void);"),
       "error: Invalid application of `sizeof' to void type\nOperand type: void\n"},
      {"DereferenceOfIncomplete", Body("*pi;"),
       "error: Incomplete type where a complete type is required"},
      {"AddressOfDereferenceOfIncomplete", Body("&*pi;"), "(&(*pi))"},
      {"AddressOfValue", Body("&(i + 1);"),
       "error: Expression is not assignable\nExpression: (i + 1)\n"},
      {"PointerCompoundAddition", Body("p += 1;"), "1"},
      {"RecordCompoundAssignment", Body("s += 1;"),
       "error: record compound assignment is not supported"},
      {"ShiftAssignmentPromotes", Body("i <<= 2;"), "2"},
      {"AssignmentConvertsValue", Body("int x; x = 1.5;"), "((<implicit>)1.5)"},
      {"AssignmentIncompatible", Body("c = 1.5;"),
       "error: Assigning to incompatible type\nAssignment target type: int8 *\n"
       "Assigned value type: double\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.text), c.want);
  }
}

}  // namespace
