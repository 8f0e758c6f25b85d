// Lowering of checked expressions and commands into Cexpr and
// CSimpleCommand: expressions come from small C bodies, checked with the
// expression checks, and the results are compared as CexprPrint text and as
// a shape that names every node kind, type, field and extra slot. The
// InternalExpr path is run over the same checked trees and must build the
// same shapes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "SymExec/Trans/Cexpr.h"
#include "common/diag.h"
#include "frontend/parse_tree.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"
#include "semantics/internal_expr.h"
#include "semantics/nimbratype.h"
#include "semantics/nimbratype_print.h"
#include "semantics/typecheck.h"
#include "tests/common/printed.h"
#include "tests/semantics/semantic_support.h"
#include "tests/semantics/stmt_support.h"

namespace {

// Lowering puts these declarations in front of every test statement, so the names in both case
// tables resolve here. A is negative because a negative enumerator lowers to a negation over a
// positive constant, while B lowers to a plain constant.
const char *const kDecls =
    "enum E { A = -3, B = 7 };\n"
    "struct S { int f; char g; };\n"
    "union U { int f; char c; };\n"
    "struct S s; union U u; struct S *p; union U *pu;\n"
    "int *q; int i; unsigned char uc; long long ll; int arr[4];\n"
    "int add(int a, int b);\n";

// A null type becomes "-", which lets the expected texts state that a type slot is unset instead
// of leaving it out.
std::string Type(const Nimbratype *t, SymbolEnv *env) {
  if (t == nullptr) return "-";
  return sem_test::Take(NimbratypeToString(t, env));
}

// Kind, type and payload of every node; with extras, also the unary
// operator's three types and call-argument labels (the ParsedExpr path only).
std::string Shape(const Cexpr *e, SymbolEnv *env, bool extras = true) {
  // A missing child gives the text "null", so a broken tree shows up as a text mismatch rather
  // than a crash in the walker.
  if (e == nullptr) return "null";
  // Indexed directly by the node kind, so the order must follow the values of the C_ enumerators.
  // A kind inserted in the middle would shift each name after it.
  static const char *const kNames[] = {"const", "float", "var",    "deref",   "addrof", "unop",
                                       "binop", "cast",  "sfield", "ufield",  "sizeof", "index",
                                       "call",  "cond",  "string", "compound"};
  std::string out = kNames[e->t];
  out += ":" + Type(e->type, env);
  // Only labelled nodes get the suffix: the where clause in the WhereName row turns its first
  // argument into "var:int@x i", while the second stays "const:int 2".
  if (extras && e->label != nullptr) out += std::string("@") + e->label;
  // Carries env and extras down unchanged, so one flag at the root decides what the whole tree
  // prints.
  auto sub = [&](const Cexpr *x) { return Shape(x, env, extras); };
  switch (e->t) {
    case C_CONST:
      return out + " " + std::to_string(e->constant.value);
    case C_FLOATCONST:
    case C_STRINGLIT:
    case C_COMPOUND_LITERAL:
      return out;
    case C_VAR:
      // The id is looked up and printed as a name, which keeps the expected texts independent of
      // how ids are handed out.
      return out + " " + EnvFindProgVarById(e->var.id, env)->name;
    // The three kinds share one branch that reads the operand through deref.arg, so it depends on
    // the address-of and cast payloads keeping their operand in the same place.
    case C_DEREF:
    case C_ADDROF:
    case C_CAST:
      return out + "(" + sub(e->deref.arg) + ")";
    case C_UNOP:
      out += " op" + std::to_string(e->unop.op);
      if (extras) {
        // The slots are operation type, type of the one, and argument type. uc++ gives [int/-/U8],
        // ll-- gives [-/int64/-], and a plain negation gives [-/-/-].
        out += " [" + Type(e->unop.op_type, env) + "/" + Type(e->unop.one_type, env) + "/" +
               Type(e->unop.arg_type, env) + "]";
      }
      return out + "(" + sub(e->unop.arg) + ")";
    case C_BINOP:
      return out + " op" + std::to_string(e->binop.op) + "(" + sub(e->binop.left) + ", " +
             sub(e->binop.right) + ")";
    case C_STRUCTFIELD:
    case C_UNIONFIELD:
      return out + " ." + EnvFindFieldById(e->field.field_id, env)->name + "(" + sub(e->field.arg) +
             ")";
    case C_SIZEOF:
      return out + " of " + Type(e->size_of.measured, env);
    case C_INDEX:
      return out + "(" + sub(e->index.base) + ", " + sub(e->index.index) + ")";
    case C_CALL: {
      out += "(" + sub(e->call.callee);
      // Arguments follow the callee in list order, so swapped arguments change the text.
      for (const CexprListNode *n = e->call.args->head; n != nullptr; n = n->next) {
        out += ", " + sub(n->data);
      }
      return out + ")";
    }
    case C_COND:
      return out + "(" + sub(e->cond.cond) + ", " + sub(e->cond.then_expr) + ", " +
             sub(e->cond.else_expr) + ")";
  }
  // Reached only by a kind the switch does not name; the trailing "?" makes the comparison fail
  // visibly.
  return out + "?";
}

std::string Printed(const Cexpr *e, SymbolEnv *env) {
  return PrintedText([&](FILE *out) { CexprPrint(e, env, out); });
}

// Operands are printed with extras on, so labels and increment types inside them count too. The
// bracketed slots belong to the command itself and show "-" where no type was set.
std::string CommandShape(const CSimpleCommand *c, SymbolEnv *env) {
  switch (c->t) {
    case C_Skip:
      return "skip";
    case C_Assign:
      return "assign op" + std::to_string(c->op) + " [" + Type(c->assign.op_type, env) + "/" +
             Type(c->assign.target_type, env) + "] " + Shape(c->assign.target, env) +
             " := " + Shape(c->assign.value, env);
    case C_IncDec:
      return "incdec op" + std::to_string(c->op) + " [" + Type(c->incdec.op_type, env) + "/" +
             Type(c->incdec.one_type, env) + "/" + Type(c->incdec.target_type, env) + "] " +
             Shape(c->incdec.target, env);
    case C_Eval:
      return "eval " + Shape(c->eval.expr, env);
  }
  return "?";
}

// The checks an expression statement's command goes through.
void CheckCommand(ParsedCommand *c, SymbolEnv *env) {
  // The passes receive the address of each expression slot, so they can replace the root node.
  // Fetch an expression from the command after this function has run, not before.
  switch (c->kind) {
    case PC_EXPR:
      CheckFullExpr(&c->expr.expr, env);
      break;
    case PC_ASSIGN:
      CheckExprPasses(&c->assign.left, env);
      CheckExprPasses(&c->assign.right, env);
      break;
    case PC_INCDEC:
      CheckExprPasses(&c->incdec.operand, env);
      break;
  }
  CheckCommandAccesses(c);
  CheckCommandAssignable(c);
  TypeCheckCommand(c);
  CheckCommandPointerArith(c);
}

// One statement `text;` in a body after the declarations, checked.
class Lowering {
 public:
  // The semicolon and the enclosing function are added here, so table entries carry neither. The
  // declarations sit outside the function, which makes the statement item 0 of the body.
  explicit Lowering(const std::string &stmt) {
    body_.Run(std::string(kDecls) + "void t(void) {\n" + stmt + ";\n}\n");
    command_ = body_.Item(0)->command;
    CheckCommand(command_, env());
  }
  SymbolEnv *env() { return &body_.env; }
  ParsedCommand *command() { return command_; }
  // Valid only for an expression statement. For an assignment or an increment, go through
  // command() and read the payload that matches its kind.
  ParsedExpr *expr() { return command_->expr.expr; }

 private:
  // Holds the environment and the parsed statement that command_ points into, so lowered trees
  // must be used while the Lowering object is still alive.
  stmt_test::BodyItems body_;
  ParsedCommand *command_;
};

// The name only labels failures. The printed text shows what a reader of the output sees, and the
// shape pins the types and slots which that text leaves out.
struct ExprCase {
  const char *name;
  const char *expr;
  const char *printed;
  const char *shape;
};

// Several rows pin a rewrite. An arrow becomes a field of a dereference, and (&s)->f drops the
// pair and equals s.f. The string "ab" has type I8 [3], two characters plus the terminator, and
// decays to the address of its element 0. The printer puts no space between an integer type and
// its value, so 2^64 - 1 prints as "uint64" directly followed by the digits.
const ExprCase kExprCases[] = {
    {"NegativeEnumerator", "A", "-int3", "unop:int op0 [-/-/-](const:int 3)"},
    {"PositiveEnumerator", "B", "int7", "const:int 7"},
    {"MaxUnsignedLiteral", "18446744073709551615u", "uint6418446744073709551615",
     "const:uint64 18446744073709551615"},
    {"StructMember", "s.f", "s.f", "sfield:int .f(var:struct S s)"},
    {"UnionMember", "u.f", "u.f", "ufield:int .f(var:union U u)"},
    {"PointerMember", "p->f", "*(p).f", "sfield:int .f(deref:struct S(var:struct S * p))"},
    {"UnionPointerMember", "pu->c", "*(pu).c", "ufield:I8 .c(deref:union U(var:union U * pu))"},
    {"AddressPointerMember", "(&s)->f", "s.f", "sfield:int .f(var:struct S s)"},
    {"Float", "1.5", "double 1.5", "float:double"},
    {"String", "\"ab\"", "&(\"ab\"[int0])", "addrof:I8 *(index:I8(string:I8 [3], const:int 0))"},
    {"Binary", "i + 2 * i", "i + int2 * i",
     "binop:int op0(var:int i, binop:int op2(const:int 2, var:int i))"},
    {"PostIncrementInExpr", "add(uc++, ll--)", "add((int)(uc)++, (int)(ll)--)",
     "call:int(var:int (int, int) add, cast:int(unop:U8 op5 [int/-/U8](var:U8 uc)), "
     "cast:int(unop:int64 op7 [-/int64/-](var:int64 ll)))"},
    {"Negation", "~-i", "~-i", "unop:int op3 [-/-/-](unop:int op0 [-/-/-](var:int i))"},
    {"Cast", "(long long)uc", "(int64)uc", "cast:int64(var:U8 uc)"},
    {"Promotion", "uc + 1", "(int)uc + int1", "binop:int op0(cast:int(var:U8 uc), const:int 1)"},
    {"Deref", "*q", "*(q)", "deref:int(var:int * q)"},
    {"AddressOf", "&i", "&(i)", "addrof:int *(var:int i)"},
    {"ArrayIndex", "arr[1]", "arr[int1]", "index:int(var:int [4] arr, const:int 1)"},
    {"ArrayDecay", "*arr", "*(&(arr[int0]))",
     "deref:int(addrof:int *(index:int(var:int [4] arr, const:int 0)))"},
    {"PointerIndex", "q[i]", "q[i]", "index:int(var:int * q, var:int i)"},
    {"SizeofType", "sizeof(struct S)", "sizeof(struct S)", "sizeof:uint of struct S"},
    {"SizeofExpr", "sizeof ll", "sizeof(int64)", "sizeof:uint of int64"},
    {"Conditional", "i ? i : 2", "i ? i : int2", "cond:int(var:int i, var:int i, const:int 2)"},
    {"WhereName", "add(i /*@ where (x) */, 2)", "add(i, int2)",
     "call:int(var:int (int, int) add, var:int@x i, const:int 2)"},
};

TEST(ParsedToCexprTest, CheckedExpressions) {
  for (const ExprCase &c : kExprCases) {
    SCOPED_TRACE(c.name);
    // Each row gets a fresh parse and environment, so no row can depend on what an earlier one
    // declared or checked.
    Lowering l(c.expr);
    Cexpr *e = ParsedExprToCexpr(l.expr(), l.env());
    EXPECT_EQ(Printed(e, l.env()), c.printed);
    EXPECT_EQ(Shape(e, l.env()), c.shape);
    // Every lowered node starts where its expression does.
    ASSERT_NE(e->origin, nullptr);
    // Compared field by field, so the origin may be a separate object from the parsed location as
    // long as it names the same place.
    EXPECT_STREQ(e->origin->file, l.expr()->loc->file);
    EXPECT_EQ(e->origin->line, l.expr()->loc->line);
    EXPECT_EQ(e->origin->column, l.expr()->loc->column);
    // A copy is the same tree.
    Cexpr *copy = CexprDeepCopy(e);
    // Extras are on here, so the copy must also carry over the labels and the three increment
    // types, not just the kinds and operands.
    EXPECT_EQ(Shape(copy, l.env()), c.shape);
    // The copy and the original are freed separately, so the copy must not share nodes with the
    // tree it came from.
    CexprFree(copy);
    CexprFree(e);
  }
}

TEST(ParsedToCexprTest, InternalPathBuildsTheSameShapes) {
  for (const ExprCase &c : kExprCases) {
    SCOPED_TRACE(c.name);
    Lowering l(c.expr);
    Cexpr *direct = ParsedExprToCexpr(l.expr(), l.env());
    // Built from the same parsed expression that was just lowered, so the direct path must leave
    // that tree usable.
    InternalExpr *ie = ParsedExprToInternalExpr(l.expr());
    Cexpr *elaborated = PS_ExprTrans(ie);
    // Neither side prints extras, since the two paths differ there by design: the direct tree of
    // WhereName holds the label x and the elaborated one holds none.
    EXPECT_EQ(Shape(elaborated, l.env(), false), Shape(direct, l.env(), false));
    // The elaborated path sets no labels and no increment types.
    if (elaborated->t == C_CALL) {
      for (CexprListNode *n = elaborated->call.args->head; n != nullptr; n = n->next) {
        EXPECT_EQ(n->data->label, nullptr);
        if (n->data->t == C_UNOP) {
          EXPECT_EQ(n->data->unop.op_type, nullptr);
        }
      }
    }
    CexprFree(elaborated);
    CexprFree(direct);
    InternalExprFree(ie);
  }
}

TEST(ParsedToCexprTest, CompoundLiteralBorrowsItsInitializer) {
  // Both i and f are int, so no conversion is wrapped around the right side and it is still the
  // member access the next assertion expects.
  Lowering l("i = ((struct S){1, 2}).f");
  ParsedExpr *member = l.command()->assign.right;
  ASSERT_EQ(member->kind, PE_DOT);
  ParsedExpr *literal = member->member.operand;
  ASSERT_EQ(literal->kind, PE_COMPOUND_LIT);
  CSimpleCommand *cmd = ParsedCommandToCSimpleCommand(l.command(), l.env());
  ASSERT_EQ(cmd->t, C_Assign);
  // The assigned value is the field access, and the compound literal is its operand.
  const Cexpr *lowered = cmd->assign.value->field.arg;
  ASSERT_EQ(lowered->t, C_COMPOUND_LITERAL);
  // This compares pointers: the lowered node must refer to the parse tree's own initializer, not
  // to an equal copy.
  EXPECT_EQ(lowered->compound.init, literal->compound.init);
  Cexpr *copy = CexprDeepCopy(lowered);
  // Even a deep copy keeps the borrowed pointer, so freeing a Cexpr must leave the initializer
  // alone. Otherwise the two frees below would release it twice and the read after them would
  // touch freed memory.
  EXPECT_EQ(copy->compound.init, literal->compound.init);
  CexprFree(copy);
  CSimpleCommandFree(cmd);
  // The parse tree still owns an intact initializer (ASan watches).
  EXPECT_EQ(literal->compound.init->items->init->expr->int_lit.value, 1u);

  // Starts from the member expression alone rather than the whole assignment, so the elaborated
  // root is the field access itself.
  InternalExpr *ie = ParsedExprToInternalExpr(member);
  Cexpr *elaborated = PS_ExprTrans(ie);
  EXPECT_EQ(elaborated->field.arg->compound.init, literal->compound.init);
  CexprFree(elaborated);
  InternalExprFree(ie);
}

struct CommandCase {
  const char *name;
  const char *stmt;
  const char *shape;
};

// For uc += 1 the sum is done in int and stored back as U8, hence [int/U8]; i = 1 needs no
// conversion and leaves both slots empty. The multiplication by ll runs in int64, but the shift by
// ll stays in int, because in C the type of a shift comes from its promoted left operand alone.
const CommandCase kCommandCases[] = {
    {"Assign", "i = 1", "assign op0 [-/-] var:int i := const:int 1"},
    {"ConvertingAssign", "uc = i", "assign op0 [-/-] var:U8 uc := cast:U8(var:int i)"},
    {"CompoundAssign", "uc += 1", "assign op1 [int/U8] var:U8 uc := const:int 1"},
    // Promoted to int, then converted to unsigned int: the target is the
    // variable again and the operation's type the outer conversion's.
    {"CompoundAssignUnsigned", "uc += 2u", "assign op1 [uint/U8] var:U8 uc := const:uint 2"},
    {"CompoundAssignWide", "uc *= ll", "assign op3 [int64/U8] var:U8 uc := var:int64 ll"},
    {"CompoundAssignWideToField", "s.g -= ll", "assign op2 [int64/I8] sfield:I8 .g(var:struct S s) := var:int64 ll"},
    {"CompoundShiftByWide", "uc <<= ll", "assign op9 [int/U8] var:U8 uc := var:int64 ll"},
    {"PointerIncrement", "q++", "incdec op1 [-/-/-] var:int * q"},
    {"IntDecrement", "--i", "incdec op2 [-/-/-] var:int i"},
    {"CharIncrement", "uc++", "incdec op1 [int/-/U8] var:U8 uc"},
    {"WideDecrement", "ll--", "incdec op3 [-/int64/-] var:int64 ll"},
    {"Evaluation", "add(1, 2)", "eval call:int(var:int (int, int) add, const:int 1, const:int 2)"},
};

TEST(ParsedToCexprTest, CheckedCommands) {
  for (const CommandCase &c : kCommandCases) {
    SCOPED_TRACE(c.name);
    Lowering l(c.stmt);
    CSimpleCommand *cmd = ParsedCommandToCSimpleCommand(l.command(), l.env());
    EXPECT_EQ(CommandShape(cmd, l.env()), c.shape);
    // The copy is checked against the expected text while the original still exists, and then both
    // are freed, so they must not share operand nodes.
    CSimpleCommand *copy = CSimpleCommandDeepCopy(cmd);
    EXPECT_EQ(CommandShape(copy, l.env()), c.shape);
    CSimpleCommandFree(copy);
    CSimpleCommandFree(cmd);
  }
}

TEST(ParsedToCexprTest, NullInputs) {
  // No command lowers to a real skip command that the caller must free, whereas no expression
  // lowers to null. The null environment shows that these paths do not need one.
  CSimpleCommand *skip = ParsedCommandToCSimpleCommand(nullptr, nullptr);
  EXPECT_EQ(skip->t, C_Skip);
  CSimpleCommandFree(skip);
  EXPECT_EQ(ParsedExprToCexpr(nullptr, nullptr), nullptr);
  EXPECT_EQ(PS_ExprTrans(nullptr), nullptr);
}

// ---- Hand-built internal expressions that no checked tree produces --------------

InternalExpr *Typed(InternalExpr *e, CType *type) {
  // Returns the node it was given, so that typed operands can be nested inside one build
  // expression.
  InternalExprSetType(e, type);
  return e;
}

// Each case builds a tree that must stop PS_ExprTrans with exactly this message. The field comes
// from the test, so a builder that needs no member can ignore it.
struct FatalCase {
  const char *name;
  InternalExpr *(*build)(FieldInfo *field);
  const char *message;
};

const FatalCase kFatalCases[] = {
    {"UnknownKind",
     [](FieldInfo *) {
       // Starts as a valid integer node and then gets a kind the translation does not know; the
       // same 17 must come back at the end of the message.
       InternalExpr *e = InternalExprInt(1);
       e->kind = 17;
       return e;
     },
     "Unsupported expr type in PS_ExprTrans 17"},
    {"MemberOfNonRecord",
     [](FieldInfo *f) {
       // An int operand has no members, so the translation must refuse it even though the field
       // and the result type are present.
       InternalExpr *operand = Typed(InternalExprInt(1), CTypeBasic(CTYPE_INT));
       return Typed(InternalExprMember(operand, f), CTypeBasic(CTYPE_INT));
     },
     "error at SymExec/Trans/PS_ExprTrans 93"},
    {"PointerMemberOfNonPointer",
     [](FieldInfo *f) {
       // The operand is not a pointer at all, so the pointer check fires before the kind of record
       // is looked at.
       InternalExpr *operand = Typed(InternalExprInt(1), CTypeBasic(CTYPE_INT));
       return Typed(InternalExprPtrMember(operand, f), CTypeBasic(CTYPE_INT));
     },
     "Internal check failed: origin->d.FIELDOFPTR.arg->type->t == T_PTR "
     "(SymExec/Trans/PS_ExprTrans:104)"},
    {"PointerMemberOfPointerToInt",
     [](FieldInfo *f) {
       // A pointer to int passes the pointer check and then fails the record check, with the same
       // message as the direct member of a non-record.
       InternalExpr *operand = Typed(InternalExprInt(1), CTypePointer(CTypeBasic(CTYPE_INT)));
       return Typed(InternalExprPtrMember(operand, f), CTypeBasic(CTYPE_INT));
     },
     "error at SymExec/Trans/PS_ExprTrans 93"},
};

TEST(ParsedToCexprDeathTest, InternalPathRefusals) {
  for (const FatalCase &c : kFatalCases) {
    SCOPED_TRACE(c.name);
    // The result of the translation is ignored because the call is expected to end in a fatal
    // error; only the message it leaves is compared.
    std::string got = sem_test::FatalOf([&] {
      FieldInfo field{};
      field.id = 1;
      PS_ExprTrans(sem_test::Kept(c.build(&field)));
    });
    EXPECT_EQ(got, c.message);
  }
}

}  // namespace

namespace {

// The walker recurses once per level: the deepest trees the parser builds
// lower on both paths, in a child so that an overflow shows as a crash.
TEST(ParsedToCexprDeathTest, DeepestTreesLower) {
  EXPECT_EXIT(
      {
        std::string sum = "i";
        for (int32_t n = 1; n < kParseMaxDepth - 8; n++) sum += " + i";
        std::string negations(kParseMaxDepth - 8, '~');
        for (const std::string &stmt : {sum, negations + "i"}) {
          Lowering l(stmt);
          Cexpr *e = ParsedExprToCexpr(l.expr(), l.env());
          InternalExpr *ie = ParsedExprToInternalExpr(l.expr());
          Cexpr *elaborated = PS_ExprTrans(ie);
          // Copying and freeing walk the same depth as lowering, so they are exercised here too.
          Cexpr *copy = CexprDeepCopy(elaborated);
          CexprFree(copy);
          CexprFree(elaborated);
          InternalExprFree(ie);
          CexprFree(e);
        }
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
