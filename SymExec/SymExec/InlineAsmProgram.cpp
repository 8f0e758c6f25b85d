// The AT&T template parser: statements, operands, jump targets, the cyclic
// flag, live flags and the refusals of what the compiler would not keep to.
#include "SymExec/SymExec/InlineAsmProgram.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SymExec/SymExec/InlineAsmAlu.h"
#include "assertions/expr_val.h"
#include "common/diag.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "frontend/partial_program.h"
#include "semantics/const_eval.h"
#include "semantics/ctype.h"
#include "semantics/env.h"
#include "semantics/nimbratype.h"

namespace {

// Indexed by instruction kind, so the order must follow the kind constants. The last two entries
// serve AsmMnemonicName; ParseInstruction stops its search at leaq, so a template cannot spell
// them as instructions.
const char *const kMnemonics[30] = {
    "movl", "addl", "subl", "incl", "decl", "negl", "andl", "orl",  "xorl", "notl",
    "shll", "shrl", "sarl", "cmpl", "testl", "jmp", "je",   "jne",  "jl",   "jle",
    "jg",   "jge",  "jb",   "jbe",  "ja",    "jae", "movq", "leaq", "label", "annotation",
};

// Does not return, and the callers rely on that: they go on to use an operand number or a kind
// without testing it again. The text goes through %s, so a percent sign in a quoted mnemonic is
// harmless to the formatting.
[[noreturn]] void Unsupported(const char *what) {
  FatalSymexecError(
      "Inline assembly instruction executor does not support %s (inline asm execution profile)",
      what);
}

// The kind tests here are range checks, so the jump kinds and the shift kinds must each stay
// contiguous in the enumeration.
bool IsJump(int32_t kind) { return kind >= ASM_JMP && kind <= ASM_JAE; }
bool IsShift(int32_t kind) { return kind >= ASM32_SHL && kind <= ASM32_SAR; }
bool IsUnary(int32_t kind) {
  return kind == ASM32_INC || kind == ASM32_DEC || kind == ASM32_NEG || kind == ASM32_NOT;
}
// Instructions whose destination gets a new value.
bool WritesDestination(int32_t kind) {
  // cmpl and testl fall outside these ranges because they compute flags and drop the result. The
  // input-only check and the early-clobber check both depend on this.
  return (kind >= ASM32_MOV && kind <= ASM32_SAR) || kind == ASM64_MOVQ || kind == ASM64_LEAQ;
}

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) b++;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) e--;
  return s.substr(b, e - b);
}

// Operand number 0 is valid, so "no operand" and "no index" have to be -1 and the zero fill alone
// is not enough.
void OperandInit(AsmInstrOperand *op) {
  memset(static_cast<void *>(op), 0, sizeof(*op));
  op->member = -1;
  op->index = -1;
}

void OperandRelease(AsmInstrOperand *op) {
  NimbratypeFree(op->type);
  ExprValFree(op->value);
  op->type = nullptr;
  op->value = nullptr;
}

// The struct assignment first shares the owned pointers; type and value are then replaced by deep
// copies, so that both operands can be released independently.
void OperandCopy(AsmInstrOperand *to, const AsmInstrOperand *from) {
  *to = *from;
  to->type = from->type != nullptr ? NimbratypeDeepCopy(from->type) : nullptr;
  to->value = ExprValDeepCopy(from->value);
}

// Negative numbers are built as a negation of their magnitude, so -8 becomes NEG(8). The unsigned
// subtraction also gives the right magnitude for the smallest int64, whose signed negation would
// overflow.
ExprVal *SignedConst(int64_t v) {
  if (v >= 0) return ExprValNewConst(static_cast<uint64_t>(v));
  return ExprValNewUnop(EXPR_UNOP_NEG, ExprValNewConst(0 - static_cast<uint64_t>(v)));
}

// A number with an optional base prefix (0x, 0b, leading 0 octal) from
// text[*at]; false when no digit is there. *over on 64-bit overflow.
bool ReadMagnitude(const char *text, size_t *at, uint64_t *value, bool *over) {
  size_t j = *at;
  int base = 10;
  if (text[j] == '0' && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
    base = 16;
    j += 2;
  } else if (text[j] == '0' && (text[j + 1] == 'b' || text[j + 1] == 'B')) {
    base = 2;
    j += 2;
  } else if (text[j] == '0') {
    base = 8;
  }
  size_t start = j;
  uint64_t v = 0;
  *over = false;
  for (;; j++) {
    char c = text[j];
    // A character that is no hex digit counts as 99, which ends the number in every base. A digit
    // too big for the base ends it as well: "19" stops at the 9, while "019" is octal and stops at
    // the 9 with value 1.
    int digit = isdigit(static_cast<unsigned char>(c))    ? c - '0'
                : isxdigit(static_cast<unsigned char>(c)) ? tolower(c) - 'a' + 10
                                                           : 99;
    if (digit >= base) break;
    // The 128-bit product shows the overflow before the value is cut to 64 bits. Once set, *over
    // stays set while the remaining digits are consumed, so the caller still learns where the
    // number ends.
    unsigned __int128 next = static_cast<unsigned __int128>(v) * static_cast<unsigned>(base) +
                             static_cast<unsigned>(digit);
    if (next > UINT64_MAX) *over = true;
    v = static_cast<uint64_t>(next);
  }
  // In octal the leading 0 is itself read as a digit, so "0" gives 0 and "010" gives 8. A bare
  // "0x" or "0b" has no digit after its prefix and fails.
  if (j == start && base != 8) return false;
  *at = j;
  *value = v;
  return true;
}

// A whole signed number: sign, digits; false when the text is anything else.
bool WholeNumber(const char *text, int64_t *value, bool *fits) {
  size_t j = 0;
  bool negative = false;
  if (text[j] == '+' || text[j] == '-') negative = text[j++] == '-';
  if (!isdigit(static_cast<unsigned char>(text[j]))) return false;
  uint64_t magnitude = 0;
  bool over = false;
  // The number must reach the end of the text, so "8(%0)" returns false and can still be parsed as
  // a memory form. A number outside signed 32 bits returns true with *fits false, which lets the
  // caller refuse it with its own message; *value then holds just the low 32 bits with the sign
  // applied.
  if (!ReadMagnitude(text, &j, &magnitude, &over) || text[j] != '\0') return false;
  *fits = !over && magnitude <= (negative ? 0x80000000ull : 0x7FFFFFFFull);
  *value = negative ? -static_cast<int64_t>(magnitude & 0xFFFFFFFFull)
                    : static_cast<int64_t>(magnitude & 0xFFFFFFFFull);
  return true;
}

// %N or %[name] with optional k/q; returns the operand number.
int32_t OperandReference(const char *text, AsmUnit *unit, const char **end) {
  // With a null end the reference must be the whole text; otherwise *end receives the place behind
  // it. The result is an index into unit->operands, already checked against operand_count.
  if (text[0] != '%') Unsupported("direct addresses, labels or addressing expressions");
  size_t j = 1;
  bool modifier = false;
  // The letter counts as a modifier when a digit or a bracket follows, as in %k0 or %q[name]. A
  // doubled percent or another letter falls through to the refusal of fixed registers.
  if ((text[j] == 'k' || text[j] == 'q') && (isdigit(static_cast<unsigned char>(text[j + 1])) ||
                                             text[j + 1] == '[')) {
    modifier = true;
    j++;
  }
  int32_t number = -1;
  if (text[j] == '[') {
    const char *close = strchr(text + j, ']');
    if (close == nullptr || (end == nullptr && close[1] != '\0')) Unsupported("a malformed named operand");
    std::string name(text + j + 1, close);
    for (uint32_t i = 0; i < unit->operand_count; i++) {
      const char *own = unit->operands[i].gnu->name;
      if (own != nullptr && name == own) number = static_cast<int32_t>(i);
    }
    if (number < 0) Unsupported("an unknown operand");
    if (end != nullptr) *end = close + 1;
  } else if (isdigit(static_cast<unsigned char>(text[j]))) {
    uint64_t value = 0;
    while (isdigit(static_cast<unsigned char>(text[j]))) {
      // The value stops growing once it reaches a million, so a long run of digits cannot wrap
      // round to a valid operand number. The digits are still consumed.
      if (value < 1000000) value = value * 10 + static_cast<uint64_t>(text[j] - '0');
      j++;
    }
    if (value >= unit->operand_count || (end == nullptr && text[j] != '\0')) {
      Unsupported("a malformed operand index");
    }
    number = static_cast<int32_t>(value);
    if (end != nullptr) *end = text + j;
  } else {
    Unsupported("fixed registers or operand modifiers");
  }
  // Tested last because the operand's kind is known only after the number or the name has been
  // resolved.
  if (modifier && unit->operands[number].kind != ASM_REG) Unsupported("%k on a non-register");
  return number;
}

Nimbratype *VoidPointer() { return NimbratypePointer(NimbratypeVoid()); }

// Parses disp(base,index,scale) into displacement, member, index and scale. The caller has already
// found an opening parenthesis. For 8(%1,%2,4) the result is displacement 8, member 1, index 2 and
// scale 4. When there is a base, result->type stays null and AsmOperandType derives it later.
void ParseMemoryForm(AsmInstrOperand *result, const char *text, AsmUnit *unit, int32_t wide) {
  const char *open = strchr(text, '(');
  const char *close = strrchr(text, ')');
  if (close == nullptr || close[1] != '\0' || close < open) Unsupported("a malformed effective address");
  std::string disp = Trim(std::string(text, open));
  result->memory = 1;
  // An empty displacement keeps the 0 set by OperandInit.
  if (!disp.empty()) {
    int64_t value = 0;
    bool fits = false;
    if (!WholeNumber(disp.c_str(), &value, &fits) || !fits) Unsupported("a non-disp32 offset");
    result->displacement = value;
  }
  std::string inner(open + 1, close);
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    size_t comma = inner.find(',', from);
    // The split yields at least one part even for "()", so parts[0] exists below. "(,%1,4)" yields
    // an empty part, "%1" and "4".
    parts.push_back(Trim(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (parts.size() > 3) Unsupported("a malformed effective address");
  if (parts.size() >= 2) {
    if (parts[1].empty() || parts[1][0] != '%') Unsupported("a non-register address index");
    int32_t index = OperandReference(parts[1].c_str(), unit, nullptr);
    const AsmOperand *op = &unit->operands[index];
    if (op->kind != ASM_REG) Unsupported("a non-register address index");
    Nimbratype *type = TransType(op->ctype);
    // The index enters a 64-bit address computation, so a 32-bit operand is refused rather than
    // silently extended.
    bool ok = type != nullptr && (type->t == NT_INT64 || type->t == NT_POINTER);
    NimbratypeFree(type);
    if (!ok) Unsupported("a non-64-bit address index");
    result->index = index;
    result->scale = 1;
    if (parts.size() == 3) {
      const std::string &s = parts[2];
      if (s.size() != 1 || (s[0] != '1' && s[0] != '2' && s[0] != '4' && s[0] != '8')) {
        Unsupported("an invalid address scale");
      }
      result->scale = s[0] - '0';
    }
  }
  // Without a base there is no pointee to take the access type from. The type is therefore fixed
  // here by the instruction's width, and member stays -1.
  if (parts[0].empty() && parts.size() >= 2) {
    result->base_less = 1;
    result->type = wide ? VoidPointer() : NimbratypeInt(0);
    return;
  }
  if (parts[0].empty() || parts[0][0] != '%' || parts[0][1] == '%') {
    Unsupported("an effective address without a pointer base register");
  }
  int32_t base = OperandReference(parts[0].c_str(), unit, nullptr);
  const AsmOperand *op = &unit->operands[base];
  CType *type = CTypeResolveAlias(op->ctype);
  // The base must have a C pointer type, since its pointee decides the type of the access in
  // AsmOperandType.
  if (op->kind != ASM_REG || type == nullptr || type->tag != CTYPE_POINTER) {
    Unsupported("an effective address without a pointer base register");
  }
  result->member = base;
}

// Parses a "$" number; blanks may stand before and after the sign. The digits may carry a base
// prefix, so $0x10 gives 16.
void ParseLiteral(AsmInstrOperand *result, const char *text, int32_t wide) {
  size_t j = 1;
  while (text[j] == ' ' || text[j] == '\t') j++;
  bool negative = false;
  if (text[j] == '+' || text[j] == '-') negative = text[j++] == '-';
  while (text[j] == ' ' || text[j] == '\t') j++;
  if (!isdigit(static_cast<unsigned char>(text[j]))) Unsupported("symbolic or malformed literal immediates");
  uint64_t magnitude = 0;
  bool over = false;
  if (!ReadMagnitude(text, &j, &magnitude, &over)) Unsupported("symbolic or malformed literal immediates");
  if (over || text[j] != '\0') Unsupported("a literal outside imm32");
  // The 32-bit form accepts both readings of a word, from -0x80000000 to 0xFFFFFFFF. The wide form
  // accepts any 64-bit magnitude, or down to -2^63 when negative; the tighter limit for a movq to
  // memory is checked in CheckInstruction, where the destination is known.
  if (wide) {
    if (negative && magnitude > 0x8000000000000000ull) Unsupported("a literal outside imm32");
  } else if ((negative && magnitude > 0x80000000ull) || (!negative && magnitude > 0xFFFFFFFFull)) {
    Unsupported("a literal outside imm32");
  }
  result->immediate = 1;
  result->value = ExprValNewConst(magnitude);
  // CheckInstruction relies on this shape: a negative literal is a negation over a constant, any
  // other literal a plain constant.
  if (negative) result->value = ExprValNewUnop(EXPR_UNOP_NEG, result->value);
}

// The value an immediate GNU operand holds: its constant, or its object's
// address.
void GnuImmediateValue(AsmInstrOperand *result, const AsmOperand *op, SymbolEnv *env) {
  // Leaves result->value null when the operand is no immediate or when its object has no address
  // variable.
  if (op->kind != ASM_IMM) return;
  if (op->object_id != 0) {
    ProgVar *var = EnvFindProgVarById(op->object_id, env);
    if (var == nullptr || var->addr_id == 0) return;
    AsmInstrOperand where{};
    where.displacement = op->object_offset;
    ExprVal *base = ExprValNewVar(var->addr_id);
    // An object's address is its address variable plus the byte offset, built by the same helper
    // as template symbols. The base remains owned here and is freed afterwards.
    result->value = AsmAddress(base, nullptr, &where, env);
    ExprValFree(base);
    return;
  }
  result->value = SignedConst(ConstExprEvalInt64(op->gnu->expr));
}

const AsmSymbolRef *SymbolAt(const AsmUnit *unit, uint32_t position) {
  for (const AsmSymbolRef *r = unit->symbols; r != nullptr; r = r->next) {
    if (r->position == position) return r;
  }
  return nullptr;
}

// Takes the object and its offset from ref, which was found by position; the text is scanned just
// to check that nothing else is attached. "$name+4" becomes an immediate, "name+4(%%rip)" a memory
// operand at a fixed address.
void ParseSymbol(AsmInstrOperand *result, const char *text, const AsmSymbolRef *ref,
                 SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(static_cast<int32_t>(ref->object_id), env);
  if (var == nullptr || var->addr_id == 0) Unsupported("a symbol without a C object address");
  size_t j = ref->rip ? 0 : 1;
  while (isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_') j++;
  if ((text[j] == '+' || text[j] == '-') && isdigit(static_cast<unsigned char>(text[j + 1]))) {
    j++;
    while (isalnum(static_cast<unsigned char>(text[j]))) j++;
  }
  // The register appears with a doubled percent because the template text is still unexpanded.
  // Nothing may follow it, not even a blank.
  bool well_formed = ref->rip ? strcmp(text + j, "(%%rip)") == 0 : text[j] == '\0';
  if (!well_formed) Unsupported("a malformed symbol reference");
  if (ref->rip) {
    result->absolute = 1;
    result->symbol_kind = ASM_SYM_RIP;
  } else {
    result->immediate = 1;
    result->symbol_kind = ASM_SYM_ADDRESS;
  }
  result->type = TransType(var->ctype);
  // Must be set before AsmAddress runs, as that call reads the offset from result.
  result->displacement = ref->offset;
  ExprVal *base = ExprValNewVar(var->addr_id);
  result->value = AsmAddress(base, nullptr, result, env);
  ExprValFree(base);
}

// ---- Operand views ---------------------------------------------------------------

bool IsNumberLiteral(const AsmInstrOperand *op) {
  // A "$name" operand is a template immediate as well, but its value is an address and not a
  // number, so it must not pass the literal checks.
  return AsmOperandIsTemplateImmediate(op) && op->symbol_kind == ASM_SYM_NONE;
}

bool IsImmediate(const AsmUnit *unit, const AsmInstrOperand *op) {
  return op->immediate || AsmOperandIsGnuImmediate(unit, op);
}

// Memory the operands do not declare.
bool IsUndeclaredMemory(const AsmInstrOperand *op) { return op->memory || op->absolute; }

// AsmOperandType returns an owned copy, freed here after the test. An operand without a type fails
// the test.
bool TypeIs(const AsmUnit *unit, const AsmInstrOperand *op, bool (*test)(const Nimbratype *)) {
  Nimbratype *type = AsmOperandType(unit, op);
  bool ok = type != nullptr && test(type);
  NimbratypeFree(type);
  return ok;
}

bool IsInt32(const Nimbratype *t) { return t->t == NT_INT32; }
bool IsPointerNt(const Nimbratype *t) { return t->t == NT_POINTER; }

// ---- Statements ------------------------------------------------------------------

struct Builder {
  // Collects the instruction list in template order. Indices start at 1, which leaves 0 free to
  // mean "no target".
  AsmUnit *unit;
  SymbolEnv *env;
  AsmInstr *head = nullptr;
  AsmInstr *tail = nullptr;
  uint32_t count = 0;
};

AsmInstr *Append(Builder *b, int32_t kind) {
  AsmInstr *instr = static_cast<AsmInstr *>(xmalloc(sizeof(AsmInstr)));
  memset(static_cast<void *>(instr), 0, sizeof(AsmInstr));
  instr->kind = kind;
  OperandInit(&instr->source);
  OperandInit(&instr->destination);
  // The index is the instruction's position in the list. Jump targets, Edges and Index depend on
  // it, so an instruction inserted later would require renumbering.
  instr->index = ++b->count;
  if (b->tail != nullptr) {
    b->tail->next = instr;
  } else {
    b->head = instr;
  }
  b->tail = instr;
  return instr;
}

bool LabelChar(const std::string &s, size_t i) {
  char c = s[i];
  return isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}

// Operand text [begin, end) of buf, trimmed, parsed.
void ParseOperandAt(AsmInstrOperand *result, std::string &buf, size_t begin, size_t end,
                    Builder *b, int32_t wide, uint32_t offset) {
  while (begin < end && isspace(static_cast<unsigned char>(buf[begin]))) begin++;
  while (end > begin && isspace(static_cast<unsigned char>(buf[end - 1]))) end--;
  std::string piece = buf.substr(begin, end - begin);
  // The symbol references are found by their template position.
  std::string statement(begin, ' ');
  statement += piece;
  // The padding puts the operand at its own column, so that AsmOperandParse can compute its
  // template position by pointer difference: column 5 of a statement that starts at offset 20
  // gives 25.
  AsmOperandParse(result, statement.c_str() + begin, b->unit, wide, b->env, statement.c_str(), offset);
}

// Refuses operand combinations outside the supported profile and normalises two source forms:
// shift counts and object-address immediates. It needs both operands parsed and the movabs mark
// set.
void CheckInstruction(AsmInstr *instr, const AsmUnit *unit) {
  int32_t kind = instr->kind;
  AsmInstrOperand *src = &instr->source;
  AsmInstrOperand *dst = &instr->destination;
  if (IsShift(kind)) {
    bool ok = false;
    int64_t count = 0;
    if (IsNumberLiteral(src) && src->value != nullptr) {
      if (src->value->tag == EXPR_VAL_CONST && src->value->const_value <= 255) {
        count = static_cast<int64_t>(src->value->const_value);
        ok = true;
      }
    } else if (AsmOperandIsGnuImmediate(unit, src) && unit->operands[src->member].object_id == 0) {
      count = ConstExprEvalInt64(unit->operands[src->member].gnu->expr);
      ok = count >= 0 && count <= 255;
    }
    if (!ok) Unsupported("a shift count outside the constant imm8 profile");
    ExprValFree(src->value);
    // x86 masks the count of a 32-bit shift to five bits, so 33 becomes 1 and 32 becomes 0.
    // Storing the reduced constant also gives a GNU immediate count a plain value, which
    // AsmInstrFlagWrites reads to recognise a shift by zero.
    src->value = ExprValNewConst(static_cast<uint64_t>(count % 32));
  }
  if (kind == ASM32_TEST && AsmOperandIsMemory(unit, src)) Unsupported("a memory source for testl");
  if (IsImmediate(unit, dst)) Unsupported("an immediate destination");
  // An object's address arrives either as "$name" in the template or through a GNU immediate
  // operand. Both need 64 bits, hence movq alone may take them.
  bool object_immediate = src->symbol_kind == ASM_SYM_ADDRESS ||
                          (AsmOperandIsGnuImmediate(unit, src) && unit->operands[src->member].object_id != 0);
  if (object_immediate && kind != ASM64_MOVQ) Unsupported("an object-address immediate outside movq");
  if (kind == ASM64_MOVQ) {
    if (!TypeIs(unit, dst, IsPointerNt) || (!IsNumberLiteral(src) && !TypeIs(unit, src, IsPointerNt))) {
      Unsupported("movq outside pointer transfers");
    }
    if (src->movabs && (!IsImmediate(unit, src) || !AsmOperandIsRegister(unit, dst))) {
      Unsupported("movabsq without an immediate and register destination");
    }
    // Gives a GNU object address the same symbol kind and offset as a "$name" operand, so later
    // code can treat the two alike.
    if (AsmOperandIsGnuImmediate(unit, src) && unit->operands[src->member].object_id != 0) {
      src->symbol_kind = ASM_SYM_ADDRESS;
      src->displacement = unit->operands[src->member].object_offset;
    }
    // A movq to memory encodes its immediate as 32 bits, sign-extended. The value of a GNU
    // constant is not range-checked here, so that combination is refused altogether.
    if (AsmOperandIsMemory(unit, dst) && AsmOperandIsGnuImmediate(unit, src) && unit->operands[src->member].object_id == 0) {
      Unsupported("a symbolic immediate with unproved sign-extension");
    }
    if (AsmOperandIsMemory(unit, dst) && IsNumberLiteral(src)) {
      const ExprVal *v = src->value;
      // The accepted range is -0x80000000 to 0x7FFFFFFF. 0xFFFFFFFF is refused: sign extension
      // would store 64 one bits instead of that number.
      bool negative = v->tag == EXPR_VAL_UNOP;
      uint64_t magnitude = negative ? v->unop.operand->const_value : v->const_value;
      bool fits = negative ? magnitude <= 0x80000000ull : magnitude <= 0x7FFFFFFFull;
      if (!fits) Unsupported("an immediate not encodable as sign-extended imm32");
    }
  } else if (kind == ASM64_LEAQ) {
    if (!AsmOperandIsMemory(unit, src) || !AsmOperandIsRegister(unit, dst) || !TypeIs(unit, dst, IsPointerNt)) {
      Unsupported("leaq without memory source and pointer register destination");
    }
  } else {
    // The remaining instructions work on 32 bits. One-operand forms pass the source test through
    // the literal 1 that ParseInstruction gives them.
    bool src_ok = IsNumberLiteral(src) || TypeIs(unit, src, IsInt32);
    bool dst_ok = TypeIs(unit, dst, IsInt32);
    if (!src_ok || !dst_ok) Unsupported("this operand width/type");
  }
  if (AsmOperandIsMemory(unit, src) && AsmOperandIsMemory(unit, dst)) Unsupported("a memory-to-memory instruction");
  // What the compiler assumes of an asm statement.
  bool writes = WritesDestination(kind);
  if (writes) {
    // An input tied to an output belongs to a group led by that output, so writing through its
    // number is allowed. The refusal covers an input that leads its own group, which the compiler
    // assumes unchanged after the statement.
    bool input_register = AsmOperandIsRegister(unit, dst) && !unit->operands[dst->member].output &&
                          unit->groups[unit->operands[dst->member].group].first ==
                              static_cast<uint32_t>(dst->member);
    bool input_memory = AsmOperandIsGnuKind(unit, dst, ASM_MEM) &&
                        unit->operands[dst->member].direction == ASM_DIR_READ;
    if (input_register || input_memory) Unsupported("a write to an input-only operand");
  }
  // leaq computes an address without reading the memory, so its source needs no clobber. Declared
  // GNU memory operands are already known to the compiler and need none either.
  bool touches = (IsUndeclaredMemory(src) && kind != ASM64_LEAQ) || IsUndeclaredMemory(dst);
  if (touches && !unit->clobber_memory) {
    Unsupported("a memory access outside the operands without a memory clobber");
  }
  // An asm without outputs is implicitly volatile. With outputs and no volatile qualifier the
  // compiler may drop the statement if the outputs are unused, and the hidden write would go with
  // it.
  if (writes && IsUndeclaredMemory(dst) &&
      !((unit->stmt->qualifiers & ASM_QUAL_VOLATILE) != 0 || unit->output_count == 0)) {
    Unsupported("a memory write outside the operands in a non-volatile asm");
  }
}

void ParseInstruction(Builder *b, std::string &buf, size_t at, uint32_t offset) {
  size_t word_end = at;
  while (word_end < buf.size() && !isspace(static_cast<unsigned char>(buf[word_end]))) word_end++;
  // Each supported mnemonic takes an operand, so a word that reaches the end of the statement
  // cannot be complete.
  if (word_end == buf.size()) Unsupported("a malformed instruction");
  std::string word = buf.substr(at, word_end - at);
  int32_t kind = -1;
  bool movabs = word == "movabsq";
  if (movabs) kind = ASM64_MOVQ;
  for (int32_t k = 0; k <= ASM64_LEAQ && kind < 0; k++) {
    if (word == kMnemonics[k]) kind = k;
  }
  if (kind < 0) Unsupported(word.c_str());
  AsmInstr *instr = Append(b, kind);
  if (IsJump(kind)) {
    // Only the target's text is kept here, because a forward label may not have been parsed yet.
    // ResolveTargets fills in the index once the list is complete.
    instr->text = xstrdup(Trim(buf.substr(word_end)).c_str());
    return;
  }
  int32_t depth = 0;
  std::vector<size_t> commas;
  for (size_t i = word_end; i < buf.size(); i++) {
    if (buf[i] == '(') depth++;
    if (buf[i] == ')' && --depth < 0) Unsupported("unbalanced address parentheses");
    // Commas inside parentheses belong to an address: "movl 8(%1,%2,4), %0" has a single splitting
    // comma.
    if (buf[i] == ',' && depth == 0) commas.push_back(i);
  }
  if (depth != 0) Unsupported("unbalanced address parentheses");
  bool wide_source = kind == ASM64_MOVQ || kind == ASM64_LEAQ;
  bool wide_destination = kind == ASM64_MOVQ;
  if (IsUnary(kind) || (IsShift(kind) && commas.empty())) {
    if (!commas.empty()) Unsupported("extra unary operand");
    ParseOperandAt(&instr->destination, buf, word_end, buf.size(), b, 0, offset);
    // The literal 1 is the count of a one-operand shift such as "shll %0", and it gives the unary
    // instructions a source that passes the type check.
    instr->source.immediate = 1;
    instr->source.value = ExprValNewConst(1);
  } else {
    if (commas.size() != 1) Unsupported("an operand count/addressing form");
    ParseOperandAt(&instr->source, buf, word_end, commas[0], b, wide_source ? 1 : 0, offset);
    ParseOperandAt(&instr->destination, buf, commas[0] + 1, buf.size(), b, wide_destination ? 1 : 0,
                   offset);
  }
  // Must come after the operands are parsed, because AsmOperandParse resets the record, and before
  // CheckInstruction, which reads the mark.
  instr->source.movabs = movabs ? 1 : 0;
  CheckInstruction(instr, b->unit);
}

// One statement: raw text of the template from `offset`.
void ParseStatement(Builder *b, const std::string &raw, uint32_t offset) {
  std::string buf = raw;
  size_t at = 0;
  for (;;) {
    while (at < buf.size() && isspace(static_cast<unsigned char>(buf[at]))) at++;
    if (at >= buf.size()) return;
    size_t j = at;
    // "%=" may be part of a label name and is taken as a pair; its "=" would not pass as a label
    // character alone.
    while (j < buf.size() && (LabelChar(buf, j) || (buf[j] == '%' && j + 1 < buf.size() && buf[j + 1] == '='))) {
      j += buf[j] == '%' ? 2 : 1;
    }
    // Several labels may precede one instruction, as in "1: 2: movl ...". Each becomes its own
    // list entry and the scan resumes behind the colon.
    if (j > at && j < buf.size() && buf[j] == ':') {
      AsmInstr *label = Append(b, ASM_LABEL);
      label->text = xstrdup(buf.substr(at, j - at).c_str());
      label->target = label->index;
      at = j + 1;
      continue;
    }
    // Trailing blanks go; the leading ones are before `at`.
    size_t end = buf.size();
    while (end > at && isspace(static_cast<unsigned char>(buf[end - 1]))) end--;
    // The labels are overwritten and not cut out, so a column in buf still equals the distance
    // from the statement's template offset.
    for (size_t k = 0; k < at; k++) buf[k] = ' ';
    buf.resize(end);
    ParseInstruction(b, buf, at, offset);
    return;
  }
}

// Cuts the template at newlines and semicolons and inserts the annotations at their recorded
// offsets. `start` is the template offset of the first character in `current`, which symbol lookup
// depends on. The annotation list must be in ascending offset order, since it is walked once
// alongside the text.
void SplitTemplate(Builder *b) {
  const ParsedAsmTemplate *tmpl = b->unit->copy->template_;
  const std::string text = tmpl->text;
  const ParsedAsmAnnot *annot = tmpl->annotations;
  size_t start = 0;
  bool comment = false;
  std::string current;
  auto flush = [&](size_t at) {
    ParseStatement(b, current, static_cast<uint32_t>(start));
    current.clear();
    start = at;
  };
  for (size_t i = 0;; i++) {
    // Runs before the end-of-text test, so an annotation placed right at the end is still found.
    // The text gathered so far becomes a statement first, which keeps the list in template order.
    while (annot != nullptr && annot->offset == i) {
      flush(i);
      comment = false;
      AsmInstr *instr = Append(b, ASM_ANNOTATION);
      instr->annotation = AsmAnnotationItemCopy(annot->item);
      annot = annot->next;
    }
    if (i >= text.size()) break;
    char c = text[i];
    // A semicolon inside a comment does not end the statement; a newline ends both the comment and
    // the statement.
    if (c == '\n' || (c == ';' && !comment)) {
      flush(i + 1);
      comment = false;
      continue;
    }
    if (c == '#') comment = true;
    // A comment's text is kept as blanks, so positions stay put.
    current += comment ? ' ' : c;
  }
  flush(text.size());
  while (annot != nullptr) {
    AsmInstr *instr = Append(b, ASM_ANNOTATION);
    instr->annotation = AsmAnnotationItemCopy(annot->item);
    annot = annot->next;
  }
}

bool AllDigits(const char *s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; s++) {
    if (!isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

// Needs the complete list, because jumps may go forward. Numeric labels may be repeated, as in GNU
// as, while a repeated named label is refused.
void ResolveTargets(AsmInstr *head) {
  for (AsmInstr *a = head; a != nullptr; a = a->next) {
    if (a->kind != ASM_LABEL || AllDigits(a->text)) continue;
    for (AsmInstr *c = a->next; c != nullptr; c = c->next) {
      if (c->kind == ASM_LABEL && strcmp(c->text, a->text) == 0) Unsupported("duplicate local label");
    }
  }
  for (AsmInstr *j = head; j != nullptr; j = j->next) {
    if (!IsJump(j->kind)) continue;
    std::string t = j->text;
    AsmInstr *found = nullptr;
    if (!t.empty() && AllDigits(t.c_str())) Unsupported("an absolute jump");
    char last = t.empty() ? 0 : t.back();
    std::string digits = t.substr(0, t.empty() ? 0 : t.size() - 1);
    // "1f" means the nearest label 1 after the jump and "1b" the nearest one before it. A target
    // that is just "f" or "b" has no digits and is looked up as an ordinary name.
    if ((last == 'f' || last == 'b') && AllDigits(digits.c_str())) {
      for (AsmInstr *c = head; c != nullptr; c = c->next) {
        if (c->kind != ASM_LABEL || digits != c->text) continue;
        if (last == 'f' && c->index > j->index) {
          found = c;
          break;
        }
        // No break here: later matches overwrite earlier ones, so the last label before the jump
        // wins.
        if (last == 'b' && c->index < j->index) found = c;
      }
    } else {
      for (AsmInstr *c = head; c != nullptr && found == nullptr; c = c->next) {
        if (c->kind == ASM_LABEL && t == c->text) found = c;
      }
    }
    if (found == nullptr) Unsupported("an external target");
    // Targets are stored as indices and not as pointers, so a copied program needs no relinking.
    j->target = found->index;
  }
}

std::vector<AsmInstr *> Index(AsmInstr *head) {
  // Slot 0 is a null filler, so that all[i->index] is the instruction itself.
  std::vector<AsmInstr *> all(1, nullptr);
  for (AsmInstr *i = head; i != nullptr; i = i->next) all.push_back(i);
  return all;
}

// Successor and jump edges of an instruction, as indices.
std::vector<uint32_t> Edges(const AsmInstr *i) {
  std::vector<uint32_t> out;
  // An unconditional jump has no fall-through edge. A conditional jump to the next instruction
  // yields that edge twice, which Order counts and removes twice.
  if (i->next != nullptr && i->kind != ASM_JMP) out.push_back(i->next->index);
  if (IsJump(i->kind) && i->target != 0) out.push_back(i->target);
  return out;
}

// Topological sort: an instruction gets its number once all its predecessors have theirs. Returns
// 1 if some remain unnumbered, which happens when there is a cycle. For a label, decl and a jne
// back to the label, each has one predecessor, so none is ready and the result is 1; those
// instructions keep topo_order 0.
int32_t Order(AsmInstr *head) {
  std::vector<AsmInstr *> all = Index(head);
  size_t n = all.size() - 1;
  std::vector<uint32_t> pending(n + 1, 0);
  for (size_t k = 1; k <= n; k++) {
    for (uint32_t e : Edges(all[k])) pending[e]++;
  }
  std::vector<uint32_t> ready;
  for (size_t k = 1; k <= n; k++) {
    if (pending[k] == 0) ready.push_back(static_cast<uint32_t>(k));
  }
  uint32_t next = 0;
  // Walks by position because the loop appends to `ready`, which may move its storage.
  for (size_t r = 0; r < ready.size(); r++) {
    AsmInstr *i = all[ready[r]];
    i->topo_order = ++next;
    for (uint32_t e : Edges(i)) {
      if (--pending[e] == 0) ready.push_back(e);
    }
  }
  return next < n ? 1 : 0;
}

// Computes the flags needed on entry to each instruction, working backwards until nothing changes.
// The sets start empty and only grow, so the loop ends; a backward jump may need extra passes. For
// cmpl followed by je, ZF is live at the je but not at the cmpl, which sets it.
void LiveFlags(AsmInstr *head) {
  std::vector<AsmInstr *> all = Index(head);
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t k = all.size() - 1; k >= 1; k--) {
      AsmInstr *i = all[k];
      uint32_t after = 0;
      for (uint32_t e : Edges(i)) after |= all[e]->live;
      uint32_t live = AsmInstrFlagReads(i) | (after & ~AsmInstrFlagWrites(i));
      if (live != i->live) {
        i->live = live;
        changed = true;
      }
    }
  }
}

// Whether the operand reads a register of an input-only group (as value,
// base or index) or names a GNU memory operand.
bool ReadsInput(const AsmUnit *unit, const AsmInstrOperand *op, bool as_value) {
  auto input_only = [&](int32_t member) {
    if (member < 0) return false;
    const AsmOperand *g = &unit->operands[member];
    // A matching input shares its register with an output by request, so it is not at risk from
    // writing that output.
    return g->kind == ASM_REG && !g->output && !g->matching;
  };
  // The address of a GNU memory operand may itself sit in an input register, so touching the
  // operand counts as reading an input.
  if (op->member >= 0 && unit->operands[op->member].kind == ASM_MEM && !op->memory) return true;
  if (op->memory && (input_only(op->member) || input_only(op->index))) return true;
  return as_value && !op->memory && !op->immediate && input_only(op->member);
}

bool ReadsInputs(const AsmUnit *unit, const AsmInstr *i) {
  if (i->kind == ASM_LABEL || i->kind == ASM_ANNOTATION || IsJump(i->kind)) return false;
  // Plain moves and leaq replace the destination without reading its old value. Registers in a
  // destination's address are still counted by ReadsInput.
  bool reads_destination = i->kind != ASM32_MOV && i->kind != ASM64_MOVQ && i->kind != ASM64_LEAQ;
  bool source_value = i->kind != ASM64_LEAQ;
  return ReadsInput(unit, &i->source, source_value) ||
         ReadsInput(unit, &i->destination, reads_destination);
}

bool WritesLateOutput(const AsmUnit *unit, const AsmInstr *i) {
  if (!WritesDestination(i->kind)) return false;
  const AsmInstrOperand *d = &i->destination;
  if (d->memory || d->absolute || d->member < 0 || unit->operands[d->member].kind != ASM_REG) {
    return false;
  }
  // The group's first operand decides, so writing through a tied input counts as writing the
  // output it is tied to.
  const AsmOperandGroup *g = &unit->groups[unit->operands[d->member].group];
  const AsmOperand *first = &unit->operands[g->first];
  return first->output && !first->early_clobber;
}

// The compiler may put an input into the same register as an output that is not early-clobber.
// Once such an output is written, no instruction reachable from there may read an input. With "=r"
// for %0, "movl %1, %0" followed by "addl %2, %0" is refused; "=&r" makes it acceptable.
void CheckEarlyClobber(AsmInstr *head, const AsmUnit *unit) {
  std::vector<AsmInstr *> all = Index(head);
  for (size_t k = 1; k < all.size(); k++) {
    if (!WritesLateOutput(unit, all[k])) continue;
    std::vector<bool> seen(all.size(), false);
    // The search starts at the successors: one instruction reads its inputs before it writes. The
    // writer itself is checked when a loop leads back to it.
    std::vector<uint32_t> work = Edges(all[k]);
    while (!work.empty()) {
      uint32_t e = work.back();
      work.pop_back();
      if (seen[e]) continue;
      seen[e] = true;
      if (ReadsInputs(unit, all[e])) Unsupported("an input used after a non-early-clobber output is written");
      for (uint32_t f : Edges(all[e])) work.push_back(f);
    }
  }
}

}  // namespace

// Returns a new type that the caller frees, or null when the operand has neither a type nor a
// member. For a memory form it is the base's pointee, so (%1) with an int pointer in %1 is an int.
Nimbratype *AsmOperandType(const AsmUnit *unit, const AsmInstrOperand *op) {
  if (op->type != nullptr) return NimbratypeDeepCopy(op->type);
  if (op->member < 0) return nullptr;
  Nimbratype *type = TransType(unit->operands[op->member].ctype);
  if (op->memory && type != nullptr && type->t == NT_POINTER) {
    // The pointee belongs to the pointer type, so it is copied before that type is freed.
    Nimbratype *pointee = NimbratypeDeepCopy(type->pointee);
    NimbratypeFree(type);
    return pointee;
  }
  return type;
}

bool AsmTypeIsUnsigned(const Nimbratype *t) {
  return t != nullptr &&
         (t->t == NT_POINTER || (t->t >= NT_INT8 && t->t <= NT_INT128 && t->is_unsigned));
}

const char *AsmMnemonicName(int32_t kind) {
  if (kind < 0 || kind > ASM_ANNOTATION) FatalInternalError("AsmMnemonicName: unknown instruction kind %d", kind);
  return kMnemonics[kind];
}

// Signed conditions compare SF with OF, unsigned ones use CF, and the "or equal" forms and their
// negations add ZF. LiveFlags treats the result as the flags an instruction needs.
uint32_t AsmInstrFlagReads(const AsmInstr *instr) {
  constexpr uint32_t CF = 1u << ASM_FLAG_CF, OF = 1u << ASM_FLAG_OF, ZF = 1u << ASM_FLAG_ZF,
                     SF = 1u << ASM_FLAG_SF;
  switch (instr->kind) {
    case ASM_JE:
    case ASM_JNE:
      return ZF;
    case ASM_JL:
    case ASM_JGE:
      return SF | OF;
    case ASM_JLE:
    case ASM_JG:
      return ZF | SF | OF;
    case ASM_JB:
    case ASM_JAE:
      return CF;
    case ASM_JBE:
    case ASM_JA:
      return CF | ZF;
    default:
      return 0;
  }
}

uint32_t AsmInstrFlagWrites(const AsmInstr *instr) {
  switch (instr->kind) {
    case ASM32_ADD:
    case ASM32_SUB:
    case ASM32_NEG:
    case ASM32_AND:
    case ASM32_OR:
    case ASM32_XOR:
    case ASM32_CMP:
    case ASM32_TEST:
      return kAsmAllFlags;
    case ASM32_SHL:
    case ASM32_SHR:
    case ASM32_SAR: {
      const ExprVal *n = instr->source.value;
      // x86 leaves the flags alone when the masked count is 0. CheckInstruction has already
      // reduced the count, so "shll $32" arrives here as 0 and earlier flags stay live across it.
      bool zero = n != nullptr && n->tag == EXPR_VAL_CONST && n->const_value == 0;
      return zero ? 0 : kAsmAllFlags;
    }
    case ASM32_INC:
    case ASM32_DEC:
      // incl and decl preserve CF, so a jb after them still depends on the instruction before.
      return kAsmAllFlags & ~(1u << ASM_FLAG_CF);
    default:
      return 0;
  }
}

// Classifies an operand by its first characters, and the order of the tests matters. `text` must
// point into `statement`, whose start lies at template position `offset`; the difference gives the
// position used for symbol lookup.
void AsmOperandParse(AsmInstrOperand *result, const char *text, AsmUnit *unit, int32_t wide,
                     SymbolEnv *env, const char *statement, uint32_t offset) {
  OperandInit(result);
  while (isspace(static_cast<unsigned char>(*text))) text++;
  std::string own = Trim(text);
  const char *t = own.c_str();
  uint32_t position = offset + static_cast<uint32_t>(text - statement);
  // A symbol's recorded position is that of its name, one past the "$" of an immediate. This test
  // precedes the parenthesis test, which would treat "name(%%rip)" as a malformed displacement.
  const AsmSymbolRef *ref = SymbolAt(unit, t[0] == '$' ? position + 1 : position);
  if (ref != nullptr && (ref->rip ? t[0] != '$' : t[0] == '$')) {
    ParseSymbol(result, t, ref, env);
    return;
  }
  if (t[0] == '+' || t[0] == '-' || isdigit(static_cast<unsigned char>(t[0]))) {
    int64_t value = 0;
    bool fits = false;
    // A bare number is an absolute address, not an immediate. "8(%0)" also starts with a digit but
    // fails here and goes on to the memory form.
    if (WholeNumber(t, &value, &fits)) {
      if (!fits) Unsupported("an absolute address outside signed disp32");
      result->absolute = 1;
      result->displacement = value;
      result->value = SignedConst(value);
      result->type = wide ? VoidPointer() : NimbratypeInt(0);
      return;
    }
  }
  if (t[0] == '$') {
    if (t[1] == '%' && t[2] == 'c') {
      // "$%c1" prints a GNU constant without punctuation. The reference is rebuilt as "%1" so that
      // OperandReference can resolve numbers and names alike.
      std::string rest = std::string("%") + (t + 3);
      result->member = OperandReference(rest.c_str(), unit, nullptr);
      result->immediate = 1;
      GnuImmediateValue(result, &unit->operands[result->member], env);
      return;
    }
    ParseLiteral(result, t, wide);
    return;
  }
  if (strchr(t, '(') != nullptr) {
    ParseMemoryForm(result, t, unit, wide);
    return;
  }
  // Whatever is left must be a plain operand reference; OperandReference refuses anything else.
  result->member = OperandReference(t, unit, nullptr);
  const AsmOperand *op = &unit->operands[result->member];
  if (op->kind == ASM_IMM) {
    result->immediate = 1;
    GnuImmediateValue(result, op, env);
  }
}

// Runs the passes in a fixed order: jump targets must be resolved before the sort, the
// early-clobber check and the flag analysis, as these follow the edges. The caller owns the result
// and releases it with AsmProgramFree. A blank template without annotations gives an empty,
// acyclic program.
AsmProgram *AsmTemplateParse(AsmUnit *unit, SymbolEnv *env) {
  if (unit == nullptr || unit->copy == nullptr || unit->copy->template_ == nullptr) {
    FatalInternalError("AsmTemplateParse: no analysed statement");
  }
  // Refusals point at the statement.
  if (unit->stmt != nullptr && unit->stmt->loc != nullptr) SetCurrentLocationFrom(unit->stmt->loc);
  Builder b;
  b.unit = unit;
  b.env = env;
  AsmProgram *program = static_cast<AsmProgram *>(xmalloc(sizeof(AsmProgram)));
  program->head = nullptr;
  program->cyclic = 0;
  SplitTemplate(&b);
  program->head = b.head;
  ResolveTargets(program->head);
  program->cyclic = Order(program->head);
  CheckEarlyClobber(program->head, unit);
  LiveFlags(program->head);
  return program;
}

AsmProgram *AsmProgramCopy(const AsmProgram *program) {
  if (program == nullptr) return nullptr;
  AsmProgram *copy = static_cast<AsmProgram *>(xmalloc(sizeof(AsmProgram)));
  copy->cyclic = program->cyclic;
  copy->head = nullptr;
  // `slot` points at the link to fill next, first the head and then the last copy's next, so the
  // order is kept without a special case for the first node.
  AsmInstr **slot = &copy->head;
  for (const AsmInstr *i = program->head; i != nullptr; i = i->next) {
    AsmInstr *c = static_cast<AsmInstr *>(xmalloc(sizeof(AsmInstr)));
    *c = *i;
    // The struct assignment leaves the copy sharing its owned pointers with the original. They
    // must be replaced by copies, or freeing both programs would free them twice. Index, target,
    // topo_order and live carry over unchanged.
    OperandCopy(&c->source, &i->source);
    OperandCopy(&c->destination, &i->destination);
    c->text = i->text != nullptr ? xstrdup(i->text) : nullptr;
    c->annotation = i->annotation != nullptr ? AsmAnnotationItemCopy(i->annotation) : nullptr;
    c->next = nullptr;
    *slot = c;
    slot = &c->next;
  }
  return copy;
}

void AsmProgramFree(AsmProgram *program) {
  if (program == nullptr) return;
  AsmInstr *i = program->head;
  while (i != nullptr) {
    // Read before the node is freed, since the link lives inside it.
    AsmInstr *next = i->next;
    OperandRelease(&i->source);
    OperandRelease(&i->destination);
    free(i->text);
    PartialProgramFree(i->annotation);
    free(i);
    i = next;
  }
  free(program);
}
