// GNU extended asm statements checked against the x86_64-att-v1 profile.
#include "SymExec/SymExec/InlineAsm.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/Trans/Cexpr.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/memory.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_render.h"
#include "frontend/parse_tree.h"
#include "frontend/partial_program.h"
#include "frontend/partial_stmt.h"
#include "semantics/annot_check.h"
#include "semantics/const_eval.h"
#include "semantics/ctype.h"
#include "semantics/declarations.h"
#include "semantics/env.h"
#include "semantics/expr_checks.h"

// Checks one GNU extended asm statement against a fixed x86-64 AT&T profile and turns it into an
// AsmUnit that records its operands, operand groups, clobbers and symbol references. GnuAsmAnalyze
// drives the passes in a fixed order: operands are numbered and typed, constraints are classified,
// groups are built, and then the clobbers, the template text and the Operands annotation are
// checked against the result. Each pass reads fields that an earlier one filled in, so they cannot
// be reordered freely. A violation ends in a fatal error at the location last set by Locate, and
// the code after such a call relies on it not returning. The helpers that fold an address
// expression to an object and a byte offset serve immediate operands.
const char *const AsmRegisterNames[16][4] = {
    {"rax", "eax", "ax", "al"},     {"rbx", "ebx", "bx", "bl"},     {"rcx", "ecx", "cx", "cl"},
    {"rdx", "edx", "dx", "dl"},     {"rsi", "esi", "si", "sil"},    {"rdi", "edi", "di", "dil"},
    {"rbp", "ebp", "bp", "bpl"},    {"rsp", "esp", "sp", "spl"},    {"r8", "r8d", "r8w", "r8b"},
    {"r9", "r9d", "r9w", "r9b"},    {"r10", "r10d", "r10w", "r10b"}, {"r11", "r11d", "r11w", "r11b"},
    {"r12", "r12d", "r12w", "r12b"}, {"r13", "r13d", "r13w", "r13b"}, {"r14", "r14d", "r14w", "r14b"},
    {"r15", "r15d", "r15w", "r15b"},
};

namespace {

// Index of the rsp row in AsmRegisterNames; it must move with that row if the table is reordered.
constexpr int32_t kStackPointerRow = 7;

// A null location keeps the previous one, so an error then points at the nearest enclosing
// construct that had a position.
void Locate(const SourceLocation *loc) {
  if (loc != nullptr) SetCurrentLocationFrom(loc);
}

// Memory is zero-filled and no constructor runs, so T must be a plain struct for which all-zero is
// a valid start. Later passes depend on this: a null annotation means "not yet described", and a
// null symbols pointer is the empty list.
template <class T>
T *ZallocArray(size_t count) {
  T *p = static_cast<T *>(xmalloc(sizeof(T) * count));
  memset(static_cast<void *>(p), 0, sizeof(T) * count);
  return p;
}

uint32_t ListLength(const ParsedAsmOperand *list) {
  uint32_t n = 0;
  for (; list != nullptr; list = list->next) n++;
  return n;
}

// The operand that has this GNU name, or -1.
int32_t OperandByName(const AsmUnit *unit, const char *name, uint32_t below) {
  for (uint32_t i = 0; i < below; i++) {
    const char *own = unit->operands[i].gnu->name;
    if (own != nullptr && strcmp(own, name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

// The empty string is rejected, so a bare "op%" is not taken for operand 0.
bool AllDigits(const char *s) {
  if (*s == '\0') return false;
  for (; *s != '\0'; s++) {
    if (!isdigit(static_cast<unsigned char>(*s))) return false;
  }
  return true;
}

bool IsLvalue(const ParsedExpr *e) {
  return e != nullptr && (e->kind == PE_VAR || e->kind == PE_DEREF || e->kind == PE_DOT ||
                          e->kind == PE_ARROW || e->kind == PE_INDEX);
}

// Accepts data pointers and integers of int width or more; char, short, floating and aggregate
// types fail, as do pointers to functions. Aliases are resolved both on the type and on the
// pointee, so a typedef cannot change the answer.
bool SupportedType(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr) return false;
  if (t->tag == CTYPE_POINTER) {
    CType *pointee = CTypeResolveAlias(t->pointer.pointee);
    return pointee != nullptr && pointee->tag != CTYPE_FUNCTION;
  }
  if (t->tag != CTYPE_BASIC) return false;
  switch (t->basic.kind) {
    case CTYPE_INT:
    case CTYPE_UINT:
    case CTYPE_LONGLONG:
    case CTYPE_ULONGLONG:
      return true;
    case CTYPE_LONG:
    case CTYPE_ULONG:
      return ParasArch == 64;
    default:
      return false;
  }
}

// Tells ConstOffset whether a negative 64-bit result really stands for a value of 2^63 or more.
bool IsUnsigned64(CType *type) {
  CType *t = CTypeResolveAlias(type);
  return t != nullptr && t->tag == CTYPE_BASIC &&
         (t->basic.kind == CTYPE_ULONGLONG || (t->basic.kind == CTYPE_ULONG && ParasArch == 64));
}

[[noreturn]] void OffsetOutOfRange() {
  FatalSyntaxError("Asm symbolic address byte offset is out of range");
}

// Signed overflow is undefined in C++, so the sum goes through the checked builtin and an overflow
// becomes a syntax error instead of a wrapped address.
int64_t AddOffset(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) OffsetOutOfRange();
  return r;
}

int64_t MulOffset(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) OffsetOutOfRange();
  return r;
}

// An integer-constant-shape expression as a signed 64-bit offset.
int64_t ConstOffset(ParsedExpr *e) {
  int64_t v = ConstExprEvalInt64(e);
  // The evaluator returns the bit pattern as signed. An unsigned 64-bit constant of 2^64 - 1 would
  // arrive as -1 and move the address backwards by one element, so such values are refused.
  if (IsUnsigned64(e->type) && v < 0) {
    FatalSyntaxError("Asm symbolic offset is outside the supported signed 64-bit range");
  }
  return v;
}

// The scale for pointer arithmetic. Void, function and unsized types have no usable element size
// and end in the fatal range error, so the result is always positive.
int64_t ElementSize(CType *type) {
  CType *t = CTypeResolveAlias(type);
  if (t == nullptr || t->tag == CTYPE_FUNCTION || CTypeIsVoid(t)) OffsetOutOfRange();
  int32_t size = CTypeSizeOf(t);
  if (size <= 0) OffsetOutOfRange();
  return size;
}

bool IsPointerType(CType *type) {
  CType *t = CTypeResolveAlias(type);
  return t != nullptr && t->tag == CTYPE_POINTER;
}

// ---- Template scans -------------------------------------------------------------

bool IdentStart(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// ASCII letters, digits and underscore. The casts to unsigned char here and in the other scans
// matter because the ctype functions are undefined for negative char values.
bool IdentChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Operand references of the template: %N, %[name], with c, k or q before.
void CheckTemplateReferences(AsmUnit *unit) {
  const char *text = unit->copy->template_->text;
  for (size_t i = 0; text[i] != '\0'; i++) {
    if (text[i] != '%') continue;
    // The escapes %% and %= are two characters long; skipping both stops the second % of %%rax
    // from being read as the start of a reference.
    if (text[i + 1] == '%' || text[i + 1] == '=') {
      i++;
      continue;
    }
    size_t j = i + 1;
    char modifier = 0;
    // The modifier is consumed only when it directly follows the percent sign, so %k0 gives
    // modifier k and then operand 0.
    if (text[j] == 'c' || text[j] == 'k' || text[j] == 'q') modifier = text[j++];
    int32_t number = -1;
    if (text[j] == '[') {
      const char *close = strchr(text + j + 1, ']');
      if (close == nullptr) FatalSyntaxError("Unterminated asm template operand reference");
      std::string name(text + j + 1, close);
      number = OperandByName(unit, name.c_str(), unit->operand_count);
      if (number < 0) FatalSyntaxError("Unknown GNU asm operand name `%s'", name.c_str());
      j = static_cast<size_t>(close - text) + 1;
    } else if (isdigit(static_cast<unsigned char>(text[j]))) {
      uint64_t value = 0;
      while (isdigit(static_cast<unsigned char>(text[j]))) {
        // Accumulation stops once the value reaches a million, which prevents overflow on long
        // digit runs while still leaving a number far above the operand limit, so the range check
        // below rejects it.
        if (value < 1000000) value = value * 10 + static_cast<uint64_t>(text[j] - '0');
        j++;
      }
      if (value >= unit->operand_count) FatalSyntaxError("Asm template operand index is out of range");
      number = static_cast<int32_t>(value);
    } else {
      FatalSyntaxError("Unsupported asm template operand modifier or reference");
    }
    const AsmOperand *op = &unit->operands[number];
    if (modifier == 'c' && op->kind != ASM_IMM) {
      FatalSyntaxError("Asm template %%c requires an immediate operand");
    }
    // k names the 32-bit form of a register and q the 64-bit form. The C type must already have
    // that size, 4 or 8 bytes, so a modifier can never narrow or widen an operand.
    if (modifier == 'k' || modifier == 'q') {
      int32_t want = modifier == 'k' ? 4 : 8;
      if (op->kind != ASM_REG || CTypeSizeOf(op->ctype) != want) {
        FatalSyntaxError("Asm template register modifier does not match operand width");
      }
    }
    // The loop increment then lands on j, the first character after the reference.
    i = j - 1;
  }
}

// The number after an identifier: sign, then digits with an optional base
// prefix. Returns the end, or `at` when no number follows.
size_t ReadOffset(const char *text, size_t at, int64_t *offset) {
  *offset = 0;
  char sign = text[at];
  // A sign without a digit right after it is no offset: "tab+x" returns the position of the plus
  // and leaves the offset at 0.
  if ((sign != '+' && sign != '-') || !isdigit(static_cast<unsigned char>(text[at + 1]))) return at;
  size_t j = at + 1;
  int base = 10;
  // The prefix counts only when a valid digit of that base follows; otherwise the leading 0 is
  // read as octal. So "+0x10" is 16, "+0b11" is 3 and "+010" is 8.
  if (text[j] == '0' && (text[j + 1] == 'x' || text[j + 1] == 'X') &&
      isxdigit(static_cast<unsigned char>(text[j + 2]))) {
    base = 16;
    j += 2;
  } else if (text[j] == '0' && (text[j + 1] == 'b' || text[j + 1] == 'B') &&
             (text[j + 2] == '0' || text[j + 2] == '1')) {
    base = 2;
    j += 2;
  } else if (text[j] == '0') {
    base = 8;
  }
  unsigned __int128 magnitude = 0;
  bool over = false;
  // Stops at the first character that is not a digit of the chosen base; 99 stands for a character
  // that is no digit in any base.
  for (;; j++) {
    char c = text[j];
    int digit = isdigit(static_cast<unsigned char>(c))   ? c - '0'
                : isxdigit(static_cast<unsigned char>(c)) ? (tolower(c) - 'a' + 10)
                                                          : 99;
    if (digit >= base) break;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // The flag stays set once raised, so a digit run long enough to wrap even the 128-bit
    // accumulator is still reported.
    if (magnitude > (static_cast<unsigned __int128>(1) << 63)) over = true;
  }
  // The two signs have different limits: a magnitude of 2^63 is accepted after a minus, where it
  // becomes INT64_MIN, but not after a plus. The negation is done in unsigned arithmetic because
  // 2^63 has no positive signed counterpart.
  if (over || (sign == '+' && magnitude > static_cast<unsigned __int128>(INT64_MAX))) {
    OffsetOutOfRange();
  }
  *offset = sign == '-' ? static_cast<int64_t>(0 - static_cast<uint64_t>(magnitude))
                        : static_cast<int64_t>(magnitude);
  return j;
}

// Only file-scope objects have the symbol the assembler binds to.
ProgVar *FileScopeObject(const char *name, SymbolEnv *env) {
  EphemeralEnv *global = env->ephemeral != nullptr ? env->ephemeral->global : nullptr;
  EnvBinding *file = global != nullptr ? EnvLookupCValueBinding(name, &global) : nullptr;
  EnvBinding *visible = EnvLookupCValueBinding(name, env);
  if (visible != nullptr && visible != file) {
    AddErrorHint("A block-scope declaration hides the file-scope symbol `%s'\n", name);
    FatalSyntaxError("Asm symbol `%s' must refer to a declared C object", name);
  }
  if (file == nullptr || file->kind != ENV_BIND_PROGVAR || file->progvar->kind != PROGVAR_GLOBAL) {
    FatalSyntaxError("Asm symbol `%s' must refer to a declared C object", name);
  }
  return file->progvar;
}

// Finds C symbols by their surroundings in the text: an identifier counts when a $ stands directly
// before it or (%%rip) follows it, with an optional offset between. Mnemonics, labels and register
// names match neither form and are passed over. For "$tab+8" it records the object for tab with
// offset 8; for "tab(%%rip)" it records offset 0 and sets rip.
void CollectSymbols(AsmUnit *unit, SymbolEnv *env) {
  const char *text = unit->copy->template_->text;
  for (size_t i = 0; text[i] != '\0'; i++) {
    // An identifier is taken only from its first character, so the x in 0x1f, which follows a
    // digit, does not start a name.
    if (!IdentStart(text[i]) || (i > 0 && IdentChar(text[i - 1]))) continue;
    size_t end = i;
    while (IdentChar(text[end])) end++;
    bool dollar = i > 0 && text[i - 1] == '$';
    int64_t offset = 0;
    size_t after = end;
    // The offset is read only where it may belong to a reference.
    if (text[end] == '+' || text[end] == '-') {
      // Looks past the sign and the letters or digits after it for (%%rip) before the number is
      // parsed. ReadOffset is fatal on a value out of range, and text that is no symbol reference
      // must not trigger that.
      const char *rest = text + end;
      size_t k = 1;
      while (rest[k] != '\0' && (isalnum(static_cast<unsigned char>(rest[k])))) k++;
      bool rip_after = strncmp(rest + k, "(%%rip)", 7) == 0;
      if (dollar || rip_after) after = ReadOffset(text, end, &offset);
    }
    bool rip = strncmp(text + after, "(%%rip)", 7) == 0;
    if (!dollar && !rip) {
      i = end - 1;
      continue;
    }
    std::string name(text + i, text + end);
    ProgVar *object = FileScopeObject(name.c_str(), env);
    AsmSymbolRef *ref = ZallocArray<AsmSymbolRef>(1);
    ref->object_id = static_cast<uint32_t>(object->id);
    ref->offset = after == end ? 0 : offset;
    ref->position = static_cast<uint32_t>(i);
    ref->rip = rip ? 1 : 0;
    // Prepending leaves the list in reverse template order; position keeps the index of the name
    // in the text for code that needs the order.
    ref->next = unit->symbols;
    unit->symbols = ref;
    // Continues after the offset if one was read, otherwise after the name; the minus one makes up
    // for the loop increment.
    i = (after > end ? after : end) - 1;
  }
}

// ---- Operands -------------------------------------------------------------------

void CheckConstraint(AsmUnit *unit, uint32_t index) {
  AsmOperand *op = &unit->operands[index];
  const char *c = op->gnu->constraint != nullptr ? op->gnu->constraint : "";
  Locate(op->gnu->loc);
  const char *rest = c;
  if (op->output) {
    if (*c == '=') {
      op->direction = ASM_DIR_WRITE;
    } else if (*c == '+') {
      op->direction = ASM_DIR_READ_WRITE;
    } else {
      FatalSyntaxError("Asm output requires = or + constraint");
    }
    rest = c + 1;
    if (*rest == '&') {
      op->early_clobber = 1;
      rest++;
    }
  } else {
    op->direction = ASM_DIR_READ;
  }
  // A digit string or a bracketed name ties an input to an output, so that both share one
  // location. Outputs cannot use this form.
  if (!op->output && (isdigit(static_cast<unsigned char>(*c)) || *c == '[')) {
    int32_t target = -1;
    if (*c == '[') {
      size_t len = strlen(c);
      if (len < 3 || c[len - 1] != ']') FatalSyntaxError("Malformed asm matching constraint");
      std::string name(c + 1, c + len - 1);
      target = OperandByName(unit, name.c_str(), unit->operand_count);
      if (target < 0) FatalSyntaxError("Unknown GNU asm operand name `%s'", name.c_str());
    } else {
      if (!AllDigits(c)) FatalSyntaxError("Unsupported asm matching constraint `%s'", c);
      // More than six digits are mapped to a value above any operand count without being
      // converted, so an oversized number gives the ordinary error below.
      uint64_t value = strlen(c) > 6 ? UINT32_MAX : strtoull(c, nullptr, 10);
      target = value < unit->operand_count ? static_cast<int32_t>(value) : -1;
    }
    if (target < 0 || static_cast<uint32_t>(target) >= unit->output_count) {
      FatalSyntaxError("Asm matching constraint must refer to an output");
    }
    op->kind = ASM_REG;
    op->matching = 1;
    // Holds an operand number for now; BuildGroups replaces it with a group index. Until then,
    // group equal to number marks an operand that starts its own group.
    op->group = static_cast<uint32_t>(target);
  } else {
    // Exactly one letter is accepted after the = or + and &. A choice such as "rm" fails, because
    // each operand must have a single known kind.
    bool one = rest[0] != '\0' && rest[1] == '\0';
    char letter = one ? rest[0] : 0;
    if (letter == 'r') {
      op->kind = ASM_REG;
    } else if (letter == 'm') {
      op->kind = ASM_MEM;
    } else if ((letter == 'i' || letter == 'n') && !op->output) {
      op->kind = ASM_IMM;
    } else {
      FatalSyntaxError("Unsupported asm constraint `%s'", c);
    }
  }
  if (op->early_clobber && op->kind != ASM_REG) {
    FatalSyntaxError("Asm early-clobber requires a register output");
  }
  ParsedExpr *e = op->gnu->expr;
  // Outputs are stored to and memory operands need an address, so even a memory input must be an
  // lvalue; a register or immediate input may be any expression.
  if ((op->output || op->kind == ASM_MEM) && !IsLvalue(e)) {
    FatalSyntaxError("Asm output or memory operand requires an lvalue");
  }
  if (!SupportedType(op->ctype)) FatalSyntaxError("Unsupported asm operand C type");
  if (op->kind == ASM_IMM) {
    int32_t object = 0;
    int64_t offset = 0;
    // Both i and n take an integer constant, but only i also takes the address of an object, which
    // is kept as an object id and a byte offset.
    if (AsmIntConstShape(e)) {
      (void)ConstExprEvalInt64(e);
    } else if (c[0] == 'i' && AsmImmediateAddress(e, &object, &offset)) {
      op->object_id = object;
      op->object_offset = offset;
    } else {
      FatalSyntaxError("Asm immediate requires a compile-time integer or supported C object address");
    }
  }
  if (op->matching) {
    const AsmOperand *out = &unit->operands[op->group];
    // Sharing a register requires equal C types, not merely equal widths, and the output must
    // itself be a register operand.
    if (out->kind != ASM_REG || !CTypeEqual(out->ctype, op->ctype)) {
      FatalSyntaxError("Incompatible asm matching operand type or location");
    }
  }
}

// Gives every location one group: a matching input joins its output, and any other operand gets a
// group of its own. With outputs 0 and 1 and inputs 2 (r), 3 (matching "0") and 4 (r), the group
// indexes become 0, 1, 2, 0 and 3.
void BuildGroups(AsmUnit *unit) {
  for (uint32_t i = 0; i < unit->operand_count; i++) {
    AsmOperand *op = &unit->operands[i];
    if (op->group == op->number) {
      AsmOperandGroup *g = &unit->groups[unit->group_count];
      g->first = op->number;
      g->kind = op->kind;
      g->direction = op->direction;
      g->ctype = op->ctype;
      op->group = unit->group_count++;
    } else {
      // A matching input: its output came earlier and has its group index.
      uint32_t group = unit->operands[op->group].group;
      // The tied input supplies a value on entry, so a group whose output is only written is now
      // read as well. This sets the low bit directly and thus depends on the numeric values of the
      // direction constants.
      unit->groups[group].direction |= 1;
      op->group = group;
    }
  }
}

void CheckClobbers(AsmUnit *unit) {
  for (const ParsedAsmClobber *c = unit->copy->clobbers; c != nullptr; c = c->next) {
    Locate(c->loc);
    const char *text = c->text != nullptr ? c->text : "";
    if (strcmp(text, "cc") == 0) {
      unit->clobber_cc = 1;
      continue;
    }
    if (strcmp(text, "memory") == 0) {
      unit->clobber_memory = 1;
      continue;
    }
    int32_t row = AsmRegisterRow(text);
    if (row == kStackPointerRow) FatalSyntaxError("Asm stack pointer clobber is not supported");
    if (row < 0) FatalSyntaxError("Unsupported asm clobber `%s'", text);
    // One bit for each table row whatever the width, so "dl" and "rdx" both set bit 3.
    unit->clobber_mask |= 1u << row;
  }
}

// ---- The Operands annotation ------------------------------------------------------

CType *EntryType(ParsedAsmOperandsEntry *entry, SymbolEnv *env) {
  CheckDeclaratorType(entry->type, env);
  return ParsedTypeToCType(entry->type->type);
}

// Text other than r and rw, including none at all, counts as write.
int32_t EntryDirection(const char *text) {
  if (text != nullptr && strcmp(text, "r") == 0) return ASM_DIR_READ;
  if (text != nullptr && strcmp(text, "rw") == 0) return ASM_DIR_READ_WRITE;
  return ASM_DIR_WRITE;
}

// Requires the annotation to describe each GNU operand exactly once, in any order, with the same
// kind, direction, type and expression. BuildGroups must have run, because group names are
// assigned here.
void CheckOperandsAnnotation(AsmUnit *unit, SymbolEnv *env) {
  const ParsedAsmOperands *annotation = unit->copy->operands_annotation;
  if (annotation == nullptr) FatalSyntaxError("Inline assembly requires an Operands annotation");
  for (ParsedAsmOperandsEntry *entry = annotation->entries; entry != nullptr; entry = entry->next) {
    Locate(entry->loc);
    const char *name = entry->name != nullptr ? entry->name : "";
    int32_t number = -1;
    // An operand without a GNU name is written op%N, with N its number; one that has a GNU name
    // must be called by it. This leaves a single spelling for each operand.
    if (strncmp(name, "op%", 3) == 0) {
      const char *digits = name + 3;
      uint64_t value = AllDigits(digits) && strlen(digits) <= 6 ? strtoull(digits, nullptr, 10)
                                                               : UINT64_MAX;
      if (value >= unit->operand_count) {
        FatalSyntaxError("Asm specification operand index is out of range");
      }
      number = static_cast<int32_t>(value);
      const char *gnu_name = unit->operands[number].gnu->name;
      if (gnu_name != nullptr) {
        FatalSyntaxError("Named GNU asm operand must use name %s, not %s", gnu_name, name);
      }
    } else {
      number = OperandByName(unit, name, unit->operand_count);
      if (number < 0) FatalSyntaxError("Unknown GNU asm operand name `%s'", name);
    }
    AsmOperand *op = &unit->operands[number];
    if (op->annotation != nullptr) FatalSyntaxError("Duplicate asm specification operand %s", name);
    CType *type = EntryType(entry, env);
    // Takes a reference for the time of the comparison; the release below gives it back.
    type->references++;
    // The comparison uses the operand's own direction, not that of its group, so a "=r" output
    // stays a write even when an input is tied to it.
    bool same = entry->kind == op->kind && EntryDirection(entry->direction) == op->direction &&
                CTypeEqual(type, op->ctype);
    CTypeRelease(type);
    if (!same) {
      FatalSyntaxError("Asm specification operand kind, direction or type does not match GNU member");
    }
    // The GNU expression was checked the same way earlier, so the two rendered texts compare
    // checked trees and differences in source layout do not count.
    CheckFullExpr(&entry->expr, env);
    char *written = ParsedExprToString(entry->expr);
    char *gnu = ParsedExprToString(op->gnu->expr);
    bool equal = strcmp(written, gnu) == 0;
    free(written);
    if (!equal) {
      std::string shown = gnu;
      free(gnu);
      FatalSyntaxError("Asm Operands C expression does not match GNU member %s", shown.c_str());
    }
    free(gnu);
    op->annotation = entry;
    AsmOperandGroup *group = &unit->groups[op->group];
    // A group takes its name from its first member, so a tied input keeps its own entry but does
    // not rename the shared location.
    if (group->first == op->number) group->name = entry->name;
  }
  for (uint32_t i = 0; i < unit->operand_count; i++) {
    if (unit->operands[i].annotation == nullptr) {
      Locate(unit->operands[i].gnu->loc);
      FatalSyntaxError("GNU asm operand member is missing from Operands");
    }
  }
}

void CheckAssertItems(ParsedAssertItem *items, SymbolEnv *env) {
  for (ParsedAssertItem *item = items; item != nullptr; item = item->next) {
    if (item->assertion != nullptr) CheckAnnotationExpr(item->assertion, env);
  }
}

void CheckBranchCases(ParsedBranchCase *cases, SymbolEnv *env) {
  for (ParsedBranchCase *c = cases; c != nullptr; c = c->next) {
    if (c->assertion != nullptr) CheckAnnotationExpr(c->assertion, env);
  }
}

// The annotations of the template see the operands under their Operands names.
void CheckTemplateAnnotations(AsmUnit *unit, SymbolEnv *env) {
  ParsedAsmAnnot *annotations = unit->copy->template_->annotations;
  if (annotations == nullptr) return;
  // The operand variables live in a scope of their own, so names such as op%0 are visible to these
  // assertions and disappear again at the pop.
  EnvPushScope(env);
  for (uint32_t i = 0; i < unit->operand_count; i++) {
    AsmOperand *op = &unit->operands[i];
    op->assertion_var = EnvNewLocalProgVar(op->annotation->name, op->ctype, env);
  }
  for (ParsedAsmAnnot *a = annotations; a != nullptr; a = a->next) {
    PartialProgram *item = a->item;
    if (item == nullptr) continue;
    Locate(item->start);
    switch (item->kind) {
      case PP_ASSERT:
        CheckAssertItems(item->assert_stmt.items, env);
        break;
      case PP_INV:
        CheckAssertItems(item->inv.items, env);
        break;
      case PP_BRANCH_NAME:
        CheckBranchCases(item->branch_cases, env);
        break;
      case PP_DESTRUCT:
        CheckBranchCases(item->destruct.cases, env);
        break;
      case PP_BRANCH_JOIN:
        if (item->branch_join.assertion != nullptr) {
          CheckAnnotationExpr(item->branch_join.assertion, env);
        }
        break;
      default:
        break;
    }
  }
  EnvPopScope(env);
}

// Gives the partial statement code the id and counts through an opaque pointer, which must point
// to an AsmUnit.
void CountsHook(const void *p, uint32_t *id, uint32_t *operands, uint32_t *groups) {
  const AsmUnit *unit = static_cast<const AsmUnit *>(p);
  *id = unit->id;
  *operands = unit->operand_count;
  *groups = unit->group_count;
}

}  // namespace

// Returns the table row for any width of a register, or -1 for null and unknown names. The match
// is exact: "eax" gives 0, while "%eax" or "EAX" gives -1.
int32_t AsmRegisterRow(const char *name) {
  if (name == nullptr) return -1;
  for (int32_t row = 0; row < 16; row++) {
    for (int32_t w = 0; w < 4; w++) {
      if (strcmp(name, AsmRegisterNames[row][w]) == 0) return row;
    }
  }
  // The high-byte names are listed in the order of the first four table rows, since their index is
  // returned as the row.
  static const char *const kHigh[4] = {"ah", "bh", "ch", "dh"};
  for (int32_t row = 0; row < 4; row++) {
    if (strcmp(name, kHigh[row]) == 0) return row;
  }
  return -1;
}

// Looks only at the form of the expression and evaluates nothing. A variable anywhere makes it
// false, even in a conditional branch that would not be chosen.
bool AsmIntConstShape(const ParsedExpr *e) {
  if (e == nullptr) return false;
  switch (e->kind) {
    case PE_INT_LIT:
    case PE_SIZEOF_TYPE:
    case PE_SIZEOF_EXPR:
    case PE_ENUMERATOR:
      return true;
    case PE_UNOP:
      return AsmIntConstShape(e->unop.operand);
    case PE_CAST:
      return AsmIntConstShape(e->cast.operand);
    case PE_BINOP:
      return AsmIntConstShape(e->binop.left) && AsmIntConstShape(e->binop.right);
    case PE_CONDITIONAL:
      return AsmIntConstShape(e->conditional.cond) && AsmIntConstShape(e->conditional.then_expr) &&
             AsmIntConstShape(e->conditional.else_expr);
    default:
      return false;
  }
}

// Resolves a pointer expression to an object plus a byte offset, and works with AsmLvalueAddress
// by mutual recursion: this one handles pointer values, the other the places they refer to. With
// 4-byte ints, &a[3] - 1 gives 12 from the index, then subtracts 4, leaving 8. On false the two
// results are untouched, because they are written only once the base object is found.
bool AsmImmediateAddress(const ParsedExpr *e, int32_t *object_id, int64_t *offset) {
  while (e != nullptr && e->kind == PE_CAST) e = e->cast.operand;
  if (e == nullptr) return false;
  if (e->kind == PE_ADDRESS_OF) return AsmLvalueAddress(e->operand.operand, object_id, offset);
  if (e->kind != PE_BINOP || (e->binop.op != PBO_ADD && e->binop.op != PBO_SUB)) return false;
  ParsedExpr *pointer = e->binop.left;
  ParsedExpr *amount = e->binop.right;
  // Addition may have the pointer on either side, as in 1 + &x; for subtraction it must be on the
  // left.
  if (e->binop.op == PBO_ADD && !IsPointerType(pointer->type) && IsPointerType(amount->type)) {
    pointer = e->binop.right;
    amount = e->binop.left;
  }
  if (!IsPointerType(pointer->type) || !AsmIntConstShape(amount)) return false;
  if (!AsmImmediateAddress(pointer, object_id, offset)) return false;
  int64_t count = ConstOffset(amount);
  int64_t bytes = MulOffset(count, ElementSize(CTypeResolveAlias(pointer->type)->pointer.pointee));
  if (e->binop.op == PBO_SUB) {
    // INT64_MIN has no positive counterpart, so it must be refused before the negation.
    if (bytes == INT64_MIN) OffsetOutOfRange();
    bytes = -bytes;
  }
  *offset = AddOffset(*offset, bytes);
  return true;
}

bool AsmLvalueAddress(const ParsedExpr *e, int32_t *object_id, int64_t *offset) {
  if (e == nullptr) return false;
  switch (e->kind) {
    case PE_VAR: {
      ProgVar *var = e->var.prog_var;
      // A function has no data object to refer to, so it is not accepted as a base.
      if (var == nullptr || var->kind == PROGVAR_FUNCTION) return false;
      *object_id = var->id;
      *offset = 0;
      return true;
    }
    case PE_DOT:
    case PE_ARROW: {
      if (e->member.field == nullptr) return false;
      // A dot continues with the place on its left, while an arrow continues with a pointer value.
      // That value must itself be a constant address, so (&s)->f resolves but p->f through a
      // pointer variable does not.
      bool ok = e->kind == PE_DOT ? AsmLvalueAddress(e->member.operand, object_id, offset)
                                  : AsmImmediateAddress(e->member.operand, object_id, offset);
      if (!ok) return false;
      *offset = AddOffset(*offset, e->member.field->offset);
      return true;
    }
    case PE_DEREF:
      return AsmImmediateAddress(e->operand.operand, object_id, offset);
    case PE_INDEX: {
      if (!AsmIntConstShape(e->index.index)) return false;
      const ParsedExpr *array = e->index.array;
      CType *array_type = CTypeResolveAlias(array->type);
      // Indexing an array stays inside the array object, so its place is resolved; indexing a
      // pointer needs the pointer's value to be a constant address.
      bool ok = array_type != nullptr && array_type->tag == CTYPE_ARRAY
                    ? AsmLvalueAddress(array, object_id, offset)
                    : AsmImmediateAddress(array, object_id, offset);
      if (!ok) return false;
      int64_t bytes = MulOffset(ConstOffset(e->index.index), ElementSize(e->type));
      *offset = AddOffset(*offset, bytes);
      return true;
    }
    default:
      return false;
  }
}

// Takes stmt over: the unit keeps it and AsmUnitFree releases it. All checks work on a copy, since
// checking can replace expression nodes, and the operands point into that copy, which must live as
// long as they do.
AsmUnit *GnuAsmAnalyze(ParsedAsmStmt *stmt, SymbolEnv *env) {
  InlineAsmInstallHooks();
  if (stmt != nullptr) Locate(stmt->loc);
  if (ParasArch != 64 || ParasEndian == nullptr || strcmp(ParasEndian, "little") != 0) {
    FatalSyntaxError("Inline assembly profile requires --arch 64 --endian little");
  }
  if (stmt == nullptr || stmt->template_ == nullptr) {
    FatalInternalError("GnuAsmAnalyze: a statement without a template");
  }
  AsmUnit *unit = ZallocArray<AsmUnit>(1);
  unit->id = static_cast<uint32_t>(EnvNextId(env));
  func_info *func = env->ephemeral != nullptr ? env->ephemeral->current_function : nullptr;
  unit->function_id = func != nullptr ? static_cast<uint32_t>(func->id) : 0;
  unit->pointer_width = 64;
  unit->fixed_one = 1;
  unit->machine_profile = "x86_64-att-v1";
  unit->boundary_profile = "asm-boundary-v1";
  unit->stmt = stmt;
  unit->copy = ParsedAsmStmtCopy(stmt);
  unit->output_count = ListLength(unit->copy->outputs);
  unit->operand_count = unit->output_count + ListLength(unit->copy->inputs);
  unit->is_volatile = unit->output_count == 0 ? 1 : 0;
  if (unit->operand_count > kAsmOperandLimit) FatalSyntaxError("GNU asm exceeds the 30 operand limit");
  // The extra element keeps the allocation non-empty for an asm without operands.
  unit->operands = ZallocArray<AsmOperand>(unit->operand_count + 1);
  unit->groups = ZallocArray<AsmOperandGroup>(unit->operand_count + 1);
  uint32_t n = 0;
  // Outputs are numbered before inputs, as %N in a GNU template expects. All names are in place
  // before any constraint is checked, so a matching constraint can look its output up by name.
  for (int32_t side = 0; side < 2; side++) {
    ParsedAsmOperand *list = side == 0 ? unit->copy->outputs : unit->copy->inputs;
    for (ParsedAsmOperand *gnu = list; gnu != nullptr; gnu = gnu->next, n++) {
      AsmOperand *op = &unit->operands[n];
      op->number = n;
      op->group = n;
      op->output = side == 0 ? 1 : 0;
      op->gnu = gnu;
      Locate(gnu->loc);
      if (gnu->name != nullptr && OperandByName(unit, gnu->name, n) >= 0) {
        FatalSyntaxError("Duplicate GNU asm operand name `%s'", gnu->name);
      }
      CheckFullExpr(&gnu->expr, env);
      // The type is borrowed from the checked expression, so it is read only after CheckFullExpr,
      // which may replace the expression through the pointer.
      op->ctype = gnu->expr->type;
      op->exec = ParsedExprToCexpr(gnu->expr, env);
    }
  }
  uint32_t plus = 0;
  for (uint32_t i = 0; i < unit->operand_count; i++) {
    CheckConstraint(unit, i);
    if (unit->operands[i].output && unit->operands[i].direction == ASM_DIR_READ_WRITE) plus++;
  }
  Locate(stmt->loc);
  // A + operand is both input and output and counts twice against the limit: 28 operands of which
  // 3 use + make 31 and are refused.
  if (unit->operand_count + plus > kAsmOperandLimit) {
    FatalSyntaxError("GNU asm exceeds the 30 operand limit (+ counts twice)");
  }
  BuildGroups(unit);
  CheckClobbers(unit);
  Locate(stmt->loc);
  CheckTemplateReferences(unit);
  CollectSymbols(unit, env);
  Locate(stmt->loc);
  CheckOperandsAnnotation(unit, env);
  HashMapInsert(env->tables.asm_units, IntToHashKey(static_cast<int32_t>(unit->id)), unit);
  CheckTemplateAnnotations(unit, env);
  Locate(stmt->loc);
  return unit;
}

// Accepts null. Operand annotations and group names point into the copy and are not freed
// separately, whereas the exec expressions and symbol records belong to the unit.
void AsmUnitFree(AsmUnit *unit) {
  if (unit == nullptr) return;
  while (unit->symbols != nullptr) {
    AsmSymbolRef *next = unit->symbols->next;
    free(unit->symbols);
    unit->symbols = next;
  }
  if (unit->operands != nullptr) {
    for (uint32_t i = 0; i < unit->operand_count; i++) CexprFree(unit->operands[i].exec);
  }
  free(unit->operands);
  free(unit->groups);
  ParsedAsmStmtFree(unit->copy);
  ParsedAsmStmtFree(unit->stmt);
  free(unit);
}

void AsmUnitFreeCallback(void *unit) { AsmUnitFree(static_cast<AsmUnit *>(unit)); }

// Called at the start of each analysis; repeating it only stores the same function pointer again.
void InlineAsmInstallHooks() { PartialStmtSetAsmCallHook(CountsHook); }
