// Reads the text the solver's printers write back into terms and
// propositions, so that fixtures are written as the solver prints them.
//
// Spaces around operators are optional. A bare name reads as a variable,
// "name()" as a nullary application, digits as a constant, "VAR_<n>" as a
// numbered variable, "P<n>" at proposition level as a propositional variable.
// Comparisons read as SMTAT_PROP_LIA, equalities as SMTAT_PROP_EQ and every
// product or quotient as SMT_LiaBTerm: the other kinds are made by
// preprocessing.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "smt/smt_term.h"

namespace smt_reader {

// Recursive descent over one cursor, pos_: Prop tries a connective before an atom, Atom reads a
// term on each side, and Term calls itself for operands and arguments. Each returns a new node
// that the caller owns, or null once Fail has noted a message. Finished parts sit in owners until
// their parent node takes them, so an early return frees them.
class Reader {
 public:
  // The text is not copied, so it must outlive the reader.
  explicit Reader(const char *text) : s_(text) {}

  SmtProp *ReadWholeProp(std::string *error) {
    SmtPropOwner p(Prop());
    SkipSpace();
    if (p != nullptr && s_[pos_] != '\0') {
      p.reset();
      Fail("unexpected text");
    }
    // A successful read can leave a message behind: in "(x + 1) = y" the attempt as a connective
    // fails at offset 3 before the atom succeeds. The message is therefore passed on only with a
    // null result.
    if (p == nullptr && error != nullptr) *error = error_;
    return p.release();
  }

  SmtTerm *ReadWholeTerm(std::string *error) {
    SmtTermOwner t(Term());
    SkipSpace();
    if (t != nullptr && s_[pos_] != '\0') {
      t.reset();
      Fail("unexpected text");
    }
    if (t == nullptr && error != nullptr) *error = error_;
    return t.release();
  }

 private:
  const char *s_;
  size_t pos_ = 0;
  size_t error_pos_ = 0;
  std::string error_;

  void Fail(const char *what) {
    // Keeps the message of the furthest failure, and the later one at equal offsets, so a retry
    // that stops earlier does not hide how far the first attempt got.
    if (error_.empty() || pos_ >= error_pos_) {
      error_pos_ = pos_;
      error_ = std::string(what) + " at offset " + std::to_string(pos_);
    }
  }

  void SkipSpace() {
    while (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r') pos_++;
  }

  // Consumes the whole word or nothing. It skips no space and checks no word end, so callers look
  // at the next character where a longer name could start the same way.
  bool Eat(const char *word) {
    size_t n = strlen(word);
    if (strncmp(s_ + pos_, word, n) != 0) return false;
    pos_ += n;
    return true;
  }

  // A width suffix "[fp32]" or "[fp64]": 0 none, 2 or 3.
  int FpSuffix() {
    // The suffix must follow its operator directly; after a space "[fp32]" would be read as a
    // name, since brackets are name characters.
    if (Eat("[fp32]")) return 2;
    if (Eat("[fp64]")) return 3;
    return 0;
  }

  static bool NameChar(char c) {
    return c != '\0' && !isspace(static_cast<unsigned char>(c)) &&
           strchr("(),<>=+-*/\\", c) == nullptr;
  }

  static bool NameStart(char c) { return NameChar(c); }

  std::string Name() {
    size_t start = pos_;
    if (!NameStart(s_[pos_])) return "";
    while (NameChar(s_[pos_])) pos_++;
    return std::string(s_ + start, pos_ - start);
  }

  SmtProp *Prop() {
    SkipSpace();
    size_t start = pos_;
    if (Eat("(NOT ")) {
      SmtPropOwner o(Prop());
      SkipSpace();
      if (o == nullptr || !Eat(")")) {
        Fail("expected ')' after a negation");
        return nullptr;
      }
      return SmtPropNot(o.release());
    }
    if (s_[pos_] == '(') {
      // A '(' may open a connective or the left term of an atom, as in "(x + 1) <= y". When the
      // first reading fails, the same text is read again from start as an atom.
      if (SmtProp *c = Connective()) return c;
      pos_ = start;
      return Atom();
    }
    // In "TT1" the constant is only the start of a name; Eat has already moved the cursor by then,
    // hence the rewind below.
    if (Eat("TT") && !NameChar(s_[pos_])) return SmtPropConst(true);
    pos_ = start;
    if (Eat("FF") && !NameChar(s_[pos_])) return SmtPropConst(false);
    pos_ = start;
    if (s_[pos_] == 'P' && isdigit(static_cast<unsigned char>(s_[pos_ + 1]))) {
      pos_++;
      size_t digits = pos_;
      while (isdigit(static_cast<unsigned char>(s_[pos_]))) pos_++;
      // "P3" gives variable 3, while "P3a" rewinds to the P and is left to Atom as a name.
      if (!NameChar(s_[pos_])) return SmtPropVar(atoi(s_ + digits));
      pos_ = start;
    }
    return Atom();
  }

  // Entered at '('. Every failure puts pos_ back there for the second reading in Prop, and calls
  // Fail before that, because Fail takes the offset from pos_.
  SmtProp *Connective() {
    size_t start = pos_;
    pos_++;  // '('
    SmtPropOwner l(Prop());
    if (l == nullptr) {
      pos_ = start;
      return nullptr;
    }
    SkipSpace();
    int32_t op = Eat("/\\") ? SMT_AND
                 : Eat("\\/") ? SMT_OR
                 : Eat("->")  ? SMT_IMPLY
                 : Eat("<->") ? SMT_IFF
                              : 0;
    if (op == 0) {
      Fail("expected a connective");
      pos_ = start;
      return nullptr;
    }
    SmtPropOwner r(Prop());
    SkipSpace();
    if (r == nullptr || !Eat(")")) {
      Fail("expected ')' after a connective");
      pos_ = start;
      return nullptr;
    }
    return SmtPropBin(op, l.release(), r.release());
  }

  SmtProp *Atom() {
    SmtTermOwner l(Term());
    if (l == nullptr) return nullptr;
    SkipSpace();
    // The two-character operators come first; otherwise "x<=y" would match "<" and leave "=y",
    // which is no term.
    int32_t op = Eat("<=") ? SMT_LE
                 : Eat(">=") ? SMT_GE
                 : Eat("<")  ? SMT_LT
                 : Eat(">")  ? SMT_GT
                 : Eat("=")  ? SMT_EQ
                             : 0;
    if (op == 0) {
      Fail("expected a comparison");
      return nullptr;
    }
    int fp = FpSuffix();
    // The fp comparisons are numbered as the integer ones in the same order, shifted by 5 for fp32
    // and by 10 for fp64.
    if (fp != 0) op += fp == 2 ? 5 : 10;
    SmtTermOwner r(Term());
    if (r == nullptr) return nullptr;
    int32_t kind = (op == SMT_EQ || op == SMT_FP32_EQ || op == SMT_FP64_EQ) ? SMTAT_PROP_EQ
                                                                            : SMTAT_PROP_LIA;
    return SmtPropAtom(kind, op, l.release(), r.release());
  }

  // Called with the opening parenthesis and the operator already consumed; reads the operand and
  // the closing parenthesis.
  SmtTerm *Unary(int32_t kind, int32_t op) {
    SmtTermOwner o(Term());
    SkipSpace();
    if (o == nullptr || !Eat(")")) {
      Fail("expected ')' after a unary operator");
      return nullptr;
    }
    return SmtTermNew(kind, op, 0, nullptr, nullptr, o.release(), nullptr);
  }

  SmtTerm *Term() {
    SkipSpace();
    struct Prefix {
      const char *text;
      int32_t kind;
      int32_t op;
    };
    // These must be tried before the integer negation below, whose test "(-[fp32] x)" would also
    // pass. The space at the end of each prefix is required.
    static const Prefix kUnary[] = {
        {"(-[fp32] ", SMT_Fp32Term, SMT_FP32_NEG},    {"(-[fp64] ", SMT_Fp64Term, SMT_FP64_NEG},
        {"(abs[fp32] ", SMT_Fp32Term, SMT_FP32_ABS},  {"(abs[fp64] ", SMT_Fp64Term, SMT_FP64_ABS},
        {"(tan[fp32] ", SMT_Fp32Term, SMT_FP32_TAN},  {"(tan[fp64] ", SMT_Fp64Term, SMT_FP64_TAN},
        {"(sqrt[fp64] ", SMT_Fp64Term, SMT_FP64_SQRT},
    };
    for (const Prefix &p : kUnary) {
      if (Eat(p.text)) return Unary(p.kind, p.op);
    }
    // Only a minus with no space after it is a negation, so "(-3)" becomes SMT_NEG over the
    // constant 3, not a negative constant.
    if (s_[pos_] == '(' && s_[pos_ + 1] == '-' && s_[pos_ + 2] != ' ') {
      pos_ += 2;
      return Unary(SMT_LiaUTerm, SMT_NEG);
    }
    // One operator per pair of parentheses: "(a + b + c)" and "(x)" are both refused.
    if (Eat("(")) {
      SmtTermOwner l(Term());
      if (l == nullptr) return nullptr;
      SkipSpace();
      int32_t op = Eat("+") ? SMT_ADD : Eat("-") ? SMT_MINUS : Eat("*") ? SMT_MULT
                                                   : Eat("/") ? SMT_DIV
                                                              : 0;
      if (op == 0) {
        Fail("expected an arithmetic operator");
        return nullptr;
      }
      int fp = FpSuffix();
      int32_t kind = fp == 0 ? SMT_LiaBTerm : fp == 2 ? SMT_Fp32Term : SMT_Fp64Term;
      // The arithmetic operators are shifted by 4 or 8: "+" is 1, "+[fp32]" is 5 and "+[fp64]" is
      // 9.
      if (fp != 0) op += fp == 2 ? 4 : 8;
      SmtTermOwner r(Term());
      SkipSpace();
      if (r == nullptr || !Eat(")")) {
        Fail("expected ')' after a binary term");
        return nullptr;
      }
      return SmtTermNew(kind, op, 0, nullptr, nullptr, l.release(), r.release());
    }
    if (isdigit(static_cast<unsigned char>(s_[pos_]))) {
      size_t start = pos_;
      while (isdigit(static_cast<unsigned char>(s_[pos_]))) pos_++;
      // Digits that run on into a name, as in "3x", are read again from start as a name.
      if (!NameChar(s_[pos_])) return SmtTermConst(strtoull(s_ + start, nullptr, 10));
      pos_ = start;
    }
    std::string name = Name();
    if (name.empty()) {
      Fail("expected a term");
      return nullptr;
    }
    if (s_[pos_] != '(') {
      // The whole tail must be digits: "VAR_7" is number 7, while "VAR_" and "VAR_7a" stay named
      // variables.
      if (name.size() > 4 && name.compare(0, 4, "VAR_") == 0 &&
          strspn(name.c_str() + 4, "0123456789") == name.size() - 4) {
        SmtTerm *v = SmtTermNew(SMT_VarId, 0, 0, nullptr, nullptr, nullptr, nullptr);
        v->num = strtoull(name.c_str() + 4, nullptr, 10);
        return v;
      }
      return SmtTermVar(name.c_str());
    }
    pos_++;  // '('
    SmtTermList *args = nullptr;
    struct ArgsOwner {
      // Holds the address of args, not its value, so an early return frees the list as it stands
      // after the latest append.
      SmtTermList **list;
      ~ArgsOwner() {
        for (SmtTermList *n = *list; n != nullptr;) {
          SmtTermList *next = n->next;
          SmtTermFree(n->term);
          free(n);
          n = next;
        }
      }
    } owner{&args};
    SkipSpace();
    if (!Eat(")")) {
      for (;;) {
        SmtTerm *a = Term();
        if (a == nullptr) return nullptr;
        args = SmtListAppend(args, a);
        SkipSpace();
        if (Eat(")")) break;
        if (!Eat(",")) {
          Fail("expected ',' or ')' in an application");
          return nullptr;
        }
      }
    }
    SmtTermList *taken = args;
    // Clearing args leaves the owner nothing to free, since the application now takes the list;
    // otherwise its arguments would be freed twice.
    args = nullptr;
    return SmtTermApp(SmtUFAppFromList(name.c_str(), taken));
  }
};

}  // namespace smt_reader

// New proposition or term; null with a message in *error when the text is
// not one.
inline SmtProp *SmtReadProp(const char *text, std::string *error = nullptr) {
  return smt_reader::Reader(text).ReadWholeProp(error);
}
inline SmtTerm *SmtReadTerm(const char *text, std::string *error = nullptr) {
  return smt_reader::Reader(text).ReadWholeTerm(error);
}
