// The annotation writer shared by the stream printer and the string
// renderings, with its two precedence tables and the multi-line form.
#include "frontend/annot_print.h"

#include <cstdlib>
#include <vector>

#include "frontend/parse_print.h"
#include "frontend/parse_print_core.h"
#include "frontend/parse_render.h"
#include "semantics/env.h"

// Turns a parsed assertion tree into annotation text, on a stream or in a string. The entry points
// for streams wrap the file in a PrintOut; WriteAssertion then compares the node's strength with
// the level its position allows, adds parentheses if needed, and hands over to WriteNode, which
// recurses through WriteAssertion for its operands. A larger strength binds more loosely, so 0 is
// an atom and a quantifier, at 25, is the loosest. WriteAssertionLines puts conjuncts, and
// sometimes factors, on lines of their own. The variable here is the left margin in spaces for
// those lines; it is shared state that outlives a call, and single-line output doesn't read it.
int32_t ParsedAssertionPrintIndent = 0;

namespace {

// By ParsedAssertionKind code; PA_BINOP is decided by the operator table.
constexpr int32_t kKindStrength[] = {
    0,   // PA_INT_LIT
    0,   // PA_FLOAT_LIT
    0,   // PA_REAL_LIT
    0,   // PA_VAR
    0,   // PA_LOGIC_VAR
    -1,  // PA_BINOP
    13,  // PA_CONNECTIVE
    2,   // PA_UNOP
    2,   // PA_CAST
    1,   // PA_APPLY
    0,   // PA_TYPED
    1,   // PA_TYPE_APPLY
    2,   // PA_DEREF
    2,   // PA_ADDRESS_OF
    1,   // PA_INDEX
    1,   // PA_DOT
    1,   // PA_ARROW
    25,  // PA_QUANT
    0,   // PA_ENUMERATOR
    0,   // PA_EMP
    0,   // PA_RETURN
    0,   // PA_SIZEOF
    1,   // PA_AT_NAME
    0,   // PA_SHADOW
    0,   // PA_TRUE
    0,   // PA_FALSE
    0,   // PA_STORE
    0,   // PA_HAS_PERMISSION
    0,   // PA_FIELD_ADDRESS
    0,   // PA_POINTER_OFFSET
    0,   // PA_ARR
    20,  // PA_SATISFIES
    0,   // PA_TIME_COST
    0,   // PA_STRING_LIT
    1,   // PA_BRANCH_QUALIFIED
};

// By ParsedBinOp code.
constexpr int32_t kBinOpStrength[] = {
    4,   // +
    4,   // -
    3,   // * (also the separating conjunction)
    3,   // /
    3,   // %
    6,   // <
    6,   // >
    6,   // <=
    6,   // >=
    7,   // ==
    7,   // !=
    11,  // &&
    12,  // ||
    8,   // &
    10,  // |
    9,   // ^
    5,   // <<
    5,   // >>
};

// The strength tables are read by position, so a new kind or operator code needs its row at the
// matching place. These counts follow the table sizes and serve as the bounds checks in
// ParsedAssertionPrecedence.
constexpr int32_t kKindCount = sizeof(kKindStrength) / sizeof(kKindStrength[0]);
constexpr int32_t kBinOpCount = sizeof(kBinOpStrength) / sizeof(kBinOpStrength[0]);

// A null node gives false, so callers can pass a child pointer without testing it first.
bool IsBinOp(const ParsedAssertion *node, int32_t op) {
  return node != nullptr && node->kind == PA_BINOP && node->op == op;
}

void WriteQuantGroupHead(PrintOut *out, const ParsedAssertion *node,
                         const ParsedAssertion **body);

// f applied to a, then b is written f(a, b): the innermost head with level
// 1, then the arguments from the innermost application outwards.
void WriteApply(PrintOut *out, const ParsedAssertion *node) {
  // The walk meets the last argument first, hence the backward loop below. For f applied to a and
  // then b, args is [b, a] and the output is f(a, b).
  std::vector<const ParsedAssertion *> args;
  const ParsedAssertion *head = node;
  while (head != nullptr && head->kind == PA_APPLY) {
    args.push_back(head->argument);
    head = head->function;
  }
  // Level 1 leaves names and postfix forms bare but groups a looser head, so a dereferenced head
  // of strength 2 comes out as (*f)(a).
  WriteAssertion(out, head, 1);
  OutPuts(out, "(");
  for (size_t i = args.size(); i > 0; i--) {
    if (i != args.size()) OutPuts(out, ", ");
    WriteAssertion(out, args[i - 1], kBare);
  }
  OutPuts(out, ")");
}

// The comma belongs to the optional part: with a type the caller's text reads store(p, T, v),
// without one store(p, v).
void WriteOptionalTypeName(PrintOut *out, const ParsedTypeName *type_name) {
  if (type_name == nullptr) return;
  OutPuts(out, ", ");
  WriteTypeName(out, type_name);
}

// The string form arrives as a heap copy that is freed here. The stream form puts the text between
// quotes as it stands, and a null text becomes an empty pair of quotes.
void WriteStringLiteral(PrintOut *out, const char *text) {
  if (PrintOutIsString(out)) {
    char *quoted = StringLiteralToString(text);
    OutPuts(out, quoted);
    free(quoted);
  } else {
    OutPrintf(out, "\"%s\"", text != nullptr ? text : "");
  }
}

// Needs a non-null node, which WriteAssertion has already checked. Outer parentheses are the
// caller's job, so calling this directly for an operand would lose its grouping.
void WriteNode(PrintOut *out, const ParsedAssertion *node) {
  int32_t strength = ParsedAssertionPrecedence(node);
  switch (static_cast<ParsedAssertionKind>(node->kind)) {
    case PA_INT_LIT:
      // The cast makes the argument match %llu whatever the field's own width, and no minus sign
      // is ever written.
      OutPrintf(out, "%llu", static_cast<unsigned long long>(node->int_value));
      return;
    case PA_FLOAT_LIT:
      // A string target needs the text as a heap copy, freed once appended; a stream target lets
      // the value print itself straight to the file.
      if (PrintOutIsString(out)) {
        char *text = FloatValueToText(&node->float_value);
        OutPuts(out, text);
        free(text);
      } else {
        FloatValuePrintText(&node->float_value, out->file);
      }
      return;
    case PA_REAL_LIT:
      if (PrintOutIsString(out)) {
        char *text = RealLitText(node->real_value);
        OutPuts(out, text);
        free(text);
      } else {
        RealLitPrint(node->real_value, out->file);
      }
      return;
    case PA_VAR:
      OutPuts(out, node->name);
      return;
    case PA_ENUMERATOR:
      OutPuts(out, node->name);
      return;
    case PA_LOGIC_VAR:
      if (node->logic_var != nullptr) OutPuts(out, node->logic_var->name);
      return;
    case PA_BINOP:
      WriteAssertion(out, node->left, strength);
      OutPuts(out, " ");
      OutBinOp(out, node->op);
      OutPuts(out, " ");
      // One level tighter than the left side, which makes operators group to the left. With
      // strength 4 for minus, (a - b) - c prints as a - b - c because 4 is not above 4, while a -
      // (b - c) keeps its parentheses because 4 is above 3.
      WriteAssertion(out, node->right, strength - 1);
      return;
    case PA_CONNECTIVE:
      // Connectives have strength 13, so level 12 here and 13 on the right make them group to the
      // right: a => (b => c) loses its parentheses and (a => b) => c keeps them.
      WriteAssertion(out, node->left, 12);
      if (PrintOutIsString(out)) {
        OutPuts(out, ConnectiveSpelling(node->op));
      } else if (node->op == 0) {
        OutPuts(out, " => ");
      } else if (node->op == 1) {
        OutPuts(out, " <=> ");
      }
      WriteAssertion(out, node->right, 13);
      return;
    case PA_UNOP:
      OutUnOp(out, node->op);
      WriteAssertion(out, node->operand, 2);
      return;
    case PA_CAST:
      OutPuts(out, "(");
      WriteTypeName(out, node->type_name);
      OutPuts(out, ")");
      WriteAssertion(out, node->operand, 2);
      return;
    case PA_DEREF:
      OutPuts(out, "*");
      // An explicit type goes in braces between the star and the operand, as in *{T}p.
      if (node->type_name != nullptr) {
        OutPuts(out, "{");
        WriteTypeName(out, node->type_name);
        OutPuts(out, "}");
      }
      WriteAssertion(out, node->operand, 2);
      return;
    case PA_ADDRESS_OF:
      OutPuts(out, "&");
      WriteAssertion(out, node->operand, 2);
      return;
    case PA_SHADOW:
      OutPuts(out, "#");
      // Level 0 groups everything but atoms, so even a postfix operand such as a.b is written
      // #(a.b).
      WriteAssertion(out, node->operand, 0);
      return;
    case PA_APPLY:
      WriteApply(out, node);
      return;
    case PA_TYPED:
      OutPuts(out, "(");
      WriteAssertion(out, node->operand, kBare);
      OutPuts(out, " : ");
      WriteAtype(out, node->written_type);
      OutPuts(out, ")");
      return;
    case PA_TYPE_APPLY:
      WriteAssertion(out, node->operand, 1);
      WriteTypeArgList(out, node->type_args);
      return;
    case PA_INDEX:
      WriteAssertion(out, node->operand, 1);
      OutPuts(out, "[");
      WriteAssertion(out, node->index, kBare);
      OutPuts(out, "]");
      return;
    case PA_DOT:
    case PA_ARROW: {
      const char *field = node->field_name != nullptr ? node->field_name : "";
      WriteAssertion(out, node->operand, 1);
      OutPuts(out, node->kind == PA_DOT ? "." : "->");
      // With a type, the braces hold both type and field, as in p->{T.f}; without one, the plain
      // field name follows.
      if (node->type_name != nullptr) {
        OutPuts(out, "{");
        WriteTypeName(out, node->type_name);
        OutPrintf(out, ".%s}", field);
      } else {
        OutPuts(out, field);
      }
      return;
    }
    case PA_AT_NAME:
      WriteAssertion(out, node->operand, 1);
      OutPrintf(out, "@%s", node->name != nullptr ? node->name : "");
      return;
    case PA_BRANCH_QUALIFIED:
      WriteAssertion(out, node->operand, 1);
      // The doubled percent sign prints one, so branch b gives x[%b].
      OutPrintf(out, "[%%%s]", node->branch != nullptr ? node->branch : "");
      return;
    case PA_QUANT: {
      const ParsedAssertion *body = nullptr;
      // The head consumes the whole run of like quantifiers, so printing must go on from the body
      // it returns and not from node->body, which would repeat binders.
      WriteQuantGroupHead(out, node, &body);
      OutPuts(out, ", ");
      WriteAssertion(out, body, kBare);
      return;
    }
    case PA_EMP:
      OutPuts(out, "emp");
      return;
    case PA_RETURN:
      OutPuts(out, "__return");
      return;
    case PA_TRUE:
      OutPuts(out, "__true");
      return;
    case PA_FALSE:
      OutPuts(out, "__false");
      return;
    case PA_TIME_COST:
      OutPuts(out, "__time_cost");
      return;
    case PA_SIZEOF:
      OutPuts(out, "sizeof(");
      WriteTypeName(out, node->type_name);
      OutPuts(out, ")");
      return;
    case PA_STORE:
      OutPuts(out, "store(");
      WriteAssertion(out, node->pointer, kBare);
      WriteOptionalTypeName(out, node->type_name);
      OutPuts(out, ", ");
      WriteAssertion(out, node->value, kBare);
      OutPuts(out, ")");
      return;
    case PA_HAS_PERMISSION:
      OutPuts(out, "has_permission(");
      WriteAssertion(out, node->pointer, kBare);
      WriteOptionalTypeName(out, node->type_name);
      OutPuts(out, ")");
      return;
    case PA_FIELD_ADDRESS:
      OutPuts(out, "field_address(");
      WriteAssertion(out, node->pointer, kBare);
      WriteOptionalTypeName(out, node->type_name);
      OutPrintf(out, ", %s)",
                node->field_name != nullptr ? node->field_name : "");
      return;
    case PA_POINTER_OFFSET:
      OutPuts(out, "pointer_offset(");
      WriteAssertion(out, node->pointer, kBare);
      OutPuts(out, ", ");
      WriteAssertion(out, node->index, kBare);
      OutPuts(out, ", ");
      WriteTypeName(out, node->type_name);
      OutPuts(out, ")");
      return;
    case PA_ARR:
      OutPuts(out, "Arr(");
      WriteAssertion(out, node->pointer, kBare);
      WriteOptionalTypeName(out, node->type_name);
      OutPuts(out, ", ");
      WriteAssertion(out, node->length, kBare);
      OutPuts(out, ", ");
      WriteAssertion(out, node->contents, kBare);
      OutPuts(out, ")");
      return;
    case PA_SATISFIES:
      WriteAssertion(out, node->operand, kBare);
      OutPuts(out, " |= ");
      // PrintIndentLevel is shared with the other writers. The raise covers the type name and the
      // spec, and must be undone before returning or all later output would stay shifted.
      PrintIndentLevel += 2;
      WriteTypeName(out, node->type_name);
      OutPuts(out, "\n");
      WriteFuncSpec(out, node->spec, false, false);
      PrintIndentLevel -= 2;
      return;
    case PA_STRING_LIT:
      WriteStringLiteral(out, node->text);
      return;
  }
  // Kinds outside the table write nothing.
}

// Writes the quantifier word and the binders of every directly nested
// quantifier of the same kind; *body receives the first other node.
void WriteQuantGroupHead(PrintOut *out, const ParsedAssertion *node,
                         const ParsedAssertion **body) {
  int32_t q = node->quantifier;
  if (PrintOutIsString(out)) {
    OutPuts(out, QuantifierWord(q));
  } else if (q == PQ_FORALL) {
    OutPuts(out, "forall");
  } else if (q == PQ_EXISTS) {
    OutPuts(out, "exists");
  }
  const ParsedAssertion *n = node;
  // Equal quantifiers merge, so forall x, forall y, P becomes forall x y, P. A different
  // quantifier ends the run and becomes the body, to be written with its own word.
  while (n != nullptr && n->kind == PA_QUANT && n->quantifier == q) {
    OutPuts(out, n->bracketed ? " [" : " ");
    const char *name = n->name != nullptr ? n->name : "";
    if (n->binder_type != nullptr) {
      OutPrintf(out, "(%s : ", name);
      WriteAtype(out, n->binder_type);
      OutPuts(out, ")");
    } else {
      OutPuts(out, name);
    }
    if (n->bracketed) OutPuts(out, "]");
    n = n->body;
  }
  *body = n;
}

// Conjunct chain (op &&, right level 10, leaf level 11) and factor chain
// (op *, right level 2, leaf level 3).
void WriteChain(PrintOut *out, const ParsedAssertion *node, int32_t op) {
  // The levels match what WriteNode gives these operators, so splitting over lines doesn't change
  // the grouping. A nested && on the right has strength 11 against level 10 and stays on one line
  // in parentheses.
  bool conj = op == PBO_LAND;
  if (IsBinOp(node, op)) {
    // Left operands come first, so a left-nested chain prints in source order. The leftmost leaf
    // indents itself in the branch below; each later operand is indented after the line break.
    WriteChain(out, node->left, op);
    OutPuts(out, conj ? " &&\n" : " *\n");
    OutSpaces(out, ParsedAssertionPrintIndent);
    WriteAssertion(out, node->right, conj ? 10 : 2);
  } else {
    OutSpaces(out, ParsedAssertionPrintIndent);
    WriteAssertion(out, node, conj ? 11 : 3);
  }
}

}  // namespace

// Operators are looked up before the kind table, whose entry for them is -1 and would never call
// for parentheses. A null node or a kind outside the table counts as an atom.
int32_t ParsedAssertionPrecedence(const ParsedAssertion *node) {
  if (node == nullptr) return 0;
  if (node->kind == PA_BINOP) {
    int32_t op = node->op;
    // An operator outside the table writes nothing; keep it grouped.
    return op >= 0 && op < kBinOpCount ? kBinOpStrength[op] : 12;
  }
  return node->kind >= 0 && node->kind < kKindCount ? kKindStrength[node->kind] : 0;
}

// Equal strength needs no parentheses; only a looser node gets them. A null node writes nothing at
// all.
void WriteAssertion(PrintOut *out, const ParsedAssertion *node, int32_t level) {
  if (node == nullptr) return;
  bool parens = ParsedAssertionPrecedence(node) > level;
  if (parens) OutPuts(out, "(");
  WriteNode(out, node);
  if (parens) OutPuts(out, ")");
}

// Ends its output with exactly one line break of its own, even for a null node. In the quantifier
// case the recursive call on the body supplies it, hence the early return.
void WriteAssertionLines(PrintOut *out, const ParsedAssertion *node) {
  if (node != nullptr && node->kind == PA_QUANT) {
    const ParsedAssertion *body = nullptr;
    WriteQuantGroupHead(out, node, &body);
    OutPuts(out, ",\n");
    ParsedAssertionPrintIndent = 4;
    WriteAssertionLines(out, body);
    // The margin goes back to 0, not to its earlier value, so a margin set by a caller is lost
    // once a quantifier has been printed.
    ParsedAssertionPrintIndent = 0;
    return;
  }
  // Factors get their own lines only when the last conjunct is a product: a && b && c * d takes
  // four lines. A product elsewhere, or one standing alone, stays on a single line. The first test
  // also proves node non-null before node->right is read.
  if (IsBinOp(node, PBO_LAND) && IsBinOp(node->right, PBO_MUL)) {
    WriteChain(out, node->left, PBO_LAND);
    OutPuts(out, " &&\n");
    WriteChain(out, node->right, PBO_MUL);
  } else if (IsBinOp(node, PBO_LAND)) {
    WriteChain(out, node, PBO_LAND);
  } else {
    // The body of a quantifier keeps its indentation on its own line too.
    OutSpaces(out, ParsedAssertionPrintIndent);
    WriteAssertion(out, node, kBare);
  }
  OutPuts(out, "\n");
}

// Single-line form, with no line break added at the end.
void ParsedAssertionPrint(FILE *out, const ParsedAssertion *node) {
  PrintOut o{out, nullptr};
  WriteAssertion(&o, node, kBare);
}

void ParsedAssertionPrintStdout(const ParsedAssertion *node) { ParsedAssertionPrint(stdout, node); }

// Starts from whatever margin is currently set, since nothing here clears it first.
void ParsedAssertionPrintLines(FILE *out, const ParsedAssertion *node) {
  PrintOut o{out, nullptr};
  WriteAssertionLines(&o, node);
}

void ParsedAssertionPrintIndentReset() { ParsedAssertionPrintIndent = 0; }
