// tool_operators [--arch 32|64] [--float-finite-vc] [--eval]: the C operator
// table on lines of standard input (see the operator tests for the format).
// With --eval every operand is a constant and each line is answered with
// "= V", "ub" or "none"; otherwise the value, the conditions in order and
// the cases are printed in the inner format.
//
// --c-answers FILE (with --eval, for the differential test): FILE holds C's
// answer to each evaluated line in order; wherever C defines V on types of at
// most 64 bits, the entailment service must not refute "value = V" (for a
// case split: V's case must not be refuted nor another case proved). Each
// refutation is reported on standard error and the exit status is 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/CexprExecCast.h"
#include "SymExec/SymExec/CexprExecOps.h"
#include "SymExec/SymExec/CexprExecState.h"
#include "SymExec/SymExec/CexprExecWrap.h"
#include "SymExec/SymExec/LocalList.h"
#include "assertions/assertion.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/prop.h"
#include "common/settings.h"
#include "compiler/real_lit.h"
#include "semantics/bigconst.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "semantics/nimbratype.h"
#include "smt/entail.h"
#include "tests/smt/entail_notation.h"

namespace {

// Shared by the helpers below: main fills it with the built-ins before the first input line is
// read and frees it after the last one.
SymbolEnv env;
// Points at a local of main, so it is valid only while main runs its input loop.
entail_notation::Builder *builder;
// The C type name each var line gave, by variable name. Operand uses it to tell variables from
// literals, and Line uses it to recognise a pointer minus a pointer.
std::map<std::string, std::string> var_types;
bool eval_mode = false;
std::ifstream c_answers;
bool c_answers_given = false;
int refutations = 0;

// Exits with 2, which keeps bad input apart from status 1 for refuted answers. It does not return,
// so callers such as MakeType need no value after it.
[[noreturn]] void Fail(const std::string &msg) {
  fprintf(stderr, "tool_operators: %s\n", msg.c_str());
  exit(2);
}

// The caller owns the type returned. The widths of long and ulong depend on ParasArch, so the
// option must be read before any type is made.
Nimbratype *MakeType(const std::string &name) {
  if (name == "bool") return NimbratypeBool();
  if (name == "char") return NimbratypeInt8(0);
  if (name == "uchar") return NimbratypeInt8(1);
  if (name == "short") return NimbratypeInt16(0);
  if (name == "ushort") return NimbratypeInt16(1);
  if (name == "int") return NimbratypeInt(0);
  if (name == "uint") return NimbratypeInt(1);
  // long follows the data model; long long is always 64 bits.
  if (name == "long") return ParasArch == 64 ? NimbratypeInt64(0) : NimbratypeInt(0);
  if (name == "ulong") return ParasArch == 64 ? NimbratypeInt64(1) : NimbratypeInt(1);
  if (name == "llong") return NimbratypeInt64(0);
  if (name == "ullong") return NimbratypeInt64(1);
  if (name == "int128") return NimbratypeInt128(0);
  if (name == "uint128") return NimbratypeInt128(1);
  if (name == "float") return NimbratypeFloat();
  if (name == "double") return NimbratypeDouble();
  if (name == "ldouble") return NimbratypeLongDouble();
  if (name == "ptr") return NimbratypePointer(NimbratypeInt(0));
  Fail("unknown type " + name);
}

bool IsFloatName(const std::string &t) { return t == "float" || t == "double" || t == "ldouble"; }

// A decimal of any size as a term: hi * 2^64 + lo beyond 64 bits.
ExprVal *DecimalTerm(const std::string &text) {
  bool neg = !text.empty() && text[0] == '-';
  if (text.size() == (neg ? 1u : 0u)) Fail("bad integer " + text);
  unsigned __int128 mag = 0;
  for (size_t i = neg ? 1 : 0; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') Fail("bad integer " + text);
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so mag cannot wrap. The largest 128-bit value ends in ...1455:
    // with mag ...145 a digit 5 gives the limit ...145 and passes, while a digit 6 lowers the
    // limit to ...144 and fails.
    if (mag > (~static_cast<unsigned __int128>(0) - digit) / 10) Fail("integer out of range " + text);
    mag = mag * 10 + digit;
  }
  // Constants carry 64 bits, so a larger magnitude is split in two. For example,
  // 18446744073709551617 gives hi = 1 and lo = 1, and the term is 1 * 2^64 + 1.
  uint64_t hi = static_cast<uint64_t>(mag >> 64), lo = static_cast<uint64_t>(mag);
  ExprVal *t = ExprValNewConst(lo);
  if (hi != 0) {
    ExprVal *pow = ExprValNewPreludeApp2(kPreludeZpow, ExprValNewConst(2), ExprValNewConst(64));
    t = ExprValNewBinop(EXPR_BINOP_ADD, ExprValNewBinop(EXPR_BINOP_MUL, ExprValNewConst(hi), pow), t);
  }
  // The sign goes around the whole sum, not just its high part, and "-0" stays a plain 0.
  return neg && mag != 0 ? ExprValNewUnop(EXPR_UNOP_NEG, t) : t;
}

ExprVal *FloatTerm(const std::string &text, const std::string &type) {
  FloatValue v;
  long double x = 0;
  if (text == "nan") x = NAN;
  else if (text == "inf") x = INFINITY;
  else if (text == "-inf") x = -INFINITY;
  else {
    char *end = nullptr;
    x = strtold(text.c_str(), &end);
    // For empty text strtold leaves end at the terminator, so the test on *end alone would accept
    // it as 0.
    if (text.empty() || end == nullptr || *end != '\0') Fail("bad floating literal " + text);
  }
  // The text is read at long double precision and narrowed here, so the constant carries the
  // format of the named type.
  if (type == "float") FloatValueSetFp32(&v, static_cast<float>(x));
  else if (type == "double") FloatValueSetFp64(&v, static_cast<double>(x));
  else FloatValueSetFp128(&v, x);
  return ExprValNewFloatConst(&v);
}

ExprVal *Operand(const std::string &text, const std::string &type) {
  // A declared name wins over any literal reading. Otherwise the type picks the parser, so an
  // undeclared name on an integer or ptr type ends as a "bad integer" failure.
  if (var_types.count(text)) return builder->Term(text);
  if (eval_mode == false && !IsFloatName(type) && !text.empty() && (isdigit(text[0]) || text[0] == '-')) {
    return DecimalTerm(text);
  }
  if (IsFloatName(type)) return FloatTerm(text, type);
  return DecimalTerm(text);
}

std::string Inner(const ExprVal *e) {
  char *s = ExprValToStrInner(e, &env);
  std::string out = s;
  free(s);
  return out;
}
std::string Inner(const Prop *p) {
  char *s = PropTextInner(p, &env, nullptr);
  std::string out = s;
  free(s);
  return out;
}

std::string BigText(const BigConst *c) {
  unsigned __int128 mag = 0;
  // Digits are base 256 with the least significant first, hence the walk from the top: digits 44,
  // 1 give 1, then 1 * 256 + 44 = 300.
  for (int i = c->count - 1; i >= 0; i--) mag = (mag << 8) | static_cast<unsigned>(c->digits[i]);
  std::string digits;
  // Runs at least once so that zero prints as "0" and not as empty text.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mag % 10)));
    mag /= 10;
  } while (mag != 0);
  return (c->sign == 0 ? "-" : "") + digits;
}

// Whether every shift amount and divisor inside the term folds to a value the
// folder accepts; a term without value fails its condition.
bool HasValue(const ExprVal *e) {
  if (e == nullptr) return false;
  switch (e->tag) {
    case EXPR_VAL_UNOP:
      return HasValue(e->unop.operand);
    case EXPR_VAL_BINOP: {
      // Both operands are checked before the operator, so an undefined shift or division deep
      // inside a term makes the whole term valueless.
      if (!HasValue(e->binop.left) || !HasValue(e->binop.right)) return false;
      int32_t op = e->binop.op;
      if (op == EXPR_BINOP_SHL || op == EXPR_BINOP_SHR || op == EXPR_BINOP_DIV || op == EXPR_BINOP_MOD) {
        BigConst *r = ConstantFold(e->binop.right, &env);
        if (r == nullptr) return false;
        bool ok = true;
        if (op == EXPR_BINOP_DIV || op == EXPR_BINOP_MOD) {
          ok = !BigConstIsZero(r);
        } else {
          uint64_t amount = 0;
          // An amount that does not fit an unsigned 64-bit integer fails here too, as does
          // anything above 255: 1 << 300 has no value.
          ok = BigConstToUint64IfFits(r, &amount) && amount <= 255;
        }
        BigConstFree(r);
        return ok;
      }
      return true;
    }
    case EXPR_VAL_APP:
      if (e->app.args != nullptr) {
        for (ExprValListNode *n = e->app.args->head; n != nullptr; n = n->next) {
          if (!HasValue(n->value)) return false;
        }
      }
      return true;
    default:
      // Other terms pass here without being folded, so true does not promise a constant; callers
      // still test the result of ConstantFold for null.
      return true;
  }
}

// 1 holds, 0 fails, -1 undecided (floating predicates the service leaves open).
int Decide(const Prop *p) {
  if (p->tag == PROP_KIND_COMPARE) {
    // A side without value makes the comparison fail outright, before the folder or the service
    // sees it.
    if (!HasValue(p->compare.left) || !HasValue(p->compare.right)) return 0;
    BigConst *a = ConstantFold(p->compare.left, &env);
    BigConst *b = ConstantFold(p->compare.right, &env);
    if (a != nullptr && b != nullptr) {
      int c = BigConstCompare(a, b);
      BigConstFree(a);
      BigConstFree(b);
      switch (p->compare.op) {
        case PROP_LE: return c <= 0;
        case PROP_GE: return c >= 0;
        case PROP_LT: return c < 0;
        case PROP_GT: return c > 0;
        case PROP_EQ: return c == 0;
        case PROP_NEQ: return c != 0;
        default: return -1;
      }
    }
    // Reached when at least one side did not fold. The comparison then goes on to the entailment
    // service below.
    BigConstFree(a);
    BigConstFree(b);
  }
  if (p->tag == PROP_KIND_BINARY && p->binary.op == PROP_OR) {
    // Three-valued or: one side that holds settles it even if the other is undecided, and it fails
    // only when both sides fail. A failing and an undecided side give -1.
    int l = Decide(p->binary.left);
    if (l == 1) return 1;
    int r = Decide(p->binary.right);
    if (r == 1) return 1;
    return l == 0 && r == 0 ? 0 : -1;
  }
  // Floating predicates: the entailment service, both ways.
  PropList *t = PropListPrepend(PropDeepCopy(p), nullptr);
  PropEntailResult *res = PropEntail(nullptr, t, &env);
  int status = res->status;
  PropEntailResultFree(res);
  PropListFree(t);
  if (status == 1) return 1;
  // Failing to prove p does not make it false, so the negation is tried as well. Only a proof of
  // that yields 0; if neither is proved the answer is -1.
  PropList *n = PropListPrepend(PropNewUnop(PROP_NOT, PropDeepCopy(p)), nullptr);
  res = PropEntail(nullptr, n, &env);
  status = res->status;
  PropEntailResultFree(res);
  PropListFree(n);
  return status == 1 ? 0 : -1;
}

// An undecided condition counts as not holding, and an empty list holds.
bool CondsHold(const PropList *conds) {
  for (const PropList *c = conds; c != nullptr; c = c->next) {
    if (Decide(c->prop) != 1) return false;
  }
  return true;
}

// The answer of --eval for conditions and then a value or cases.
void Answer(PropList *conds, ExprVal *value, ValueCase *cases) {
  // Conditions come first: if one fails the answer is "ub" whatever value or cases hold, which is
  // why Line may leave value null in that case.
  bool ub = !CondsHold(conds);
  std::string out = "ub";
  if (!ub && value != nullptr) {
    // HasValue guards the folder, so a term with an undefined shift or division is answered "ub"
    // without being folded.
    BigConst *v = HasValue(value) ? ConstantFold(value, &env) : nullptr;
    out = v == nullptr ? "ub" : "= " + BigText(v);
    BigConstFree(v);
  } else if (!ub) {
    out = "none";
    for (ValueCase *k = cases; k != nullptr; k = k->next) {
      bool holds = true;
      // A case without conditions holds at once. The first case whose conditions all hold gives
      // the answer, so the order of the list matters; if none does, "none" stays.
      for (PropList *c = k->cond; c != nullptr && holds; c = c->next) holds = Decide(c->prop) == 1;
      if (holds) {
        out = "= " + std::to_string(k->value->const_value);
        break;
      }
    }
  }
  printf("%s\n", out.c_str());
}

void Show(PropList *conds, ExprVal *value, ValueCase *cases, Assertion *state) {
  if (value != nullptr) {
    // The normal form is a separate term released here; value itself still belongs to Line. The
    // state carries the facts read so far.
    ExprVal *normal = NormalizeTopValue(value, state, &env);
    printf("value %s\n", Inner(normal).c_str());
    ExprValFree(normal);
  }
  for (PropList *c = conds; c != nullptr; c = c->next) printf("cond %s\n", Inner(c->prop).c_str());
  for (ValueCase *k = cases; k != nullptr; k = k->next) {
    // A case without conditions prints "-" in their place; one with several prints a line for
    // each, repeating its value.
    if (k->cond == nullptr) {
      printf("case %s -\n", Inner(k->value).c_str());
    } else {
      for (PropList *c = k->cond; c != nullptr; c = c->next) {
        printf("case %s %s\n", Inner(k->value).c_str(), Inner(c->prop).c_str());
      }
    }
  }
}

void FreeCases(ValueCase *cases) {
  for (ValueCase *k = cases; k != nullptr; k = k->next) {
    // Contents go first, because the call after the loop releases only the nodes.
    ExprValFree(k->value);
    PropListFree(k->cond);
  }
  ValueCaseListFreeNodes(cases);
}

// The service's status on the conjunction of targets (taken over).
int EntailStatus(PropList *targets) {
  // Status 1 means proved and -1 refuted, as the callers here read it; anything else leaves the
  // question open.
  PropEntailResult *res = PropEntail(nullptr, targets, &env);
  int status = res->status;
  PropEntailResultFree(res);
  PropListFree(targets);
  return status;
}

// C's answer to line against what the operator table built: the value, or
// the case split. Reads value and cases.
void CheckAgainstC(const std::string &line, const std::vector<std::string> &types, const ExprVal *value,
                   const ValueCase *cases) {
  std::string want;
  // The answer is read before any early return. Skipping the read for a line that is not compared
  // would pair every later line with the wrong answer.
  if (!std::getline(c_answers, want)) Fail("--c-answers: no answer for: " + line);
  if (want.rfind("= ", 0) != 0) return;  // C leaves it undefined
  for (const std::string &t : types) {
    if (t == "int128" || t == "uint128" || t == "ldouble") return;
  }
  std::string c_value = want.substr(2);
  bool refuted = false;
  if (value != nullptr) {
    // The equation gets a copy of value, since EntailStatus releases its targets and Line still
    // frees value.
    Prop *eq = PropNewCompare(PROP_EQ, ExprValDeepCopy(value), DecimalTerm(c_value));
    refuted = EntailStatus(PropListPrepend(eq, nullptr)) == -1;
  } else {
    for (const ValueCase *k = cases; k != nullptr && !refuted; k = k->next) {
      bool is_c = std::to_string(k->value->const_value) == c_value;
      if (k->cond == nullptr) {
        // A case without conditions always applies, so it must be the one with C's value.
        refuted = !is_c;
        continue;
      }
      int status = EntailStatus(PropListDeepCopy(k->cond));
      // An open status passes either way. If C answers 1, the case for 1 is refuted only by status
      // -1, while the case for 0 is refuted only by status 1.
      refuted = is_c ? status == -1 : status == 1;
    }
  }
  if (refuted) {
    fprintf(stderr, "tool_operators: the entailment service refutes C's answer: %s: = %s\n", line.c_str(),
            c_value.c_str());
    refutations++;
  }
}

int BinCode(const std::string &op) {
  static const std::map<std::string, int> k = {{"+", C_OP_ADD},  {"-", C_OP_SUB},  {"*", C_OP_MUL},
                                               {"/", C_OP_DIV},  {"%", C_OP_MOD},  {"&", C_OP_BAND},
                                               {"|", C_OP_BOR},  {"^", C_OP_XOR},  {"<<", C_OP_SHL},
                                               {">>", C_OP_SHR}, {"<", C_OP_LT},   {">", C_OP_GT},
                                               {"<=", C_OP_LE},  {">=", C_OP_GE},  {"==", C_OP_EQ},
                                               {"!=", C_OP_NE}};
  auto it = k.find(op);
  if (it == k.end()) Fail("unknown operator " + op);
  return it->second;
}

void Line(const std::string &line, Assertion *state) {
  std::istringstream in(line);
  std::string kind;
  in >> kind;
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  // var and fact lines change what later lines see but print no answer and read none from the C
  // answers, so that file must hold no entry for them.
  if (kind == "var") {
    if (w.size() != 2) Fail("var NAME TYPE");
    // Integers, bool and ptr are all declared in the logic as Z; only the three floating types get
    // sorts of their own.
    std::string logic = w[1] == "float" ? "fp32" : w[1] == "double" ? "fp64" : w[1] == "ldouble" ? "fp128" : "Z";
    builder->Declare(w[0], logic, LOGIC_FREE);
    var_types[w[0]] = w[1];
    return;
  }
  if (kind == "fact") {
    // Takes the raw rest of the line, because the split into words has lost the formula's spacing.
    std::string text = line.substr(line.find("fact") + 4);
    try {
      AssertionAddProp(state, builder->Formula(text));
    } catch (const std::runtime_error &e) {
      Fail("bad fact" + text + ": " + e.what());
    }
    return;
  }
  if (!eval_mode) printf("> %s\n", line.c_str());
  PropList *conds = nullptr;
  ExprVal *value = nullptr;
  ValueCase *cases = nullptr;
  if (kind == "bin" && w.size() == 4) {
    int op = BinCode(w[0]);
    std::string rtype = w[1];
    bool shift = op == C_OP_SHL || op == C_OP_SHR;
    // Only a right operand declared as a ptr variable counts as a pointer. For example, "bin - ptr
    // p q" with q declared ptr types both sides ptr, whereas "bin + ptr p 3" types the 3 as int.
    bool ptr_minus_ptr = rtype == "ptr" && var_types.count(w[3]) && var_types[w[3]] == "ptr";
    std::string rt = shift ? "int" : (rtype == "ptr" && !ptr_minus_ptr ? "int" : rtype);
    Nimbratype *t = MakeType(rtype), *l = MakeType(rtype), *r = MakeType(rt);
    BinaryValueBuilder vb;
    PtrArithValueBuilder pb;
    BinarySideCondition side;
    Normaliser norm;
    GetBinaryOpCallbacks(op, t, l, r, &env, &vb, &pb, &side, &norm);
    ExprVal *a = Operand(w[2], rtype), *b = Operand(w[3], rt);
    // The side condition takes its arguments over, so it gets copies; a and b are kept for the
    // value builder.
    conds = side(ExprValDeepCopy(a), ExprValDeepCopy(b));
    if (eval_mode && !CondsHold(conds)) {
      // The value is built only when it is defined: the normaliser folds it.
      ExprValFree(a);
      ExprValFree(b);
      // With vb cleared the code below calls pb, whose replacement here releases what it is
      // handed, including the fresh int type, and returns null. Answer then finds the failed
      // condition again and prints "ub".
      vb = nullptr;
      pb = [](ExprVal *x, ExprVal *y, Nimbratype *t) {
        ExprValFree(x);
        ExprValFree(y);
        NimbratypeFree(t);
        return static_cast<ExprVal *>(nullptr);
      };
      a = b = nullptr;
    }
    // Exactly one builder is used: an empty vb means the pointer form applies, and its result is
    // not passed through norm.
    if (vb) value = norm(vb(a, b), &env);
    else value = pb(a, b, NimbratypeInt(0));
    NimbratypeFree(t);
    NimbratypeFree(l);
    NimbratypeFree(r);
  } else if (kind == "un" && w.size() == 3) {
    static const std::map<std::string, int> k = {{"-", C_UNOP_NEG}, {"+", C_UNOP_PLUS}, {"!", C_UNOP_NOT},
                                                 {"~", C_UNOP_BNOT}};
    if (!k.count(w[0])) Fail("unknown operator " + w[0]);
    int op = k.at(w[0]);
    Nimbratype *t = MakeType(w[1]);
    ExprVal *a = Operand(w[2], w[1]);
    if (op == C_UNOP_NOT) {
      // Logical not has no side condition and yields cases instead of a value, so conds and value
      // stay null on this path.
      cases = GetLogicalNotCases()(a);
    } else {
      UnarySideCondition side;
      Normaliser norm;
      GetUnaryOpCallbacks(op, t, &side, &norm);
      conds = side(ExprValDeepCopy(a));
      // The value builder takes a over; when it is not called, a has to be released here.
      if (eval_mode && !CondsHold(conds)) ExprValFree(a);
      else value = norm(GetUnaryValueBuilder(op, t)(a), &env);
    }
    NimbratypeFree(t);
  } else if (kind == "cmp" && w.size() == 4) {
    int op = BinCode(w[0]);
    Nimbratype *t = MakeType(w[1]);
    ExprVal *a = Operand(w[2], w[1]), *b = Operand(w[3], w[1]);
    conds = GetCompareSideCondition(t, t)(ExprValDeepCopy(a), ExprValDeepCopy(b));
    // Cases are built even when a condition fails, since Answer looks at the conditions first. The
    // operands are handed over here, hence the copies on the line above.
    cases = GetCompareCases(op, t, t)(a, b);
    NimbratypeFree(t);
  } else if (kind == "cast" && w.size() == 3) {
    Nimbratype *from = MakeType(w[0]), *to = MakeType(w[1]);
    ExprVal *a = Operand(w[2], w[0]);
    if (to->t == NT_BOOL) {
      // The boolean conversion splits like a logical not, negated.
      ValueCase *not_cases = GetLogicalNotCases()(a);
      // Not maps a nonzero operand to 0 and zero to 1, so flipping the low bit gives the bool: for
      // 5 the case valued 0 becomes 1. This relies on the case values being only 0 and 1.
      for (ValueCase *k = not_cases; k != nullptr; k = k->next) k->value->const_value ^= 1;
      cases = not_cases;
    } else if (CastNeedsConversion(from, to) == 0 || (from->t == NT_BOOL && NimbratypeIntWidth(to) != 0)) {
      // A bool is 0 or 1, which every integer type can hold, so widening it needs no conversion
      // term either. The operand moves into value and is released with it.
      value = a;  // C's conversion is the identity on from's values
    } else {
      value = CastValue(a, from, to, &env);
      // An integer made floating may overflow the format: with the option
      // the converted value must be finite (predicates 35-37 by format).
      bool integral = from->t == NT_BOOL || NimbratypeIntWidth(from) != 0;
      if (ParasFloatFiniteVc && integral && IsFloatName(w[1])) {
        // The predicate owns its argument, so it gets a copy and value can still be printed.
        // Without the option conds stays empty and the cast counts as defined.
        ExprValList *args = ExprValListNew();
        ExprValListAppend(ExprValDeepCopy(value), args);
        conds = PropListPrepend(PropNewPred(35 + FloatKindIndex(to), PolyTypeListNew(), args), nullptr);
      }
    }
    NimbratypeFree(from);
    NimbratypeFree(to);
  } else {
    // A known kind with the wrong number of words also ends here, such as "bin + int 1", which
    // lacks its second operand.
    Fail("bad line: " + line);
  }
  if (eval_mode) {
    Answer(conds, value, cases);
    if (c_answers_given) {
      // For operators the type is the second word after the kind; a cast has two types, and either
      // being too wide exempts the line from the comparison. A shift's int amount needs no entry.
      std::vector<std::string> types = {kind == "cast" ? w[0] : w[1]};
      if (kind == "cast") types.push_back(w[1]);
      CheckAgainstC(line, types, value, cases);
    }
  } else {
    Show(conds, value, cases, state);
  }
  PropListFree(conds);
  ExprValFree(value);
  FreeCases(cases);
  // Lets a program that drives the tool through pipes read each answer before it sends the next
  // line.
  fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  ParasArch = 64;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--eval") eval_mode = true;
    else if (a == "--float-finite-vc") ParasFloatFiniteVc = 1;
    else if (a == "--arch" && i + 1 < argc) ParasArch = atoi(argv[++i]);
    else if (a == "--c-answers" && i + 1 < argc) {
      c_answers.open(argv[++i]);
      if (!c_answers) Fail(std::string("cannot read ") + argv[i]);
      c_answers_given = true;
    } else {
      Fail("usage: tool_operators [--arch 32|64] [--float-finite-vc] [--eval [--c-answers FILE]]");
    }
  }
  // Checked after the loop so that the two options may come in either order.
  if (c_answers_given && !eval_mode) Fail("--c-answers needs --eval");
  // Also catches text that is not a number, for which atoi gives 0.
  if (ParasArch != 32 && ParasArch != 64) Fail("--arch takes 32 or 64");
  EnvInitBuiltin(&env);
  InstallLocalListCallbacks();
  entail_notation::Builder b(&env);
  builder = &b;
  // One state serves the whole input, so a fact applies to every later line but not to earlier
  // ones.
  Assertion *state = AssertionNew();
  std::string line;
  while (std::getline(std::cin, line)) {
    size_t s = line.find_first_not_of(" \t\r");
    // Blank lines and lines starting with # are dropped before Line, so they use up no C answer.
    if (s == std::string::npos || line[s] == '#') continue;
    Line(line.substr(s), state);
  }
  AssertionFree(state);
  EnvFree(&env);
  return refutations == 0 ? 0 : 1;
}
