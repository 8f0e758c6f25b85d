/*
 * Builds, copies, compares, frees and prints tagged trees whose kind field decides which union
 * member is live. The constructor, copy, release, equality and append switches have to agree on
 * that choice, so a new kind or field must be added to each of them. Printing runs through
 * recursive appenders that fill a string buffer and throw PrintFailure on a malformed tree. Emit
 * and Render catch it, output the partial text, free the buffer and only then call smt_throw. The
 * equalities use no buffer, so they print their message and call smt_throw directly.
 */
#include "smt/smt_term.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "smt/smt_infra.h"

namespace {

// The zero fill is relied on: the constructors and copies set just the fields their kind uses, and
// the rest must read as null or 0.
template <typename T>
T *NewZeroed() {
  T *p = static_cast<T *>(xmalloc(sizeof(T)));
  memset(static_cast<void *>(p), 0, sizeof(T));
  return p;
}

// Thrown by the appenders after the error text went into the buffer; the
// public printers write what was built and then end the check.
struct PrintFailure {};

[[noreturn]] void Fail(StrBuf *buf, const char *text) {
  StrBufAppend(buf, text);
  throw PrintFailure{};
}

// Binary operators carry their surrounding spaces. Unary floating-point operators carry the
// opening parenthesis instead, and the caller must append the operand and the closing one. An
// operator not listed, such as SMT_NEG or SMT_NOT, gives an empty text rather than a failure, so
// callers that care check the range first.
const char *OpSpelling(int32_t op) {
  switch (op) {
    case SMT_ADD: return " + ";
    case SMT_MINUS: return " - ";
    case SMT_MULT: return " * ";
    case SMT_DIV: return " / ";
    case SMT_FP32_ADD: return " +[fp32] ";
    case SMT_FP32_SUB: return " -[fp32] ";
    case SMT_FP32_MUL: return " *[fp32] ";
    case SMT_FP32_DIV: return " /[fp32] ";
    case SMT_FP64_ADD: return " +[fp64] ";
    case SMT_FP64_SUB: return " -[fp64] ";
    case SMT_FP64_MUL: return " *[fp64] ";
    case SMT_FP64_DIV: return " /[fp64] ";
    case SMT_FP32_NEG: return "(-[fp32] ";
    case SMT_FP64_NEG: return "(-[fp64] ";
    case SMT_FP32_ABS: return "(abs[fp32] ";
    case SMT_FP64_ABS: return "(abs[fp64] ";
    case SMT_FP32_TAN: return "(tan[fp32] ";
    case SMT_FP64_TAN: return "(tan[fp64] ";
    case SMT_FP64_SQRT: return "(sqrt[fp64] ";
    case SMT_AND: return " /\\ ";
    case SMT_OR: return " \\/ ";
    case SMT_IMPLY: return " -> ";
    case SMT_IFF: return " <-> ";
    case SMT_LE: return " <= ";
    case SMT_LT: return " < ";
    case SMT_GE: return " >= ";
    case SMT_GT: return " > ";
    case SMT_EQ: return " = ";
    case SMT_FP32_LE: return " <=[fp32] ";
    case SMT_FP32_LT: return " <[fp32] ";
    case SMT_FP32_GE: return " >=[fp32] ";
    case SMT_FP32_GT: return " >[fp32] ";
    case SMT_FP32_EQ: return " =[fp32] ";
    case SMT_FP64_LE: return " <=[fp64] ";
    case SMT_FP64_LT: return " <[fp64] ";
    case SMT_FP64_GE: return " >=[fp64] ";
    case SMT_FP64_GT: return " >[fp64] ";
    case SMT_FP64_EQ: return " =[fp64] ";
    default: return "";
  }
}

void AppendTerm(StrBuf *buf, const SmtTerm *t);

void AppendUF(StrBuf *buf, const SmtUFApp *uf) {
  // Without arguments the bare name is written, with no "()", so such an application reads just
  // like a variable of that name.
  if (uf->count == 0) {
    StrBufAppend(buf, uf->name);
    return;
  }
  StrBufAppendF(buf, "%s(", uf->name);
  for (int32_t i = 0; i < uf->count; i++) {
    if (i > 0) StrBufAppendChar(buf, ',');
    AppendTerm(buf, uf->args[i]);
  }
  StrBufAppendChar(buf, ')');
}

// The parentheses are unconditional, so the text shows the shape of the tree without precedence
// rules: a sum a + b multiplied by c comes out as "((a + b) * c)".
void AppendBinary(StrBuf *buf, const SmtTerm *t, const char *op) {
  StrBufAppendChar(buf, '(');
  AppendTerm(buf, t->left);
  StrBufAppend(buf, op);
  AppendTerm(buf, t->right);
  StrBufAppendChar(buf, ')');
}

void AppendFp(StrBuf *buf, const SmtTerm *t, int32_t lo, int32_t hi, const char *invalid) {
  // Unary operators go first because their right child is null and AppendBinary would fail on it.
  // The spelling has already opened the parenthesis: SMT_FP32_NEG on x gives "(-[fp32] x)".
  if (SmtOpIsUnaryFp(t->op)) {
    StrBufAppend(buf, OpSpelling(t->op));
    AppendTerm(buf, t->left);
    StrBufAppendChar(buf, ')');
    return;
  }
  // lo and hi are the binary operators of the term's own width. An operator outside them, for
  // example SMT_FP64_ADD (9) in a 32-bit term with the range 5 to 8, is written as the invalid
  // marker, and printing goes on.
  AppendBinary(buf, t, t->op >= lo && t->op <= hi ? OpSpelling(t->op) : invalid);
}

void AppendTerm(StrBuf *buf, const SmtTerm *t) {
  if (t == nullptr) Fail(buf, "error in SmtTermPrint, null pointer\n");
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
      // Multiplication is the fallback here: an operator other than ADD, MINUS or DIV is also
      // written as " * ".
      AppendBinary(buf, t,
                   t->op == SMT_ADD     ? " + "
                   : t->op == SMT_MINUS ? " - "
                   : t->op == SMT_DIV   ? " / "
                                        : " * ");
      return;
    case SMT_LiaUTerm:
      // The operator is not looked at, since negation is the one operator this kind has.
      StrBufAppend(buf, "(-");
      AppendTerm(buf, t->left);
      StrBufAppendChar(buf, ')');
      return;
    case SMT_NiaBTerm:
      AppendBinary(buf, t, t->op == SMT_MULT ? " * " : t->op == SMT_DIV ? " / " : "");
      return;
    case SMT_Fp32Term: AppendFp(buf, t, SMT_FP32_ADD, SMT_FP32_DIV, " invalid-fp32-op "); return;
    case SMT_Fp64Term: AppendFp(buf, t, SMT_FP64_ADD, SMT_FP64_DIV, " invalid-fp64-op "); return;
    case SMT_UFTerm: AppendUF(buf, t->uf); return;
    case SMT_ConstNum: StrBufAppendF(buf, "%llu", static_cast<unsigned long long>(t->num)); return;
    case SMT_VarId: StrBufAppendF(buf, "VAR_%llu", static_cast<unsigned long long>(t->num)); return;
    case SMT_VarName: StrBufAppend(buf, t->name); return;
  }
  // The switch has no default, so an unknown kind drops out of it and ends here. The number goes
  // into the buffer before Fail throws, so it appears in the output after whatever was already
  // built.
  StrBufAppendF(buf, "error type id : %d\n", t->kind);
  Fail(buf, "invalid type of SmtTerm\n");
}

void AppendProp(StrBuf *buf, const SmtProp *p) {
  if (p == nullptr) Fail(buf, "invalid type of SmtProp\n");
  switch (static_cast<SmtPropKind>(p->kind)) {
    case SMTB_PROP:
      // Relies on AND, OR, IMPLY and IFF being the consecutive values 30 to 33; NOT is 34 and
      // belongs to SMTU_PROP.
      if (p->op < SMT_AND || p->op > SMT_IFF) Fail(buf, "invalid type of SmtPropBop\n");
      StrBufAppendChar(buf, '(');
      AppendProp(buf, p->prop1);
      StrBufAppend(buf, OpSpelling(p->op));
      AppendProp(buf, p->prop2);
      StrBufAppendChar(buf, ')');
      return;
    case SMTU_PROP:
      if (p->op != SMT_NOT) Fail(buf, "invalid type of SmtPropUop\n");
      StrBufAppend(buf, "(NOT ");
      AppendProp(buf, p->prop1);
      StrBufAppendChar(buf, ')');
      return;
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      // Accepts the whole comparison range 35 to 49 for each atom kind; whether the operator suits
      // the kind is not checked.
      if (p->op < SMT_LE || p->op > SMT_FP64_EQ) {
        // Fail takes only a fixed text, so this case appends its formatted number itself and
        // throws directly.
        StrBufAppend(buf, "invalid type of SmtBinPred\n");
        StrBufAppendF(buf, "error id : %d", p->op);
        throw PrintFailure{};
      }
      AppendTerm(buf, p->term1);
      StrBufAppend(buf, OpSpelling(p->op));
      AppendTerm(buf, p->term2);
      return;
    case SMT_PROPVAR: StrBufAppendF(buf, "P%d", p->var); return;
    case SMTTF_PROP: StrBufAppend(buf, p->tf == 1 ? "TT" : "FF"); return;
  }
  Fail(buf, "invalid type of SmtProp\n");
}

// Writes what append built to stream; a failure ends the check afterwards.
template <typename F>
void Emit(FILE *stream, F append) {
  StrBuf buf = StrBufNew();
  bool failed = false;
  // The exception must not leave this function, because the buffer still has to be written and
  // freed. smt_throw does not return, so it comes after both.
  try {
    append(&buf);
  } catch (const PrintFailure &) {
    failed = true;
  }
  fputs(StrBufCStr(&buf), stream);
  StrBufFree(&buf);
  if (failed) smt_throw(-1);
}

template <typename F>
char *Render(F append) {
  // On success the text passes to the caller, who frees it. On failure there is no stream to write
  // to, so the partial text goes to stdout, and the buffer is freed before smt_throw because
  // nothing after that call runs.
  StrBuf buf = StrBufNew();
  try {
    append(&buf);
  } catch (const PrintFailure &) {
    fputs(StrBufCStr(&buf), stdout);
    StrBufFree(&buf);
    smt_throw(-1);
  }
  return StrBufDetach(&buf);
}

[[noreturn]] void EqbFail(const char *text) {
  printf("%s\n", text);
  smt_throw(-1);
}

}  // namespace

// --- Construction -------------------------------------------------------------

SmtTerm *SmtTermNew(int32_t kind, int32_t op, uint64_t value, const char *name, SmtUFApp *uf,
                    SmtTerm *left, SmtTerm *right) {
  // The child and uf pointers are stored as they are and belong to the node from here on, while
  // the name is duplicated and stays the caller's.
  SmtTerm *t = NewZeroed<SmtTerm>();
  t->kind = kind;
  switch (kind) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
      t->op = op;
      t->left = left;
      t->right = right;
      break;
    case SMT_LiaUTerm:
      t->op = op;
      t->left = left;
      break;
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      t->op = op;
      t->left = left;
      // A right operand passed along with a unary operator is not stored, so it still belongs to
      // the caller. SmtTermCopy and SmtTermFree skip the right child under the same test.
      if (!SmtOpIsUnaryFp(op)) t->right = right;
      break;
    case SMT_UFTerm: t->uf = uf; break;
    case SMT_ConstNum: t->num = value; break;
    case SMT_VarName: t->name = xstrdup(name); break;
    default: break;
  }
  return t;
}

// The operands come in two pairs, and the kind selects which is stored: left and right for
// connectives, tleft and tright for atoms. They share storage in the node, so only one pair can be
// kept.
SmtProp *SmtPropNew(int32_t kind, int32_t op, SmtProp *left, SmtProp *right, SmtTerm *tleft,
                    SmtTerm *tright, uint8_t tf) {
  SmtProp *p = NewZeroed<SmtProp>();
  p->kind = kind;
  switch (kind) {
    case SMTB_PROP:
      p->op = op;
      p->prop1 = left;
      p->prop2 = right;
      break;
    case SMTU_PROP:
      p->op = op;
      p->prop1 = left;
      break;
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      p->op = op;
      p->term1 = tleft;
      p->term2 = tright;
      break;
    // The variable number arrives in the op parameter; SmtPropVar passes it that way.
    case SMT_PROPVAR: p->var = op; break;
    case SMTTF_PROP: p->tf = tf; break;
    default: break;
  }
  return p;
}

// Takes over the argument terms and copies the name. The variadic part is read as exactly count
// SmtTerm pointers, and the compiler checks neither their number nor their type. With a count of 0
// args stays null.
SmtUFApp *SmtUFAppNew(const char *name, int32_t count, ...) {
  SmtUFApp *uf = NewZeroed<SmtUFApp>();
  uf->name = xstrdup(name);
  uf->count = count;
  if (count > 0) {
    uf->args = static_cast<SmtTerm **>(xmalloc(sizeof(SmtTerm *) * static_cast<size_t>(count)));
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; i++) uf->args[i] = va_arg(args, SmtTerm *);
    va_end(args);
  }
  return uf;
}

SmtUFApp *SmtUFAppTrue() { return SmtUFAppNew("True", 0); }
SmtUFApp *SmtUFAppFalse() { return SmtUFAppNew("False", 0); }

// Moves the terms into the array and frees the list nodes, so the caller must not touch the list
// afterwards. A null list gives an application without arguments.
SmtUFApp *SmtUFAppFromList(const char *name, SmtTermList *list) {
  SmtUFApp *uf = NewZeroed<SmtUFApp>();
  uf->name = xstrdup(name);
  // A first pass counts the nodes, because the array has to be allocated at its full size before
  // the second pass fills it.
  for (SmtTermList *n = list; n != nullptr; n = n->next) uf->count++;
  if (uf->count > 0) {
    uf->args =
        static_cast<SmtTerm **>(xmalloc(sizeof(SmtTerm *) * static_cast<size_t>(uf->count)));
  }
  int32_t i = 0;
  while (list != nullptr) {
    // The successor is read before the node is freed.
    SmtTermList *next = list->next;
    uf->args[i++] = list->term;
    free(list);
    list = next;
  }
  return uf;
}

SmtTermList *SmtTermListNew(SmtTerm *term) {
  SmtTermList *n = NewZeroed<SmtTermList>();
  n->term = term;
  return n;
}

// Returns the head, which is the new node when the list was null, so the caller must keep the
// result. Each call walks to the end, so building a list of n terms this way takes a number of
// steps that grows with n squared.
SmtTermList *SmtListAppend(SmtTermList *list, SmtTerm *term) {
  SmtTermList *node = SmtTermListNew(term);
  if (list == nullptr) return node;
  SmtTermList *last = list;
  while (last->next != nullptr) last = last->next;
  last->next = node;
  return list;
}

SmtTerm *SmtTermVar(const char *name) {
  return SmtTermNew(SMT_VarName, 0, 0, name, nullptr, nullptr, nullptr);
}
SmtTerm *SmtTermConst(uint64_t value) {
  return SmtTermNew(SMT_ConstNum, 0, value, nullptr, nullptr, nullptr, nullptr);
}
SmtTerm *SmtTermApp(SmtUFApp *uf) {
  return SmtTermNew(SMT_UFTerm, 0, 0, nullptr, uf, nullptr, nullptr);
}
SmtTerm *SmtTermBin(int32_t kind, int32_t op, SmtTerm *left, SmtTerm *right) {
  return SmtTermNew(kind, op, 0, nullptr, nullptr, left, right);
}
SmtProp *SmtPropAtom(int32_t kind, int32_t op, SmtTerm *left, SmtTerm *right) {
  return SmtPropNew(kind, op, nullptr, nullptr, left, right, 0);
}
SmtProp *SmtPropBin(int32_t op, SmtProp *left, SmtProp *right) {
  return SmtPropNew(SMTB_PROP, op, left, right, nullptr, nullptr, 0);
}
SmtProp *SmtPropNot(SmtProp *operand) {
  return SmtPropNew(SMTU_PROP, SMT_NOT, operand, nullptr, nullptr, nullptr, 0);
}
SmtProp *SmtPropConst(bool value) {
  return SmtPropNew(SMTTF_PROP, 0, nullptr, nullptr, nullptr, nullptr, value ? 1 : 0);
}
SmtProp *SmtPropVar(int32_t number) {
  return SmtPropNew(SMT_PROPVAR, number, nullptr, nullptr, nullptr, nullptr, 0);
}

// --- Copy and release ---------------------------------------------------------

SmtUFApp *SmtUFAppCopy(const SmtUFApp *uf) {
  if (uf == nullptr) return nullptr;
  SmtUFApp *c = NewZeroed<SmtUFApp>();
  c->name = xstrdup(uf->name);
  c->count = uf->count;
  if (uf->count > 0) {
    c->args = static_cast<SmtTerm **>(xmalloc(sizeof(SmtTerm *) * static_cast<size_t>(uf->count)));
    // Arguments are copied deeply, so the copy and the original can be freed independently.
    for (int32_t i = 0; i < uf->count; i++) c->args[i] = SmtTermCopy(uf->args[i]);
  }
  return c;
}

SmtTerm *SmtTermCopy(const SmtTerm *t) {
  if (t == nullptr) return nullptr;
  SmtTerm *c = NewZeroed<SmtTerm>();
  c->kind = t->kind;
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
      c->left = SmtTermCopy(t->left);
      c->right = SmtTermCopy(t->right);
      c->op = t->op;
      return c;
    case SMT_LiaUTerm:
      c->left = SmtTermCopy(t->left);
      c->op = t->op;
      return c;
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      c->left = SmtTermCopy(t->left);
      // For a unary operator the right child stays null from the zero fill.
      if (!SmtOpIsUnaryFp(t->op)) c->right = SmtTermCopy(t->right);
      c->op = t->op;
      return c;
    case SMT_UFTerm: c->uf = SmtUFAppCopy(t->uf); return c;
    case SMT_ConstNum:
    case SMT_VarId: c->num = t->num; return c;
    case SMT_VarName: c->name = xstrdup(t->name); return c;
  }
  // Constructors and copies do not check: an unknown kind keeps only the kind.
  return c;
}

// The kind must pick the branch before a child is read: prop1 and term1 occupy the same storage,
// and following one as the other would misread the node.
SmtProp *SmtPropCopy(const SmtProp *p) {
  if (p == nullptr) return nullptr;
  SmtProp *c = NewZeroed<SmtProp>();
  c->kind = p->kind;
  switch (static_cast<SmtPropKind>(p->kind)) {
    case SMTB_PROP:
      c->prop1 = SmtPropCopy(p->prop1);
      c->prop2 = SmtPropCopy(p->prop2);
      c->op = p->op;
      return c;
    case SMTU_PROP:
      c->prop1 = SmtPropCopy(p->prop1);
      c->op = p->op;
      return c;
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      c->term1 = SmtTermCopy(p->term1);
      c->term2 = SmtTermCopy(p->term2);
      c->op = p->op;
      return c;
    case SMT_PROPVAR: c->var = p->var; return c;
    case SMTTF_PROP: c->tf = p->tf; return c;
  }
  return c;
}

// Frees the arguments before the array that holds them. A null args is fine, since the loop does
// not run for a count of 0 and free accepts null.
void SmtUFAppFree(SmtUFApp *uf) {
  if (uf == nullptr) return;
  for (int32_t i = 0; i < uf->count; i++) SmtTermFree(uf->args[i]);
  free(uf->name);
  free(uf->args);
  free(uf);
}

void SmtTermFree(SmtTerm *t) {
  if (t == nullptr) return;
  switch (static_cast<SmtTermKind>(t->kind)) {
    case SMT_LiaBTerm:
    case SMT_NiaBTerm:
      SmtTermFree(t->left);
      SmtTermFree(t->right);
      break;
    case SMT_LiaUTerm: SmtTermFree(t->left); break;
    case SMT_Fp32Term:
    case SMT_Fp64Term:
      SmtTermFree(t->left);
      // The test reads op, which is still valid here because the node itself is freed last.
      if (!SmtOpIsUnaryFp(t->op)) SmtTermFree(t->right);
      break;
    case SMT_UFTerm: SmtUFAppFree(t->uf); break;
    case SMT_VarName: free(t->name); break;
    case SMT_ConstNum:
    case SMT_VarId: break;
  }
  free(t);
}

void SmtPropFree(SmtProp *p) {
  if (p == nullptr) return;
  switch (static_cast<SmtPropKind>(p->kind)) {
    case SMTB_PROP:
      SmtPropFree(p->prop1);
      SmtPropFree(p->prop2);
      break;
    case SMTU_PROP: SmtPropFree(p->prop1); break;
    case SMTAT_PROP_EQ:
    case SMTAT_PROP_LIA:
    case SMTAT_PROP_UF_EQ:
    case SMTAT_PROP_LIA_EQ:
    case SMTAT_PROP_NIA_EQ:
      SmtTermFree(p->term1);
      SmtTermFree(p->term2);
      break;
    case SMT_PROPVAR:
    case SMTTF_PROP: break;
  }
  free(p);
}

// Works for both list shapes: the empty sentinel has a null prop, which SmtPropFree accepts. It
// loops instead of recursing, so a long list costs no stack.
void SmtPropListFree(SmtPropList *list) {
  while (list != nullptr) {
    SmtPropList *next = list->next;
    SmtPropFree(list->prop);
    free(list);
    list = next;
  }
}

// --- Equality -----------------------------------------------------------------

int SmtTerm_eqb(const SmtTerm *a, const SmtTerm *b) {
  // Compares structure, not meaning: x + y and y + x differ. The loop stands in for recursion on
  // the last child, so a chain nested to the right needs no extra stack, while left children still
  // recurse.
  for (;;) {
    // Two null pointers are an error too, not an equal pair, so the branches below must never step
    // to a child that the kind leaves null.
    if (a == nullptr || b == nullptr) EqbFail("error in SmtTerm_eqb, null pointer");
    if (a->kind != b->kind) return 0;
    switch (static_cast<SmtTermKind>(a->kind)) {
      case SMT_LiaBTerm:
      case SMT_NiaBTerm:
        if (a->op != b->op || !SmtTerm_eqb(a->left, b->left)) return 0;
        a = a->right;
        b = b->right;
        continue;
      case SMT_LiaUTerm:
        if (a->op != b->op) return 0;
        a = a->left;
        b = b->left;
        continue;
      case SMT_Fp32Term:
      case SMT_Fp64Term:
        // One unary operator is enough to take this branch. If the operators then match, both are
        // unary, and only the left children may be followed, because the right ones are null.
        if (SmtOpIsUnaryFp(a->op) || SmtOpIsUnaryFp(b->op)) {
          if (a->op != b->op) return 0;
          a = a->left;
          b = b->left;
          continue;
        }
        if (a->op != b->op || !SmtTerm_eqb(a->left, b->left)) return 0;
        a = a->right;
        b = b->right;
        continue;
      case SMT_UFTerm: {
        const SmtUFApp *x = a->uf;
        const SmtUFApp *y = b->uf;
        // Comparing the counts first also keeps the loop below within both argument arrays.
        if (x->count != y->count || strcmp(x->name, y->name) != 0) return 0;
        for (int32_t i = 0; i < x->count; i++) {
          if (!SmtTerm_eqb(x->args[i], y->args[i])) return 0;
        }
        return 1;
      }
      case SMT_ConstNum:
      case SMT_VarId: return a->num == b->num ? 1 : 0;
      case SMT_VarName: return strcmp(a->name, b->name) == 0 ? 1 : 0;
    }
    // Reached only when both terms have the same unknown kind; terms of different kinds have
    // already returned 0.
    EqbFail("error in SmtTerm_eqb, invalid type");
  }
}

// Follows the scheme of SmtTerm_eqb: it recurses into prop1 and loops on prop2, and a null on
// either side ends the check.
int SmtProp_eqb(const SmtProp *a, const SmtProp *b) {
  for (;;) {
    if (a == nullptr || b == nullptr) EqbFail("error in SmtProp_eqb, null pointer");
    if (a->kind != b->kind) return 0;
    switch (static_cast<SmtPropKind>(a->kind)) {
      case SMTB_PROP:
        if (a->op != b->op || !SmtProp_eqb(a->prop1, b->prop1)) return 0;
        a = a->prop2;
        b = b->prop2;
        continue;
      case SMTU_PROP:
        a = a->prop1;
        b = b->prop1;
        continue;
      case SMTAT_PROP_LIA:
        // This kind covers several relations, so the operator has to match: x < 3 and x > 3 differ
        // in nothing else.
        if (a->op != b->op) return 0;
        return SmtTerm_eqb(a->term1, b->term1) && SmtTerm_eqb(a->term2, b->term2) ? 1 : 0;
      case SMTAT_PROP_EQ:
      case SMTAT_PROP_UF_EQ:
      case SMTAT_PROP_LIA_EQ:
      case SMTAT_PROP_NIA_EQ:
        return SmtTerm_eqb(a->term1, b->term1) && SmtTerm_eqb(a->term2, b->term2) ? 1 : 0;
      case SMT_PROPVAR: return a->var == b->var ? 1 : 0;
      case SMTTF_PROP: return a->tf == b->tf ? 1 : 0;
    }
    // Two propositions of the same unknown kind count as different, whereas SmtTerm_eqb ends the
    // check for such terms.
    return 0;
  }
}

// --- Printing -----------------------------------------------------------------

char *SmtTermToString(const SmtTerm *term) {
  return Render([&](StrBuf *b) { AppendTerm(b, term); });
}
char *SmtPropToString(const SmtProp *prop) {
  return Render([&](StrBuf *b) { AppendProp(b, prop); });
}
char *SmtUFAppToString(const SmtUFApp *uf) {
  return Render([&](StrBuf *b) { AppendUF(b, uf); });
}
void SmtTermPrint(const SmtTerm *term, FILE *stream) {
  Emit(stream, [&](StrBuf *b) { AppendTerm(b, term); });
}
void SmtPropPrint(const SmtProp *prop, FILE *stream) {
  Emit(stream, [&](StrBuf *b) { AppendProp(b, prop); });
}
void SmtUFAppPrint(const SmtUFApp *uf, FILE *stream) {
  Emit(stream, [&](StrBuf *b) { AppendUF(b, uf); });
}
void SmtTermPrintStdout(const SmtTerm *term) { SmtTermPrint(term, stdout); }
void SmtPropPrintStdout(const SmtProp *prop) { SmtPropPrint(prop, stdout); }
void SmtUFAppPrintStdout(const SmtUFApp *uf) { SmtUFAppPrint(uf, stdout); }

void SmtPropListPrint(const SmtPropList *list, FILE *stream) {
  // Stopping at the node without a successor skips the sentinel. On a list that ends in NULL
  // without one, the last proposition would not be printed. A null list or a lone sentinel prints
  // nothing.
  for (const SmtPropList *n = list; n != nullptr && n->next != nullptr; n = n->next) {
    // Each proposition is written by its own call, so the earlier lines are already out if a later
    // one fails.
    SmtPropPrint(n->prop, stream);
    fputc('\n', stream);
  }
}

void SmtPropListPrintStdout(const SmtPropList *list) { SmtPropListPrint(list, stdout); }

SmtProp *SmtPropListConj(const SmtPropList *list) {
  if (list == nullptr || list->prop == nullptr) return SmtPropConst(true);
  // The owner holds the copy while the recursion runs, so an exception there frees it. It is
  // released only when the AND node takes it over. The recursion goes one level deeper for each
  // list entry.
  SmtPropOwner first(SmtPropCopy(list->prop));
  SmtProp *rest = SmtPropListConj(list->next);
  return SmtPropBin(SMT_AND, first.release(), rest);
}
