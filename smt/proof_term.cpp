/*
 * Builds, copies, prints and frees the terms and steps of a proof, and keeps the steps in a table
 * that grows on demand. Constructors take over the terms given to them, so a step is a tree that
 * ProofNodeFree releases as a whole. ProofTerm2str turns a term into a text key, through which
 * ProofTermFindStep finds a step with an equal conclusion. proof_table_put_step files a finished
 * step under its own id, counted from 1. Three kinds of output read the same nodes: infix text,
 * the prefix form of the proof file, and an explanation that shows the premises' conclusions.
 */
#include "smt/proof_term.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/memory.h"
#include "smt/smt_infra.h"

// ---- Terms ---------------------------------------------------------------------

namespace {

// The argument slots are left unset, so the caller has to fill them all before the term is copied,
// printed or freed.
ProofTerm *NewTerm(TermType kind, int32_t arg_count) {
  ProofTerm *term = static_cast<ProofTerm *>(xmalloc(sizeof(ProofTerm)));
  term->kind = kind;
  term->name = nullptr;
  term->number = 0;
  term->arg_count = arg_count;
  // Without arguments the array is null, which ProofTermFree passes to free without harm.
  term->args = arg_count > 0 ? static_cast<ProofTerm **>(xmalloc(sizeof(ProofTerm *) * arg_count)) : nullptr;
  return term;
}

ProofTerm *Leaf(TermType kind, int32_t number) {
  ProofTerm *term = NewTerm(kind, 0);
  term->number = number;
  return term;
}

ProofTerm *Unary(TermType kind, ProofTerm *a) {
  ProofTerm *term = NewTerm(kind, 1);
  term->args[0] = a;
  return term;
}

ProofTerm *Binary(TermType kind, ProofTerm *a, ProofTerm *b) {
  ProofTerm *term = NewTerm(kind, 2);
  term->args[0] = a;
  term->args[1] = b;
  return term;
}

}  // namespace

// Owns a and b whatever the kind: an operand that the kind has no place for is freed, and so are
// both before the error for an unsupported kind.
ProofTerm *newProofTerm(int32_t kind, int32_t number, ProofTerm *a, ProofTerm *b) {
  switch (kind) {
    case PROOF_NOT:
      ProofTermFree(b);
      return Unary(PROOF_NOT, a);
    case PROOF_EQ:
      return Binary(PROOF_EQ, a, b);
    case PROOF_PVAR:
    case PROOF_VAR:
    case PROOF_NUM:
    case PROOF_STEP:
      ProofTermFree(a);
      ProofTermFree(b);
      return Leaf(static_cast<TermType>(kind), number);
    case PROOF_FALSE:
      ProofTermFree(a);
      ProofTermFree(b);
      return NewTerm(PROOF_FALSE, 0);
    default:
      break;
  }
  ProofTermFree(a);
  ProofTermFree(b);
  fputs("invalid type in newProofTerm", stdout);
  smt_throw(-1);
}

ProofTerm *ProofTermFalse() { return NewTerm(PROOF_FALSE, 0); }
ProofTerm *ProofTermVar(int32_t n) { return Leaf(PROOF_VAR, n); }
ProofTerm *ProofTermPvar(int32_t n) { return Leaf(PROOF_PVAR, n); }
ProofTerm *ProofTermVarEq(int32_t a, int32_t b) { return Binary(PROOF_EQ, ProofTermVar(a), ProofTermVar(b)); }

// Takes over both operands. Negation keeps only a; any other kind is cast unchecked and gets two
// arguments, so it must be a binary one.
ProofTerm *ProofTermConn(ProofTerm *a, ProofTerm *b, int32_t kind) {
  if (kind == PROOF_NOT) {
    ProofTermFree(b);
    return Unary(PROOF_NOT, a);
  }
  return Binary(static_cast<TermType>(kind), a, b);
}

// 3 becomes P3 and -3 becomes NOT P3. 0 names no variable and gives null.
ProofTerm *ProofTermLiteral(int32_t literal) {
  if (literal > 0) return ProofTermPvar(literal);
  if (literal < 0) return Unary(PROOF_NOT, ProofTermPvar(-literal));
  return nullptr;
}

// Any n other than 3 builds a two-literal clause and ignores z.
ProofTerm *ProofTermClause(int32_t x, int32_t y, int32_t z, int32_t n) {
  ProofTerm *term = NewTerm(PROOF_OR, n == 3 ? 3 : 2);
  term->args[0] = ProofTermLiteral(x);
  term->args[1] = ProofTermLiteral(y);
  if (n == 3) term->args[2] = ProofTermLiteral(z);
  return term;
}

ProofTerm *ProofTermAnd(ProofTerm *a, ProofTerm *b, ProofTerm *c, ProofTerm *d, int32_t n) {
  // 4 keeps four operands, 2 or less keeps two, and any other value keeps three. Operands beyond
  // the count are freed, because the caller has given them up.
  const int32_t count = n == 4 ? 4 : n > 2 ? 3 : 2;
  ProofTerm *term = NewTerm(PROOF_AND, count);
  term->args[0] = a;
  term->args[1] = b;
  if (count > 2) term->args[2] = c;
  else ProofTermFree(c);
  if (count > 3) term->args[3] = d;
  else ProofTermFree(d);
  return term;
}

ProofTerm *ProofTermEq(ProofTerm *a, ProofTerm *b) { return Binary(PROOF_EQ, a, b); }

ProofTerm *ProofTermFuncN(const char *name, ProofTerm **args, int32_t count) {
  ProofTerm *term = ProofTermNode(PROOF_FUNCN, args, count);
  // The name is copied, so the caller keeps its own string; the argument terms are taken over.
  term->name = xstrdup(name);
  return term;
}

// Copies pointers, not terms: the new node owns the arguments, while the array that held them
// stays with the caller.
ProofTerm *ProofTermNode(TermType kind, ProofTerm **args, int32_t count) {
  ProofTerm *term = NewTerm(kind, count);
  for (int32_t i = 0; i < count; i++) term->args[i] = args[i];
  return term;
}

// Deep copy that shares nothing with the original, for when one term has to appear in two owners.
ProofTerm *ProofTermCopy(const ProofTerm *term) {
  if (term == nullptr) return nullptr;
  ProofTerm *copy = NewTerm(term->kind, term->arg_count);
  // Which kind holds a name must agree with ProofTermFree, or a name would be lost or freed when
  // it was never set.
  if (term->kind == PROOF_FUNCN) copy->name = term->name != nullptr ? xstrdup(term->name) : nullptr;
  else copy->number = term->number;
  for (int32_t i = 0; i < term->arg_count; i++) copy->args[i] = ProofTermCopy(term->args[i]);
  return copy;
}

// Frees the whole tree, so a subterm may hang in one place only; a shared one would be freed
// twice.
void ProofTermFree(ProofTerm *term) {
  if (term == nullptr) return;
  for (int32_t i = 0; i < term->arg_count; i++) ProofTermFree(term->args[i]);
  free(term->args);
  if (term->kind == PROOF_FUNCN) free(term->name);
  free(term);
}

// ---- Texts ---------------------------------------------------------------------

char *proof_lang(const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, and formatting a second time needs an untouched copy.
  va_copy(again, args);
  // With no buffer this only measures: "P12" gives 3, and the allocation below adds one byte for
  // the terminator. The caller frees the result.
  const int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    fputs("formatting failed in proof_lang\n", stderr);
    smt_throw(-1);
  }
  char *text = static_cast<char *>(malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) {
    va_end(again);
    fputs("out of memory in proof_lang\n", stderr);
    smt_throw(-1);
  }
  vsnprintf(text, static_cast<size_t>(length) + 1, format, again);
  va_end(again);
  return text;
}

namespace {

// The deduplication key, appended to out.
void AppendKey(const ProofTerm *term, std::string &out) {
  // A null term adds no text. Commas and parentheses around arguments keep the nesting visible in
  // the key.
  if (term == nullptr) return;
  auto arguments = [&] {
    out += '(';
    for (int32_t i = 0; i < term->arg_count; i++) {
      if (i > 0) out += ',';
      AppendKey(term->args[i], out);
    }
    out += ')';
  };
  switch (term->kind) {
    case PROOF_AND:
    case PROOF_OR:
    case PROOF_IMPLY:
    case PROOF_IFF:
    case PROOF_NOT:
    case PROOF_EQ:
    case PROOF_LE:
    case PROOF_LT:
    case PROOF_GE:
    case PROOF_GT:
    case PROOF_EQ0:
    case PROOF_LE0:
    case PROOF_ADD:
    case PROOF_MINUS:
    case PROOF_MULT:
    case PROOF_DIV:
    case PROOF_NEG:
      // The enum number tells the operators apart. Arguments are written in their stored order, so
      // a = b and b = a get different keys and are not found for one another.
      out += "func" + std::to_string(static_cast<int32_t>(term->kind));
      arguments();
      return;
    case PROOF_FUNCN:
      out += term->name != nullptr ? term->name : "";
      arguments();
      return;
    // The prefixes keep equal numbers of different kinds apart: 3 can appear as PROP_3, VAR_3, 3
    // or @p3.
    case PROOF_PVAR:
      out += "PROP_" + std::to_string(term->number);
      return;
    case PROOF_VAR:
      out += "VAR_" + std::to_string(term->number);
      return;
    case PROOF_NUM:
      out += std::to_string(term->number);
      return;
    case PROOF_STEP:
      out += "@p" + std::to_string(term->number);
      return;
    case PROOF_FALSE:
      out += "False";
      return;
    case PROOF_TRUE:
      out += "True";
      return;
  }
  printf("error in ProofTerm2str, invalide TermType %d\n", static_cast<int32_t>(term->kind));
  smt_throw(-1);
}

// Null for kinds without an infix sign, so a caller may print the result only for the kinds
// listed.
const char *InfixSpelling(TermType kind) {
  switch (kind) {
    case PROOF_AND: return " /\\ ";
    case PROOF_OR: return " \\/ ";
    case PROOF_IMPLY: return " -> ";
    case PROOF_IFF: return " <-> ";
    case PROOF_EQ: return " = ";
    case PROOF_LE: return " <= ";
    case PROOF_LT: return " < ";
    case PROOF_GE: return " >= ";
    case PROOF_GT: return " > ";
    case PROOF_ADD: return " + ";
    case PROOF_MINUS: return " - ";
    case PROOF_MULT: return " * ";
    case PROOF_DIV: return " / ";
    default: return nullptr;
  }
}

const char *PrefixName(TermType kind) {
  switch (kind) {
    case PROOF_AND: return "SMT_AND";
    case PROOF_OR: return "SMT_OR";
    case PROOF_IMPLY: return "SMT_IMPLY";
    case PROOF_IFF: return "SMT_IFF";
    case PROOF_NOT: return "SMT_NOT";
    case PROOF_EQ: return "SMT_EQ";
    case PROOF_LE: return "SMT_LE";
    case PROOF_LT: return "SMT_LT";
    case PROOF_GE: return "SMT_GE";
    case PROOF_GT: return "SMT_GT";
    case PROOF_EQ0: return "SMT_EQ0";
    case PROOF_LE0: return "SMT_LE0";
    case PROOF_ADD: return "SMT_ADD";
    case PROOF_MINUS: return "SMT_MINUS";
    case PROOF_MULT: return "SMT_MULT";
    case PROOF_DIV: return "SMT_DIV";
    case PROOF_NEG: return "SMT_NEG";
    default: return nullptr;
  }
}

// Reads a coefficient of an EQ0 or LE0 row; a null slot counts as 0.
int32_t NumberOf(const ProofTerm *term) { return term != nullptr ? term->number : 0; }

}  // namespace

char *ProofTerm2str(const ProofTerm *term) {
  std::string text;
  AppendKey(term, text);
  // Going through "%s" keeps a percent sign in a function name from being read as a format. The
  // result is malloc memory that the caller frees.
  return proof_lang("%s", text.c_str());
}

void ProofTermPrint(const ProofTerm *term) {
  if (term == nullptr) return;
  switch (term->kind) {
    // AND and OR can have any number of arguments, so the sign goes between neighbours; the binary
    // kinds below print exactly two places.
    case PROOF_AND:
    case PROOF_OR:
      fputs("(", stdout);
      for (int32_t i = 0; i < term->arg_count; i++) {
        if (i > 0) fputs(InfixSpelling(term->kind), stdout);
        ProofTermPrint(term->args[i]);
      }
      fputs(")", stdout);
      return;
    case PROOF_IMPLY:
    case PROOF_IFF:
    case PROOF_EQ:
    case PROOF_LE:
    case PROOF_LT:
    case PROOF_GE:
    case PROOF_GT:
    case PROOF_ADD:
    case PROOF_MINUS:
    case PROOF_MULT:
    case PROOF_DIV:
      fputs("(", stdout);
      if (term->arg_count > 0) ProofTermPrint(term->args[0]);
      fputs(InfixSpelling(term->kind), stdout);
      if (term->arg_count > 1) ProofTermPrint(term->args[1]);
      fputs(")", stdout);
      return;
    case PROOF_NOT:
      fputs("NOT (", stdout);
      if (term->arg_count > 0) ProofTermPrint(term->args[0]);
      fputs(")", stdout);
      return;
    case PROOF_EQ0:
    case PROOF_LE0:
      // Argument 0 is the constant and argument i the coefficient of variable i. A row of -5 and 2
      // prints as "2*v1 + -5 = 0 ", and zero coefficients are printed as well.
      for (int32_t i = 1; i < term->arg_count; i++) printf("%d*v%d + ", NumberOf(term->args[i]), i);
      printf(term->kind == PROOF_EQ0 ? "%d = 0 " : "%d <= 0 ", term->arg_count > 0 ? NumberOf(term->args[0]) : 0);
      return;
    case PROOF_NEG:
      fputs("( - ", stdout);
      if (term->arg_count > 0) ProofTermPrint(term->args[0]);
      fputs(")", stdout);
      return;
    case PROOF_FUNCN:
      printf("%s(", term->name != nullptr ? term->name : "");
      for (int32_t i = 0; i < term->arg_count; i++) {
        if (i > 0) fputs(",", stdout);
        ProofTermPrint(term->args[i]);
      }
      fputs(")", stdout);
      return;
    case PROOF_PVAR:
      printf("P%d", term->number);
      return;
    case PROOF_VAR:
      printf("v%d", term->number);
      return;
    case PROOF_NUM:
      printf("%d", term->number);
      return;
    case PROOF_STEP:
      // Step references have no readable form, so they leave no text here, unlike in the key and
      // the prefix form.
      return;
    case PROOF_FALSE:
      fputs("FALSE", stdout);
      return;
    case PROOF_TRUE:
      fputs("TRUE", stdout);
      return;
  }
}

void printProofTerm_prefix(const ProofTerm *term, FILE *stream) {
  if (term == nullptr) return;
  auto each_in_parentheses = [&] {
    for (int32_t i = 0; i < term->arg_count; i++) {
      fputc('(', stream);
      printProofTerm_prefix(term->args[i], stream);
      fputc(')', stream);
    }
  };
  switch (term->kind) {
    case PROOF_AND:
    case PROOF_OR:
      // The count is written because these kinds vary in length. P1 OR NOT P2 becomes
      // SMT_OR:2:(SMT_PVAR:1)(SMT_NOT:(SMT_PVAR:2)), where NOT needs no count.
      fprintf(stream, "%s:%d:", PrefixName(term->kind), term->arg_count);
      each_in_parentheses();
      return;
    case PROOF_EQ0:
    case PROOF_LE0:
      fprintf(stream, "%s:%d:", PrefixName(term->kind), term->arg_count);
      // Rows are bare numbers without SMT_NUM, with the constant first: -5 and 2 give
      // SMT_LE0:2:(-5)(2). ProofTermPrint puts the constant last instead.
      for (int32_t i = 0; i < term->arg_count; i++) fprintf(stream, "(%d)", NumberOf(term->args[i]));
      return;
    case PROOF_IMPLY:
    case PROOF_IFF:
    case PROOF_NOT:
    case PROOF_EQ:
    case PROOF_LE:
    case PROOF_LT:
    case PROOF_GE:
    case PROOF_GT:
    case PROOF_ADD:
    case PROOF_MINUS:
    case PROOF_MULT:
    case PROOF_DIV:
      fprintf(stream, "%s:", PrefixName(term->kind));
      each_in_parentheses();
      return;
    case PROOF_NEG:
      // The operand follows without parentheses, unlike the other operators: SMT_NEG:SMT_VAR:1.
      fputs("SMT_NEG:", stream);
      if (term->arg_count > 0) printProofTerm_prefix(term->args[0], stream);
      return;
    case PROOF_FUNCN:
      // No colon follows the count here, unlike for AND and OR: f over two variables gives
      // SMT_FUNCN:f:2(SMT_VAR:1)(SMT_VAR:2).
      fprintf(stream, "SMT_FUNCN:%s:%d", term->name != nullptr ? term->name : "", term->arg_count);
      each_in_parentheses();
      return;
    case PROOF_PVAR:
      fprintf(stream, "SMT_PVAR:%d", term->number);
      return;
    case PROOF_VAR:
      fprintf(stream, "SMT_VAR:%d", term->number);
      return;
    case PROOF_NUM:
      fprintf(stream, "SMT_NUM:%d", term->number);
      return;
    case PROOF_STEP:
      fprintf(stream, "@p%d", term->number);
      return;
    case PROOF_FALSE:
      fputs("FF", stream);
      return;
    case PROOF_TRUE:
      fputs("TT", stream);
      return;
  }
  // The message goes to standard output and not to stream, so it does not mix with the proof text.
  fputs("unexpected type in printProofTerm_prefix", stdout);
}

// ---- Arguments and steps ---------------------------------------------------------

ProofArg *ProofArgInt(int32_t value) {
  ProofArg *arg = static_cast<ProofArg *>(xmalloc(sizeof(ProofArg)));
  arg->kind = PROOF_ARG_INT;
  arg->integer = value;
  return arg;
}

// Takes term over; ProofArgFree releases it. The kind decides which member may be read, so readers
// test it first.
ProofArg *ProofArgTerm(ProofTerm *term) {
  ProofArg *arg = static_cast<ProofArg *>(xmalloc(sizeof(ProofArg)));
  arg->kind = PROOF_ARG_TERM;
  arg->term = term;
  return arg;
}

ProofArg *ProofArgText(const char *text) {
  ProofArg *arg = static_cast<ProofArg *>(xmalloc(sizeof(ProofArg)));
  arg->kind = PROOF_ARG_TEXT;
  // The text is copied, and null becomes an empty string, so a text argument can be printed
  // without a test.
  arg->text = xstrdup(text != nullptr ? text : "");
  return arg;
}

void ProofArgFree(ProofArg *arg) {
  if (arg == nullptr) return;
  if (arg->kind == PROOF_ARG_TERM) ProofTermFree(arg->term);
  else if (arg->kind == PROOF_ARG_TEXT) free(arg->text);
  free(arg);
}

namespace {

// How many arguments a rule keeps; -1 for a rule that does not exist.
int32_t RuleArgCount(int32_t rule) {
  // Counts what newProofNode itself stores. A rule with 0 can still receive arguments through
  // ProofNodeAddArg, as ARITH_EQ_INTRO does. RULE_DECLARE falls to -1, which is why ProofDeclNew
  // does not go through newProofNode.
  switch (rule) {
    case RULE_ASSUME:
    case RULE_SCOPE:
    case RULE_SET_VAR:
    case RULE_SET_PROP:
    case RULE_SET_PROP_IFF:
    case RULE_RESOLUTION:
    case RULE_AND_ELIM:
    case RULE_REFL:
    case RULE_CONG:
    case RULE_ARITH_FME:
    case RULE_ARITH_EQ_ELIM:
      return 1;
    case RULE_SUB_VAR:
    case RULE_SUB_PROP:
    case RULE_SUB_PROP_IFF:
    case RULE_CNF_TRANS:
    case RULE_EQUALITY_RESOLUTION:
    case RULE_REORDER:
    case RULE_NOT_AND:
    case RULE_NOT_ELIM:
    case RULE_SYMM:
    case RULE_TRANS:
    case RULE_FUNC_REWRITE:
    case RULE_ARITH_FALSE:
    case RULE_ARITH_NOT_ELIM:
    case RULE_ARITH_EQ_INTRO:
    case RULE_ARITH_TRANS:
    case RULE_LIA_TRANS:
    case RULE_UF_CONTRA_FALSE:
      return 0;
    default:
      return -1;
  }
}

ProofNode *NewNode(int32_t id, int32_t rule) {
  ProofNode *node = static_cast<ProofNode *>(xmalloc(sizeof(ProofNode)));
  // Zeroing makes the counts 0 and the arrays null, so a fresh node can be extended or freed at
  // once.
  memset(node, 0, sizeof(ProofNode));
  node->id = id;
  node->rule = rule;
  return node;
}

}  // namespace

// Takes over premises, conclusion and argument, also when the rule is unknown and the call fails.
// ProofNodeFree passes premises to free, so the array must come from malloc and never from the
// stack.
ProofNode *newProofNode(int32_t *premises, int32_t id, int32_t rule, ProofTerm *conclusion,
                        ProofArg *argument, int32_t premise_count) {
  const int32_t arg_count = RuleArgCount(rule);
  if (arg_count < 0) {
    free(premises);
    ProofTermFree(conclusion);
    ProofArgFree(argument);
    printf("invalid arg in newProofNode: %d\n", rule);
    smt_throw(-1);
  }
  ProofNode *node = NewNode(id, rule);
  node->premises = premises;
  node->premise_count = premise_count;
  node->conclusion = conclusion;
  // These rules have a fixed number of premises that overrides what the caller passed, so the
  // array must hold at least that many entries.
  if (rule == RULE_ASSUME) node->premise_count = 0;
  if (rule == RULE_ARITH_FME || rule == RULE_ARITH_EQ_ELIM) node->premise_count = 2;
  if (rule == RULE_ARITH_FALSE) node->premise_count = 1;
  if (arg_count == 1) {
    node->args = static_cast<ProofArg **>(xmalloc(sizeof(ProofArg *)));
    node->args[0] = argument;
    node->arg_count = 1;
  } else {
    // A rule that stores no argument still owns the one it was given, so it is freed here; null is
    // fine.
    ProofArgFree(argument);
  }
  return node;
}

void ProofNodeAddArg(ProofNode *node, ProofArg *argument) {
  // Grows by one entry. A node without arguments has a null array, which realloc treats as a new
  // allocation.
  node->args = static_cast<ProofArg **>(xrealloc(node->args, sizeof(ProofArg *) * (node->arg_count + 1)));
  node->args[node->arg_count++] = argument;
}

void ProofNodeFree(ProofNode *node) {
  if (node == nullptr) return;
  ProofTermFree(node->conclusion);
  free(node->premises);
  for (int32_t i = 0; i < node->arg_count; i++) ProofArgFree(node->args[i]);
  free(node->args);
  free(node);
}

// Number 0 declares a function by its name alone; any other number declares a variable with number
// and name. The printers tell the two apart by having one or two arguments.
ProofNode *ProofDeclNew(int32_t number, const char *name) {
  ProofNode *node = NewNode(0, RULE_DECLARE);
  if (number != 0) ProofNodeAddArg(node, ProofArgInt(number));
  ProofNodeAddArg(node, ProofArgText(name));
  return node;
}

// ---- The table -----------------------------------------------------------------

namespace {

ProofNode **NewSlots(int32_t capacity) {
  // One slot more than the capacity, since index 0 stays unused. Zeroed memory marks the slots as
  // empty.
  return static_cast<ProofNode **>(calloc(static_cast<size_t>(capacity) + 1, sizeof(ProofNode *)));
}

// Doubles the slot array until index fits; running out of memory is the
// check's internal error.
void GrowToFit(ProofNode ***slots, int32_t *capacity, int32_t index) {
  // Doubling may repeat: capacity 20 and index 45 go through 40 to 80. The capacity must be at
  // least 1, as 0 would never grow.
  while (index > *capacity) {
    // Stops before doubling, or the one extra slot, would overflow int32_t.
    if (*capacity > INT32_MAX / 2 - 1) {
      fputs("memory is not enough", stdout);
      smt_throw(-1);
    }
    const int32_t grown = *capacity * 2;
    ProofNode **bigger = static_cast<ProofNode **>(realloc(*slots, sizeof(ProofNode *) * (grown + 1)));
    // The old array survives a failed realloc and still belongs to the table, so it can be
    // released later.
    if (bigger == nullptr) {
      fputs("memory is not enough", stdout);
      smt_throw(-1);
    }
    // Clears what realloc added, slots 21 to 40 when growing from 20. FreeSlots reads up to the
    // capacity and would otherwise free garbage.
    memset(bigger + *capacity + 1, 0, sizeof(ProofNode *) * (grown - *capacity));
    *slots = bigger;
    *capacity = grown;
  }
}

void FreeSlots(ProofNode **slots, int32_t capacity) {
  if (slots == nullptr) return;
  // Goes to the capacity and not to a count, so steps filed under any id are reached; empty slots
  // are null.
  for (int32_t i = 1; i <= capacity; i++) ProofNodeFree(slots[i]);
  free(slots);
}

}  // namespace

ProofTable *ProofTableNew() {
  ProofTable *table = static_cast<ProofTable *>(xmalloc(sizeof(ProofTable)));
  table->step_count = 0;
  table->step_capacity = 20;
  table->decl_count = 0;
  table->decl_capacity = 20;
  table->concl_table = hs_table_new();
  table->model_table = hs_table_new();
  table->scratch_table = hs_table_new();
  table->steps = NewSlots(table->step_capacity);
  table->decls = NewSlots(table->decl_capacity);
  // Checked once after all the allocations, because ProofTableFree needs each member to be either
  // valid or null.
  if (table->concl_table == nullptr || table->model_table == nullptr || table->scratch_table == nullptr ||
      table->steps == nullptr || table->decls == nullptr) {
    ProofTableFree(table);
    fputs("memory is not enough", stdout);
    smt_throw(-1);
  }
  return table;
}

void ProofTableFree(ProofTable *table) {
  if (table == nullptr) return;
  // The slot arrays own the nodes; the hash tables hold step ids and are released on their own.
  FreeSlots(table->steps, table->step_capacity);
  FreeSlots(table->decls, table->decl_capacity);
  if (table->concl_table != nullptr) hs_table_free(table->concl_table);
  if (table->model_table != nullptr) hs_table_free(table->model_table);
  if (table->scratch_table != nullptr) hs_table_free(table->scratch_table);
  free(table);
}

namespace {

// Stores node at slots[index], growing the array first; a slot is filled once,
// so an earlier occupant is released rather than lost.
void StoreInSlot(ProofNode ***slots, int32_t *capacity, int32_t index, ProofNode *node, const char *what) {
  // Index 0 is refused because FreeSlots starts at 1 and would never release what is stored there.
  // The node was given away, so it is freed before the error.
  if (index < 1) {
    ProofNodeFree(node);
    printf("invalid %s\n", what);
    smt_throw(-1);
  }
  GrowToFit(slots, capacity, index);
  ProofNodeFree((*slots)[index]);
  (*slots)[index] = node;
}

}  // namespace

// The slot comes from step->id, which must be set beforehand. step_count is not changed here;
// proof_add_final_scope, for example, raises it itself.
void proof_table_put_step(ProofTable *table, ProofNode *step) {
  StoreInSlot(&table->steps, &table->step_capacity, step->id, step, "step id in proof_table_put_step");
}

// Files the entry at the current decl_count, so the caller raises the count first. Without that
// the previous declaration would be freed and replaced.
void ProofTableAddDecl(ProofNode *entry, ProofTable *table) {
  StoreInSlot(&table->decls, &table->decl_capacity, table->decl_count, entry,
              "declaration count in ProofTableAddDecl");
}

// Matches by key text, so the term need not be the stored object. first takes precedence over
// second, either may be null, and -1 means neither has the term.
int32_t ProofTermFindStep(const ProofTerm *term, Hs_table *first, Hs_table *second) {
  char *key = ProofTerm2str(term);
  const uint32_t length = static_cast<uint32_t>(strlen(key));
  int32_t id = -1;
  for (Hs_table *table : {first, second}) {
    if (table == nullptr) continue;
    if (const void *value = hs_table_find(table, key, length)) {
      id = *static_cast<const int32_t *>(value);
      break;
    }
  }
  free(key);
  return id;
}

// ---- Proof-file form ---------------------------------------------------------------

void printArgTerm(const ProofArg *argument, int32_t rule, FILE *stream) {
  // The rule, and not the argument's own kind, chooses the form, so the kinds stored for a rule
  // must fit its case here.
  switch (rule) {
    case RULE_ASSUME:
    case RULE_SET_VAR:
    case RULE_SET_PROP:
    case RULE_SET_PROP_IFF:
      printProofTerm_prefix(argument->kind == PROOF_ARG_TERM ? argument->term : nullptr, stream);
      return;
    case RULE_SCOPE:
    case RULE_SUB_VAR:
    case RULE_SUB_PROP:
    case RULE_SUB_PROP_IFF:
    case RULE_CNF_TRANS:
      // These arguments are step ids: a SCOPE that discharges step 4 prints @p4.
      fprintf(stream, "@p%d", argument->integer);
      return;
    case RULE_RESOLUTION:
    case RULE_AND_ELIM:
    case RULE_ARITH_FME:
    case RULE_ARITH_EQ_ELIM:
    case RULE_ARITH_EQ_INTRO:
      // Plain numbers: the signed pivot of a resolution, or a variable for the arithmetic rules.
      fprintf(stream, "%d", argument->integer);
      return;
    case RULE_CONG:
      fputs(argument->kind == PROOF_ARG_TEXT ? argument->text : "", stream);
      return;
    default:
      printf("error in printArgTerm, should not step in this fun, rule%d\n", rule);
      return;
  }
}

void ProofNodePrint(const ProofNode *node, FILE *stream) {
  if (node->rule == RULE_DECLARE) {
    // Declarations are not numbered steps, so they all carry @p0 and spell the rule out, while the
    // steps below print it as a number.
    fputs("step@p0:\nrule:DECLARE\npremise:0:()\n", stream);
    if (node->arg_count == 2) {
      fprintf(stream, "args:2:(%d)(%s)\n", node->args[0]->integer, node->args[1]->text);
    } else if (node->arg_count == 1) {
      fprintf(stream, "args:1:(%s)\n", node->args[0]->text);
    }
    fputs("concl:()\n", stream);
    return;
  }
  // A resolution 7 of steps 3 and 5 on literal -2 has the lines premise:2:(@p3)(@p5) and
  // arg:1:(-2).
  fprintf(stream, "step@p%d:\nrule:%d\npremise:%d:", node->id, node->rule, node->premise_count);
  for (int32_t i = 0; i < node->premise_count; i++) fprintf(stream, "(@p%d)", node->premises[i]);
  fprintf(stream, "\narg:%d:", node->arg_count);
  for (int32_t i = 0; i < node->arg_count; i++) {
    fputc('(', stream);
    printArgTerm(node->args[i], node->rule, stream);
    fputc(')', stream);
  }
  fputs("\nconcl:(", stream);
  printProofTerm_prefix(node->conclusion, stream);
  fputs(")\n", stream);
}

void SmtProofResultPrint(const SmtProofResult *result, FILE *stream) {
  fputs("Proof Start:\n", stream);
  // Declarations come before the steps, so the names are introduced before conclusions use them.
  // Empty slots are skipped.
  for (int32_t i = 1; i <= result->decl_count; i++) {
    if (result->decls != nullptr && result->decls[i] != nullptr) ProofNodePrint(result->decls[i], stream);
  }
  for (int32_t i = 1; i <= result->step_count; i++) {
    if (result->steps != nullptr && result->steps[i] != nullptr) ProofNodePrint(result->steps[i], stream);
  }
  fputs("Proof End\n", stream);
}

void SmtProofResultFree(SmtProofResult *result) {
  if (result == nullptr) return;
  if (result->steps != nullptr) {
    // Walks to the counts, as a result carries no capacities; slots beyond a count must therefore
    // hold no node.
    for (int32_t i = 1; i <= result->step_count; i++) ProofNodeFree(result->steps[i]);
    free(result->steps);
  }
  if (result->decls != nullptr) {
    for (int32_t i = 1; i <= result->decl_count; i++) ProofNodeFree(result->decls[i]);
    free(result->decls);
  }
  if (result->var_table != nullptr) hs_table_free_named(result->var_table);
  free(result);
}

// ---- Readable form ---------------------------------------------------------------

namespace {

// The conclusion of a referenced step, or nothing when the table lacks it.
void PrintPremise(const ProofTable *table, int32_t id) {
  // Ids up to the capacity can be read because the slots past the last step are null. A null table
  // is allowed and leaves the premise blank.
  if (table != nullptr && id >= 1 && id <= table->step_capacity && table->steps[id] != nullptr) {
    ProofTermPrint(table->steps[id]->conclusion);
  }
}

void PrintPremises(const ProofTable *table, const ProofNode *node, int32_t count, const char *separator) {
  // count is the most the rule's layout shows; a node with fewer premises is not read beyond its
  // own.
  for (int32_t i = 0; i < count && i < node->premise_count; i++) {
    if (i > 0) fputs(separator, stdout);
    PrintPremise(table, node->premises[i]);
  }
}

// Expects an integer argument when there is one and answers 0 for a node without any.
int32_t IntArg(const ProofNode *node) { return node->arg_count > 0 ? node->args[0]->integer : 0; }

const char *RuleName(int32_t rule) {
  switch (rule) {
    case RULE_ASSUME: return "ASSUME";
    case RULE_SCOPE: return "SCOPE";
    case RULE_SET_VAR: return "SET_VAR";
    case RULE_SET_PROP: return "SET_PROP";
    case RULE_SET_PROP_IFF: return "SET_PROP_IFF";
    case RULE_SUB_VAR: return "SUB_VAR";
    case RULE_SUB_PROP: return "SUB_PROP";
    case RULE_SUB_PROP_IFF: return "SUB_PROP_IFF";
    case RULE_CNF_TRANS: return "CNF_TRANS";
    case RULE_EQUALITY_RESOLUTION: return "EQUALITY_RESOLUTION";
    case RULE_RESOLUTION: return "RESOLUTION";
    case RULE_AND_ELIM: return "AND_ELIM";
    case RULE_NOT_AND: return "NOT_AND";
    case RULE_NOT_ELIM: return "NOT_ELIM";
    case RULE_REFL: return "REFL";
    case RULE_SYMM: return "SYMM";
    case RULE_TRANS: return "TRANS";
    case RULE_CONG: return "CONG";
    case RULE_FUNC_REWRITE: return "FUNC_REWRITE";
    case RULE_ARITH_FME: return "ARITH_FME";
    case RULE_ARITH_EQ_ELIM: return "ARITH_EQ_ELIM";
    case RULE_ARITH_FALSE: return "ARITH_FALSE";
    case RULE_ARITH_NOT_ELIM: return "ARITH_NOT_ELIM";
    case RULE_ARITH_EQ_INTRO: return "ARITH_EQ_INTRO";
    case RULE_ARITH_TRANS: return "ARITH_TRANS";
    case RULE_LIA_TRANS: return "LIA_TRANS";
    case RULE_UF_CONTRA_FALSE: return "UF_CONTRA_FALSE";
    default: return "";
  }
}

}  // namespace

// Premises are shown by their conclusions and not by their ids, which is why the table is needed.
// Each rule prints its own middle part, and the conclusion follows in one shared form.
void ProofNodeExplain(const ProofTable *table, const ProofNode *node) {
  if (node->rule == RULE_DECLARE) {
    if (node->arg_count == 1) printf("declare-fun: %s\n", node->args[0]->text);
    else if (node->arg_count == 2) printf("declare-var: v%d = %s\n", node->args[0]->integer, node->args[1]->text);
    return;
  }
  printf("step@p%d ", node->id);
  const char *name = RuleName(node->rule);
  switch (static_cast<ProofRule>(node->rule)) {
    case RULE_ASSUME:
      fputs(":rule ASSUME\npremise ()\narg (", stdout);
      if (node->arg_count > 0 && node->args[0]->kind == PROOF_ARG_TERM) ProofTermPrint(node->args[0]->term);
      fputs(")\n", stdout);
      break;
    case RULE_SCOPE:
      fputs(":rule SCOPE\npremise(", stdout);
      PrintPremises(table, node, 1, "");
      fputs(")\narg(", stdout);
      for (int32_t i = 0; i < node->arg_count; i++) {
        // SCOPE arguments are ids of assumptions, so both the id and the conclusion of that step
        // are shown.
        printf("assume:@p%d  ", node->args[i]->integer);
        PrintPremise(table, node->args[i]->integer);
        fputs(" ", stdout);
      }
      fputs(")\n", stdout);
      break;
    case RULE_SET_VAR:
    case RULE_SET_PROP:
    case RULE_SET_PROP_IFF:
      printf(":rule %s\npremise()\n arg(", name);
      if (node->arg_count > 0 && node->args[0]->kind == PROOF_ARG_TERM) ProofTermPrint(node->args[0]->term);
      fputs(")\n", stdout);
      break;
    case RULE_SUB_VAR:
    case RULE_SUB_PROP:
    case RULE_SUB_PROP_IFF:
    case RULE_CNF_TRANS:
    case RULE_NOT_AND:
    case RULE_NOT_ELIM:
      printf(":rule %s\npremise(", name);
      PrintPremises(table, node, 1, "");
      fputs(")\narg()\n", stdout);
      break;
    case RULE_EQUALITY_RESOLUTION:
    case RULE_TRANS:
    case RULE_FUNC_REWRITE:
      printf(":rule %s\npremise (", name);
      PrintPremises(table, node, 2, " , ");
      fputs(")\n arg ()\n", stdout);
      break;
    // The two variables stored with this rule are not printed; the equality in the conclusion
    // already names them.
    case RULE_ARITH_EQ_INTRO:
      printf(":rule %s\npremise (", name);
      PrintPremises(table, node, 2, " , ");
      fputs(")\n arg ( )\n", stdout);
      break;
    case RULE_RESOLUTION:
      fputs(":rule RESOLUTION\npremise(", stdout);
      PrintPremises(table, node, 2, " , ");
      printf(")\narg( %d )\n", IntArg(node));
      break;
    case RULE_AND_ELIM:
      fputs(":rule AND_ELIM\npremise(", stdout);
      PrintPremises(table, node, 1, "");
      printf(")\narg( %d )\n", IntArg(node));
      break;
    case RULE_REFL:
      fputs(":rule REFL\npremise ()\narg()\n", stdout);
      break;
    case RULE_SYMM:
    case RULE_ARITH_NOT_ELIM:
    case RULE_ARITH_TRANS:
    case RULE_LIA_TRANS:
    case RULE_ARITH_FALSE:
      // "false " marks the rule that closes an arithmetic refutation; the others in this group
      // print the same layout without it.
      printf("%s:rule %s\npremise (", node->rule == RULE_ARITH_FALSE ? "false " : "", name);
      PrintPremises(table, node, 1, "");
      fputs(")\narg()\n", stdout);
      break;
    case RULE_CONG:
      fputs(":rule CONG\npremise (", stdout);
      // The number of premises varies for this rule, so the node's own count is used instead of a
      // fixed one.
      PrintPremises(table, node, node->premise_count, " , ");
      printf(")\n arg (\"%s\")\n",
             node->arg_count > 0 && node->args[0]->kind == PROOF_ARG_TEXT ? node->args[0]->text : "");
      break;
    case RULE_ARITH_FME:
    case RULE_ARITH_EQ_ELIM:
      printf(":rule %s\npremise (", name);
      PrintPremises(table, node, 2, " , ");
      printf(")\n arg (x%d)\n", IntArg(node));
      break;
    case RULE_UF_CONTRA_FALSE:
      fputs("false :rule UF_CONTRA_FALSE\npremise (", stdout);
      PrintPremises(table, node, 2, " , ");
      fputs(")\narg()\n", stdout);
      break;
    // No details for these: a REORDER step shows just its id and conclusion, and DECLARE has
    // already returned above.
    case RULE_REORDER:
    case RULE_DECLARE:
      break;
  }
  fputs("concl: (", stdout);
  ProofTermPrint(node->conclusion);
  fputs(")\n", stdout);
}
