// Evaluation of #if and #elif lines.
//
// The line is first expanded as code is (the operand of `defined` left
// alone), then evaluated over 64-bit values that are signed
// (intmax) unless a constant or an operand made them unsigned. Arithmetic
// wraps; only shifts that C leaves undefined or implementation-defined are
// errors, and only where their value is used.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/preproc.h"
#include "frontend/preproc_internal.h"

namespace {

// Bounds the signed range: a literal above it is taken as unsigned, and a signed left shift must
// not go past it.
constexpr uint64_t kIntmaxMax = 0x7fffffffffffffffULL;

// One cursor shared by the whole recursive descent. Conditional calls down level by level to
// Primary, each level asking the next tighter one for its operands and leaving pos just after what
// it consumed. In `1 + 2 * 3`, Additive holds 1 while Multiplicative consumes `2 * 3`, so the sum
// is 1 + 6. The token line is borrowed and must outlive the evaluation.
struct Evaluator {
  const PreprocTokenVec *line;
  int32_t pos;
  const char *directive;
};

// Null means the end of the line, so a caller has to test the result before reading the token.
const PreprocToken *Peek(const Evaluator *ev) {
  return ev->pos < ev->line->count ? &ev->line->tokens[ev->pos] : nullptr;
}

int32_t PeekIs(const Evaluator *ev, int32_t number) {
  const PreprocToken *t = Peek(ev);
  return t != nullptr && t->number == number;
}

int32_t IsIdentifier(const PreprocToken *t) {
  return t != nullptr && (t->number == PT_IDENT || t->number == PT_TIDENT);
}

int64_t AsSigned(uint64_t v) { return static_cast<int64_t>(v); }

PreprocValue Signed(uint64_t v) { return PreprocValue{v, 0}; }
PreprocValue Truth(int32_t b) { return PreprocValue{b ? 1u : 0u, 0}; }

[[noreturn]] void FailAt(const PreprocToken *t, const char *message) {
  SetCurrentLocation(CurrentFileName, t->loc.first_line, t->loc.first_column);
  FatalSyntaxError("%s", message);
}

// Declared ahead because Primary comes back to this loosest level for a parenthesized expression.
PreprocValue Conditional(Evaluator *ev, int32_t unevaluated);

// Expects `defined` to be consumed already and accepts both `defined X` and `defined(X)`. The name
// is looked up as written, which works because the line expansion leaves this operand alone.
PreprocValue Defined(Evaluator *ev) {
  int32_t paren = PeekIs(ev, PT_LPAREN);
  if (paren) ev->pos++;
  const PreprocToken *name = Peek(ev);
  if (!IsIdentifier(name)) {
    if (name != nullptr) FailAt(name, "defined operator in #if expression expects a macro identifier");
    FatalSyntaxError("defined operator in #if expression expects a macro identifier");
  }
  ev->pos++;
  if (paren) {
    if (!PeekIs(ev, PT_RPAREN)) FatalSyntaxError("Missing ')' after defined(...) in #if expression");
    ev->pos++;
  }
  return Truth(PreprocMacroIsDefined(name->value.text));
}

// A number the compiler refuses, or a literal its line end cut off, as the
// scanner hands them on from a directive line; other raw bytes fall through.
void RawTokenError(const PreprocToken *t) {
  const char *text = t->value.text != nullptr ? t->value.text : "";
  if ((text[0] >= '0' && text[0] <= '9') || text[0] == '.')
    FatalSyntaxErrorAt(CurrentFileName, t->loc.first_line, t->loc.first_column,
                       "Invalid numeric literal `%s`", text);
  if (text[0] == '"' || text[0] == '\'')
    FatalSyntaxErrorAt(CurrentFileName, t->loc.first_line, t->loc.first_column, "%s",
                       text[0] == '"' ? "Unterminated string literal"
                                      : "Unterminated character constant");
}

PreprocValue Primary(Evaluator *ev, int32_t unevaluated) {
  const PreprocToken *t = Peek(ev);
  if (t == nullptr) FatalSyntaxError("Missing expression in #if/#elif directive");
  // Moving on before the switch lets Defined and the parenthesis case start at their operand,
  // while t still names the consumed token for messages.
  ev->pos++;
  switch (t->number) {
    case PT_NATLIT:
      // A negated literal becomes its two's complement bits and stays signed: 5 is stored as
      // 0xfffffffffffffffb, which AsSigned reads as -5.
      if (t->value.negated) return PreprocValue{uint64_t{0} - t->value.number, 0};
      // A value that does not fit the signed range turns unsigned even without being marked so:
      // 0x8000000000000000 is one above kIntmaxMax.
      return PreprocValue{t->value.number, t->value.is_unsigned || t->value.number > kIntmaxMax};
    case PT_IDENT:
    case PT_TIDENT:
      if (t->value.text != nullptr && strcmp(t->value.text, "defined") == 0) return Defined(ev);
      // A name still here after expansion counts as 0, so `#if FOO` is false when FOO is not a
      // macro.
      return Signed(0);
    case PT_LPAREN: {
      // Handing on unevaluated keeps a dead branch dead inside parentheses, as in `0 && (1 / 0)`.
      PreprocValue v = Conditional(ev, unevaluated);
      if (!PeekIs(ev, PT_RPAREN)) FatalSyntaxError("Missing ')' in #if expression");
      ev->pos++;
      return v;
    }
    case PT_RAW:
      // Returns only when the text starts neither like a number nor with a quote; the general
      // message below then reports the token.
      RawTokenError(t);
      break;
    default:
      break;
  }
  SetCurrentLocation(CurrentFileName, t->loc.first_line, t->loc.first_column);
  AddErrorHint(
      "#if/#elif expressions support integer constants, macro identifiers, defined(NAME), "
      "unary/binary operators, and parentheses.\n");
  char *text = TokenDescribe(t->number, &t->value);
  FatalSyntaxError("Unsupported token %s in #if expression", text);
}

// Recursing before applying the operator makes prefixes bind from right to left: `-~1` first gives
// ~1 = -2, then 2. At the end of the line Primary is called for its missing-expression error.
PreprocValue Unary(Evaluator *ev, int32_t unevaluated) {
  const PreprocToken *t = Peek(ev);
  if (t == nullptr) return Primary(ev, unevaluated);
  switch (t->number) {
    case PT_PLUS:
      ev->pos++;
      return Unary(ev, unevaluated);
    case PT_MINUS: {
      ev->pos++;
      PreprocValue v = Unary(ev, unevaluated);
      // Subtracting in uint64_t wraps, so negating the smallest signed value gives the same bits
      // back instead of undefined overflow.
      return PreprocValue{0 - v.value, v.is_unsigned};
    }
    case PT_TLIDE: {
      ev->pos++;
      PreprocValue v = Unary(ev, unevaluated);
      return PreprocValue{~v.value, v.is_unsigned};
    }
    case PT_EXCLAM: {
      ev->pos++;
      PreprocValue v = Unary(ev, unevaluated);
      return Truth(v.value == 0);
    }
    default:
      return Primary(ev, unevaluated);
  }
}

// The result stays unsigned because the smallest signed value has magnitude 2^63, which int64_t
// cannot hold.
uint64_t Magnitude(uint64_t v) { return AsSigned(v) < 0 ? 0 - v : v; }

PreprocValue Multiplicative(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = Unary(ev, unevaluated);
  for (;;) {
    const PreprocToken *op = Peek(ev);
    if (op == nullptr ||
        (op->number != PT_STAR && op->number != PT_SLASH && op->number != PT_PERCENT))
      return a;
    ev->pos++;
    PreprocValue b = Unary(ev, unevaluated);
    int32_t is_unsigned = a.is_unsigned || b.is_unsigned;
    uint64_t r;
    if (op->number == PT_STAR) {
      // The low 64 bits of a product are the same for signed and unsigned operands, so one
      // multiplication serves both.
      r = a.value * b.value;
    } else if (b.value == 0) {
      // The operand of a dead branch may divide by zero, as for the compiler.
      if (!unevaluated)
        FatalSyntaxErrorAt(CurrentFileName, op->loc.first_line, op->loc.first_column,
                           "Division by zero in #if/#elif expression");
      r = 0;
    } else if (is_unsigned) {
      r = op->number == PT_SLASH ? a.value / b.value : a.value % b.value;
    } else {
      // Dividing magnitudes avoids the overflow of the smallest signed value divided by -1: 2^63 /
      // 1 is 2^63, whose bits are that smallest value again.
      uint64_t ma = Magnitude(a.value), mb = Magnitude(b.value);
      int32_t a_neg = AsSigned(a.value) < 0, b_neg = AsSigned(b.value) < 0;
      if (op->number == PT_SLASH) {
        r = ma / mb;
        // The quotient truncates toward zero: -7 / 2 gives 7 / 2 = 3, then -3.
        if (a_neg != b_neg) r = 0 - r;
      } else {
        r = ma % mb;
        // The remainder takes the sign of the left operand only: -7 % 2 is -1, while 7 % -2 is 1.
        if (a_neg) r = 0 - r;
      }
    }
    a = PreprocValue{r, is_unsigned};
  }
}

// Folding into a at each turn groups from the left: `10 - 3 - 2` is 7 - 2 = 5.
PreprocValue Additive(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = Multiplicative(ev, unevaluated);
  for (;;) {
    const PreprocToken *op = Peek(ev);
    if (op == nullptr || (op->number != PT_PLUS && op->number != PT_MINUS)) return a;
    ev->pos++;
    PreprocValue b = Multiplicative(ev, unevaluated);
    uint64_t r = op->number == PT_PLUS ? a.value + b.value : a.value - b.value;
    a = PreprocValue{r, a.is_unsigned || b.is_unsigned};
  }
}

[[noreturn]] void ShiftError(const PreprocToken *op, const char *message) {
  FatalSyntaxErrorAt(CurrentFileName, op->loc.first_line, op->loc.first_column, "%s", message);
}

// The result keeps the signedness of the left operand alone; an unsigned count does not make it
// unsigned.
PreprocValue Shift(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = Additive(ev, unevaluated);
  for (;;) {
    const PreprocToken *op = Peek(ev);
    if (op == nullptr || (op->number != PT_LESSLESS && op->number != PT_GREATERGREATER)) return a;
    ev->pos++;
    PreprocValue b = Additive(ev, unevaluated);
    // The count is already parsed, so the cursor is right; skipping the checks keeps `0 && 1 <<
    // 99` from being an error.
    if (unevaluated) continue;
    // An unsigned count of 2^63 or more reads as negative here and is rejected with the others out
    // of range.
    int64_t count = AsSigned(b.value);
    if (count < 0 || count > 63)
      FatalSyntaxErrorAt(CurrentFileName, op->loc.first_line, op->loc.first_column,
                         "Shift count is outside [0, %zu] in #if/#elif expression", (size_t)63);
    int32_t negative = !a.is_unsigned && AsSigned(a.value) < 0;
    if (op->number == PT_LESSLESS) {
      if (!a.is_unsigned && negative)
        ShiftError(op, "Left shift of a negative signed value in #if/#elif expression");
      // The shifted limit is the largest value that still fits. For a count of 62 it is 1, so `1
      // << 62` passes and `2 << 62` stops. Unsigned values skip the test and simply lose their
      // high bits.
      if (!a.is_unsigned && (kIntmaxMax >> count) < a.value)
        ShiftError(op, "Signed left shift overflows intmax_t in #if/#elif expression");
      a.value <<= count;
    } else {
      if (negative)
        ShiftError(op,
                   "Right shift of a negative signed value is implementation-defined in #if/#elif "
                   "expression");
      a.value >>= count;
    }
  }
}

PreprocValue Relational(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = Shift(ev, unevaluated);
  for (;;) {
    const PreprocToken *op = Peek(ev);
    if (op == nullptr || (op->number != PT_LESS && op->number != PT_GREATER &&
                          op->number != PT_LESSEQ && op->number != PT_GREATEREQ))
      return a;
    ev->pos++;
    PreprocValue b = Shift(ev, unevaluated);
    int32_t lt, eq;
    // One unsigned operand makes the comparison unsigned, so -1 against an unsigned 1 compares as
    // 2^64 - 1 and is not less.
    if (a.is_unsigned || b.is_unsigned) {
      lt = a.value < b.value;
    } else {
      lt = AsSigned(a.value) < AsSigned(b.value);
    }
    eq = a.value == b.value;
    int32_t r = 0;
    switch (op->number) {
      case PT_LESS: r = lt; break;
      case PT_GREATER: r = !lt && !eq; break;
      case PT_LESSEQ: r = lt || eq; break;
      default: r = !lt; break;
    }
    // The truth value becomes the next left operand: `3 > 2 > 1` compares 1 > 1 and gives 0.
    a = Truth(r);
  }
}

// Equal bits mean equal values whichever signedness applies, so no signed case is needed.
PreprocValue Equality(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = Relational(ev, unevaluated);
  for (;;) {
    const PreprocToken *op = Peek(ev);
    if (op == nullptr || (op->number != PT_EQEQ && op->number != PT_EXCLAMEQ)) return a;
    ev->pos++;
    PreprocValue b = Relational(ev, unevaluated);
    a = Truth(op->number == PT_EQEQ ? a.value == b.value : a.value != b.value);
  }
}

// "&", "^" and "|", each a level of its own.
PreprocValue BitAnd(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = Equality(ev, unevaluated);
  while (PeekIs(ev, PT_AND)) {
    ev->pos++;
    PreprocValue b = Equality(ev, unevaluated);
    a = PreprocValue{a.value & b.value, a.is_unsigned || b.is_unsigned};
  }
  return a;
}

PreprocValue BitXor(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = BitAnd(ev, unevaluated);
  while (PeekIs(ev, PT_CARET)) {
    ev->pos++;
    PreprocValue b = BitAnd(ev, unevaluated);
    a = PreprocValue{a.value ^ b.value, a.is_unsigned || b.is_unsigned};
  }
  return a;
}

PreprocValue BitOr(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = BitXor(ev, unevaluated);
  while (PeekIs(ev, PT_BAR)) {
    ev->pos++;
    PreprocValue b = BitXor(ev, unevaluated);
    a = PreprocValue{a.value | b.value, a.is_unsigned || b.is_unsigned};
  }
  return a;
}

PreprocValue LogicalAnd(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = BitOr(ev, unevaluated);
  while (PeekIs(ev, PT_ANDAND)) {
    ev->pos++;
    // The right side is parsed even when the left is 0, since the cursor must pass it and its
    // syntax still counts; only errors that depend on values are silenced.
    PreprocValue b = BitOr(ev, unevaluated || a.value == 0);
    a = Truth(a.value != 0 && b.value != 0);
  }
  return a;
}

PreprocValue LogicalOr(Evaluator *ev, int32_t unevaluated) {
  PreprocValue a = LogicalAnd(ev, unevaluated);
  while (PeekIs(ev, PT_BARBAR)) {
    ev->pos++;
    // The mirror of LogicalAnd: a nonzero left side decides the result, so `1 || 1 / 0` is
    // accepted.
    PreprocValue b = LogicalAnd(ev, unevaluated || a.value != 0);
    a = Truth(a.value != 0 || b.value != 0);
  }
  return a;
}

// Both arms are parsed and at most one is evaluated. The last arm recurses here, so `a ? b : c ? d
// : e` groups as `a ? b : (c ? d : e)`.
PreprocValue Conditional(Evaluator *ev, int32_t unevaluated) {
  PreprocValue c = LogicalOr(ev, unevaluated);
  if (!PeekIs(ev, PT_QUESTION)) return c;
  const PreprocToken *question = Peek(ev);
  ev->pos++;
  PreprocValue yes = Conditional(ev, unevaluated || c.value == 0);
  if (!PeekIs(ev, PT_COLON))
    FatalSyntaxErrorAt(CurrentFileName, question->loc.first_line, question->loc.first_column,
                       "Missing ':' after '?' in #if/#elif expression");
  ev->pos++;
  PreprocValue no = Conditional(ev, unevaluated || c.value != 0);
  PreprocValue r = c.value != 0 ? yes : no;
  // Both arms shape the type, even the one not chosen: if the condition picks -1 and the other arm
  // is unsigned, the result is 2^64 - 1 and compares greater than 0.
  r.is_unsigned = yes.is_unsigned || no.is_unsigned;
  return r;
}

}  // namespace

// Reads the rest of the directive line, expands it, and returns 1 when its value is nonzero, else
// 0.
int32_t PreprocEvalCondition(PreprocInput *input, const TokenLocation *directive_loc,
                             const char *directive) {
  auto raw = std::make_unique<PreprocTokenVec>();
  auto line = std::make_unique<PreprocTokenVec>();
  PreprocReadDirectiveTokens(input, raw.get());
  // This also releases the tokens of raw, which leaves only line to release at the end.
  PreprocExpandDirectiveLine(input, raw.get(), line.get());
  for (int32_t i = 0; i < line->count; i++) {
    // The compiler reads true and false as 1 and 0, and bool as any name.
    if (line->tokens[i].number == PT_BOOL) {
      // Primary has no case for PT_BOOL and would reject the token; as a cleared number it reads
      // as a signed 0.
      line->tokens[i].number = PT_NATLIT;
      memset(&line->tokens[i].value, 0, sizeof(TokenValue));
    }
  }
  // Tested after expansion, so a line whose macros all expand to nothing is reported here too.
  if (line->count == 0)
    FatalSyntaxErrorAt(CurrentFileName, directive_loc->first_line, directive_loc->first_column,
                       "%s expects an expression", directive);
  Evaluator ev{line.get(), 0, directive};
  PreprocValue v = Conditional(&ev, 0);
  // Conditional stops at the first token it cannot use, so leftovers such as the second number in
  // `1 2` are caught here.
  if (ev.pos < line->count) {
    const PreprocToken *t = &line->tokens[ev.pos];
    char *text = TokenDescribe(t->number, &t->value);
    SetCurrentLocation(CurrentFileName, t->loc.first_line, t->loc.first_column);
    FatalSyntaxError("Unsupported token %s in %s expression", text, directive);
  }
  PreprocTokenVecRelease(line.get());
  return v.value != 0;
}
