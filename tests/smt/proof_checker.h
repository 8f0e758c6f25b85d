// An independent checker for the proofs the solver writes in its proof file
// form. It shares nothing with the proof pipeline but the file text: its own
// reader, its own terms (hash-consed, so that equal terms have equal ids and
// comparisons are cheap), its own arithmetic.
//
// Every step is re-derived from its premises:
// - definitions (SET_VAR, SET_PROP, SET_PROP_IFF) must name a symbol that no
//   earlier conclusion mentions, so that they only abbreviate;
// - SUB_VAR, SUB_PROP, SUB_PROP_IFF conclude their premise with defined
//   symbols folded back: both sides expand to the same term;
// - CNF_TRANS is checked by truth table against its premise (the gate
//   definition), AND_ELIM picks the conjunct at its position;
// - resolution, the equality rules and the arithmetic rules are recomputed
//   (rows over integers with the four limit variables as their constants);
// - every step carries the set of assumptions it rests on (by conclusion);
//   SCOPE discharges those it names, and an assumption that an earlier step
//   already proves rests on that step's assumptions instead;
// - the last step must conclude the negation of the input (or, when the
//   input is a negation, its operand) and rest on no assumption.
//
// The first failing step ends the check with a reason naming it.
#pragma once

#include <algorithm>
#include <cctype>
#include <deque>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace proofcheck {

// Numbers read from the file fit 32 bits, so products of two coefficients and sums of a few such
// products stay exact in 128 bits. __extension__ keeps pedantic builds quiet about the
// non-standard type.
__extension__ typedef __int128 Wide;

// Term kinds, by their tags in the file form.
enum Kind : int {
  // The order matters: Text indexes its tag table by these values, from K_AND up to K_NUM. The
  // kinds from K_FUNCN on have no entry there and are written by cases of their own.
  K_AND, K_OR, K_IMPLY, K_IFF, K_NOT, K_EQ, K_LE, K_LT, K_GE, K_GT,
  K_EQ0, K_LE0,   // rows: args are K_NUM, the constant first
  K_PVAR, K_ADD, K_MINUS, K_MULT, K_DIV, K_NEG, K_VAR, K_NUM,
  K_FUNCN,        // name, args
  K_STEP, K_FALSE, K_TRUE,
};

// Rule numbers of the file form.
enum Rule : int {
  // Entry casts the number after "rule:" to these values. 3 and 14 have no enumerator, so a step
  // that uses them is turned away as an unknown rule.
  R_ASSUME = 1, R_SCOPE = 2, R_SET_VAR = 4, R_SET_PROP = 5, R_SET_PROP_IFF = 6,
  R_SUB_VAR = 7, R_SUB_PROP = 8, R_SUB_PROP_IFF = 9, R_CNF_TRANS = 10,
  R_EQUALITY_RESOLUTION = 11, R_REORDER = 12, R_RESOLUTION = 13, R_AND_ELIM = 15,
  R_NOT_AND = 16, R_NOT_ELIM = 17, R_REFL = 18, R_SYMM = 19, R_TRANS = 20, R_CONG = 21,
  R_FUNC_REWRITE = 22, R_ARITH_FME = 23, R_ARITH_EQ_ELIM = 24, R_ARITH_FALSE = 25,
  R_ARITH_NOT_ELIM = 26, R_ARITH_EQ_INTRO = 27, R_ARITH_TRANS = 28, R_LIA_TRANS = 29,
  R_UF_CONTRA_FALSE = 30,
};

// A node is not changed once Make has stored it. args holds ids of nodes made earlier, so terms
// form a graph without cycles and the recursive walks end. num stays 0 for the kinds that carry no
// number.
struct Node {
  Kind kind;
  int64_t num;  // PVAR, VAR, NUM, STEP
  std::string name;  // FUNCN
  std::vector<int> args;
};

// One argument of a step: a term id (ASSUME, SET_*), a step id or an
// integer (num), or a name (CONG).
struct Arg {
  // -1 means the argument holds no term; which of the three fields is filled depends on the step's
  // rule, as chosen in Entry.
  int term = -1;
  int64_t num = 0;
  std::string name;
};

// One step as read, before any checking. Ids rise strictly through steps_ but may leave gaps.
struct Step {
  int64_t id = 0;
  int rule = 0;
  std::vector<int64_t> premises;
  std::vector<Arg> args;
  int concl = -1;
  // The line where the entry starts, kept because line_ has moved past the entry by the time its
  // id is judged.
  int line = 0;
};

// Term ids belong to one Checker, so the input must be read with ReadTerm on the same object whose
// Read took the proof. The two may come in either order, since ReadTerm leaves the steps alone,
// and both must precede Check. Check resets its own state and can be run again.
class Checker {
 public:
  // ---- Terms ----

  int Make(Kind kind, int64_t num, const std::string &name, const std::vector<int> &args) {
    // The key spells out the whole node, children by id, so equal terms find the same entry.
    // Not(5) gives "4:0::5,". The comma after each child keeps {1, 23} apart from {12, 3}.
    std::string key = std::to_string(kind) + ":" + std::to_string(num) + ":" + name + ":";
    for (int a : args) key += std::to_string(a) + ",";
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    nodes_.push_back(Node{kind, num, name, args});
    // The id is the node's index in nodes_. Nodes are not removed, so ids stay valid across Read,
    // ReadTerm and Check.
    int id = static_cast<int>(nodes_.size()) - 1;
    index_.emplace(key, id);
    return id;
  }
  int Leaf(Kind kind, int64_t num = 0) { return Make(kind, num, "", {}); }
  int Op(Kind kind, std::vector<int> args) { return Make(kind, 0, "", args); }
  int App(const std::string &name, std::vector<int> args) { return Make(K_FUNCN, 0, name, args); }
  int Not(int t) { return Op(K_NOT, {t}); }
  // t must be an id that Make returned; the -1 of a failed read would become a huge index here.
  const Node &N(int t) const { return nodes_[static_cast<size_t>(t)]; }

  // The prefix text of a term, as the file writes it.
  std::string Text(int t) const {
    // Indexed by Kind, so an enumerator inserted before K_FUNCN needs its tag at the same position
    // here.
    static const char *kTags[] = {"SMT_AND", "SMT_OR", "SMT_IMPLY", "SMT_IFF", "SMT_NOT", "SMT_EQ",
                                  "SMT_LE", "SMT_LT", "SMT_GE", "SMT_GT", "SMT_EQ0", "SMT_LE0",
                                  "SMT_PVAR", "SMT_ADD", "SMT_MINUS", "SMT_MULT", "SMT_DIV", "SMT_NEG",
                                  "SMT_VAR", "SMT_NUM"};
    const Node &n = N(t);
    std::string s;
    switch (n.kind) {
      case K_AND: case K_OR:
        s = std::string(kTags[n.kind]) + ":" + std::to_string(n.args.size()) + ":";
        for (int a : n.args) s += "(" + Text(a) + ")";
        return s;
      // A row writes its coefficients as bare numbers without the SMT_NUM tag, so the row 3, 0, -1
      // becomes "SMT_EQ0:3:(3)(0)(-1)". Term reads the same form back.
      case K_EQ0: case K_LE0:
        s = std::string(kTags[n.kind]) + ":" + std::to_string(n.args.size()) + ":";
        for (int a : n.args) s += "(" + std::to_string(N(a).num) + ")";
        return s;
      case K_IMPLY: case K_IFF: case K_NOT: case K_EQ: case K_LE: case K_LT: case K_GE: case K_GT:
      case K_ADD: case K_MINUS: case K_MULT: case K_DIV:
        s = std::string(kTags[n.kind]) + ":";
        for (int a : n.args) s += "(" + Text(a) + ")";
        return s;
      // The operand follows without parentheses, unlike the other operators; Term has a matching
      // special case.
      case K_NEG: return "SMT_NEG:" + Text(n.args[0]);
      case K_PVAR: case K_VAR: case K_NUM: return std::string(kTags[n.kind]) + ":" + std::to_string(n.num);
      case K_FUNCN:
        s = "SMT_FUNCN:" + n.name + ":" + std::to_string(n.args.size());
        for (int a : n.args) s += "(" + Text(a) + ")";
        return s;
      case K_STEP: return "@p" + std::to_string(n.num);
      case K_FALSE: return "FF";
      case K_TRUE: return "TT";
    }
    return "?";
  }

  // Reads one term in the prefix form (for inputs given as text); -1 and a
  // reason when the text is not one whole term.
  int ReadTerm(const std::string &text, std::string *reason) {
    // Uses the same cursor and error fields as Read, so it drops any position or message left by
    // an earlier read. steps_ and decls_ stay as they are.
    text_ = text;
    pos_ = 0;
    line_ = 1;
    error_.clear();
    int t = Term(0);
    // Term stops after the first complete term, so leftover text such as a stray ")" has to be
    // caught here.
    if (t >= 0 && pos_ != text_.size()) Fail("unexpected text after the term");
    if (!error_.empty()) {
      *reason = error_;
      return -1;
    }
    return t;
  }

  // ---- The proof file ----

  bool Read(const std::string &text, std::string *reason) {
    text_ = text;
    pos_ = 0;
    line_ = 1;
    error_.clear();
    steps_.clear();
    decls_.clear();
    if (Expect("Proof Start:\n")) {
      // Entry either consumes an entry or sets error_, so the loop ends on any text.
      while (error_.empty() && !At("Proof End\n")) {
        if (pos_ >= text_.size()) {
          Fail("missing \"Proof End\"");
          break;
        }
        Entry();
      }
      if (error_.empty()) {
        // 10 is the length of "Proof End\n", which At has just matched without consuming it.
        pos_ += 10;
        if (pos_ != text_.size()) Fail("text after \"Proof End\"");
      }
    }
    if (!error_.empty()) {
      *reason = error_;
      return false;
    }
    return true;
  }

  const std::vector<Step> &Steps() const { return steps_; }

  // The id a declaration gave the variable name, -1 when it was not declared.
  int64_t DeclaredVar(const std::string &name) const {
    auto it = decls_.find(name);
    return it == decls_.end() ? -1 : it->second;
  }

  // Checks every step read and the end of the proof against the input.
  bool Check(int input, std::string *reason) {
    // Clears what an earlier Check left, including the pointers into steps_, before anything is
    // looked up.
    Reset();
    for (const auto &d : decls_) {
      static const char *kLimits[] = {"SMT_INT8_MAX", "SMT_INT16_MAX", "SMT_INT32_MAX", "SMT_INT64_MAX"};
      static const Wide kValues[] = {127, 32767, 2147483647, (static_cast<Wide>(1) << 63) - 1};
      // A variable declared under a limit's name takes that limit as its fixed value.
      // R_ARITH_FALSE is the rule that reads these values; the other rules treat it like any
      // variable.
      for (int i = 0; i < 4; i++) {
        if (d.first == kLimits[i]) limit_value_[d.second] = kValues[i];
      }
    }
    if (steps_.empty()) return Reject("the proof has no steps", reason);
    const Step &first = steps_.front();
    // This also rejects an input of -1 from a failed ReadTerm, because a step's conclusion is a
    // real id, and does so before N(input) is used below.
    if (first.id != 1 || first.rule != R_ASSUME || first.concl != input) {
      return Reject("step @p1 does not assume the input", reason);
    }
    for (const Step &s : steps_) {
      // The step is checked before it is recorded. If MarkUsed ran first, a SET_* step would find
      // its own symbol already used by its own conclusion.
      std::string why = CheckStep(s);
      if (!why.empty()) return Reject("step @p" + std::to_string(s.id) + ": " + why, reason);
      done_[s.id] = &s;
      MarkUsed(s.concl);
      Rests &r = rests_[s.id];
      // A later step with the same conclusion replaces the entry, so a following ASSUME of that
      // term takes over the newest set.
      latest_[s.concl] = r;
    }
    const Step &last = steps_.back();
    int want = N(input).kind == K_NOT ? N(input).args[0] : Not(input);
    if (last.concl != want) return Reject("the last step does not refute the input", reason);
    const Rests &open = rests_[last.id];
    // Step @p1 rests on the input itself, so a proof built on it has to discharge the input with a
    // SCOPE before its last step.
    if (!open.empty()) {
      return Reject("the last step rests on the assumption " + Text(*open.begin()), reason);
    }
    return true;
  }

 private:
  using Rests = std::set<int>;  // conclusions of the open assumptions

  std::deque<Node> nodes_;  // references stay valid as it grows
  std::unordered_map<std::string, int> index_;
  std::string text_;
  size_t pos_ = 0;
  int line_ = 1;
  // Holds the first failure. While it is non-empty, Expect, Int and Term do nothing, so callers
  // can read on and test it once at the end.
  std::string error_;
  std::vector<Step> steps_;
  std::map<std::string, int64_t> decls_;

  // Holds accepted steps only, as pointers into steps_, which Check does not modify while it uses
  // them.
  std::map<int64_t, const Step *> done_;
  std::map<int64_t, Rests> rests_;
  std::map<int, Rests> latest_;      // conclusion -> assumptions of its latest step
  std::map<int64_t, int> var_def_;   // VAR -> defining term
  std::map<int64_t, int> pvar_def_;  // PVAR -> defining proposition
  // Symbols found in the conclusions of accepted steps, which Define refuses to define.
  std::set<int64_t> used_var_, used_pvar_;
  // Indexed by term id. It persists from step to step, so a subterm shared by many conclusions is
  // walked once per Check.
  std::vector<bool> marked_;
  // A cached expansion cannot go stale. The terms expanded come from accepted conclusions or from
  // the one being checked, so their symbols count as used once the step passes, and Define gives
  // no definition to a used symbol.
  std::map<int, int> expanded_;
  std::map<int64_t, Wide> limit_value_;

  // Bounds the recursion of Term, and with it the nesting of the terms read that Text, Atoms and
  // Eval later walk.
  static constexpr int kMaxDepth = 2000;

  // Leaves nodes_, index_, steps_ and decls_ alone: they belong to the file that was read, and the
  // caller's input id points into nodes_.
  void Reset() {
    done_.clear();
    rests_.clear();
    latest_.clear();
    var_def_.clear();
    pvar_def_.clear();
    used_var_.clear();
    used_pvar_.clear();
    marked_.clear();
    expanded_.clear();
    limit_value_.clear();
  }

  static bool Reject(const std::string &why, std::string *reason) {
    *reason = why;
    return false;
  }

  // ---- Reader ----

  void Fail(const std::string &what) {
    // Later failures are mostly consequences of the first, so they are dropped. line_ moves in
    // Expect alone; Int, NameUpTo and the tag scan in Term stop at a newline.
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + what;
  }
  // Requires pos_ to be at most text_.size(), otherwise compare throws; the reader keeps to that
  // by moving past matched characters only. At the end of the text no non-empty s matches.
  bool At(const char *s) const { return text_.compare(pos_, strlen_(s), s) == 0; }
  static size_t strlen_(const char *s) { return std::char_traits<char>::length(s); }
  bool Expect(const char *s) {
    if (!error_.empty()) return false;
    if (!At(s)) {
      // The trailing newline is cut from the copy so that the message stays on one line.
      std::string shown(s);
      if (!shown.empty() && shown.back() == '\n') shown.pop_back();
      Fail("expected \"" + shown + "\"");
      return false;
    }
    for (const char *c = s; *c != '\0'; c++) {
      if (*c == '\n') line_++;
    }
    pos_ += strlen_(s);
    return true;
  }
  int64_t Int() {
    if (!error_.empty()) return 0;
    size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') pos_++;
    // Marks the place after an optional sign, so a lone "-" counts as no digits and fails. The
    // scan takes at most 12 digits, which strtoll can hold without overflow.
    size_t digits = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && pos_ - digits < 12) pos_++;
    if (pos_ == digits) {
      Fail("expected a number");
      return 0;
    }
    int64_t v = std::strtoll(text_.substr(start, pos_ - start).c_str(), nullptr, 10);
    // A longer number is caught here too: of 9999999999999 the first 12 digits are read, and they
    // already exceed the range. The 32-bit bound is what makes the cast of the rule number to int
    // and the row arithmetic exact.
    if (v < INT32_MIN || v > INT32_MAX) Fail("number out of range");
    return v;
  }
  std::string NameUpTo(char stop) {
    // Stops before the stop character and leaves it for the caller's Expect. It also stops at a
    // newline, so a name without its closing character does not run into the next line.
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != stop && text_[pos_] != '\n') pos_++;
    if (pos_ == start) Fail("expected a name");
    return text_.substr(start, pos_ - start);
  }

  int Parenthesized(int depth) {
    if (!Expect("(")) return -1;
    int t = Term(depth + 1);
    // Runs even when Term failed; Expect then does nothing and the first error stands.
    Expect(")");
    return error_.empty() ? t : -1;
  }

  int Term(int depth) {
    if (!error_.empty()) return -1;
    if (depth > kMaxDepth) {
      Fail("term nested too deeply");
      return -1;
    }
    // These three forms have no "SMT_" tag and no colon, so they are tried before the tag scan.
    // "FFx" is read as FF, and the x is left for the caller's next check to reject.
    if (At("@p")) {
      pos_ += 2;
      return Leaf(K_STEP, Int());
    }
    if (At("FF")) {
      pos_ += 2;
      return Leaf(K_FALSE);
    }
    if (At("TT")) {
      pos_ += 2;
      return Leaf(K_TRUE);
    }
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    size_t start = pos_;
    while (pos_ < text_.size() && (isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) pos_++;
    std::string tag = text_.substr(start, pos_ - start);
    if (tag.empty()) {
      Fail("expected a term");
      return -1;
    }
    if (!Expect(":")) return -1;
    struct Tag {
      const char *name;
      Kind kind;
      int arity;  // -1: counted, -2: leaf number, -3: row
    };
    static const Tag kTags[] = {
        {"SMT_AND", K_AND, -1},   {"SMT_OR", K_OR, -1},       {"SMT_IMPLY", K_IMPLY, 2}, {"SMT_IFF", K_IFF, 2},
        {"SMT_NOT", K_NOT, 1},    {"SMT_EQ", K_EQ, 2},        {"SMT_LE", K_LE, 2},       {"SMT_LT", K_LT, 2},
        {"SMT_GE", K_GE, 2},      {"SMT_GT", K_GT, 2},        {"SMT_EQ0", K_EQ0, -3},    {"SMT_LE0", K_LE0, -3},
        {"SMT_PVAR", K_PVAR, -2}, {"SMT_ADD", K_ADD, 2},      {"SMT_MINUS", K_MINUS, 2}, {"SMT_MULT", K_MULT, 2},
        {"SMT_DIV", K_DIV, 2},    {"SMT_VAR", K_VAR, -2},     {"SMT_NUM", K_NUM, -2},
    };
    // SMT_NEG and SMT_FUNCN stay out of the table because their layouts differ from it. Here the
    // operand follows directly, and depth + 1 bounds a chain of negations.
    if (tag == "SMT_NEG") {
      int a = Term(depth + 1);
      return a < 0 ? -1 : Op(K_NEG, {a});
    }
    if (tag == "SMT_FUNCN") {
      std::string name = NameUpTo(':');
      Expect(":");
      // No colon follows the count, unlike SMT_AND and SMT_OR: f of two arguments is
      // "SMT_FUNCN:f:2(...)(...)".
      int64_t n = Int();
      if (n < 0) Fail("negative argument count");
      std::vector<int> args;
      // Stopping at the first error means a huge count ends at the first missing argument instead
      // of looping on.
      for (int64_t i = 0; i < n && error_.empty(); i++) args.push_back(Parenthesized(depth));
      return error_.empty() ? App(name, args) : -1;
    }
    for (const Tag &k : kTags) {
      if (tag != k.name) continue;
      if (k.arity == -2) {
        int64_t v = Int();
        return error_.empty() ? Leaf(k.kind, v) : -1;
      }
      // For a fixed arity the arguments follow the tag at once; a counted form or a row first
      // gives its count and one more colon.
      int64_t n = k.arity;
      if (k.arity < 0) {
        n = Int();
        Expect(":");
        if (n < 0) Fail("negative argument count");
      }
      std::vector<int> args;
      for (int64_t i = 0; i < n && error_.empty(); i++) {
        // Bare integers become K_NUM leaves, so a row that was read has only K_NUM children. Row
        // and Text rely on this when they take num directly.
        if (k.arity == -3) {
          Expect("(");
          int64_t v = Int();
          Expect(")");
          args.push_back(Leaf(K_NUM, v));
        } else {
          args.push_back(Parenthesized(depth));
        }
      }
      return error_.empty() ? Op(k.kind, args) : -1;
    }
    pos_ = start;
    Fail("unknown term tag \"" + tag + "\"");
    return -1;
  }

  // Reads one entry from "step@p" to the newline after its conclusion. A declaration goes to
  // decls_ and adds no step; anything else is appended to steps_ once its id passes.
  void Entry() {
    Step s;
    s.line = line_;
    Expect("step@p");
    s.id = Int();
    Expect(":\n");
    Expect("rule:");
    // Declarations carry id 0 and write "args:", where a step writes "arg:".
    if (At("DECLARE\n")) {
      Expect("DECLARE\n");
      if (s.id != 0) Fail("a declaration has a step id");
      Expect("premise:0:()\n");
      // The two-argument form gives a variable's id and name, and is recorded. The one-argument
      // form has just a name, which is read past and dropped.
      if (At("args:2:(")) {
        Expect("args:2:(");
        int64_t var = Int();
        Expect(")(");
        std::string name = NameUpTo(')');
        if (error_.empty() && !decls_.emplace(name, var).second) Fail("\"" + name + "\" declared twice");
        Expect(")\n");
      } else {
        Expect("args:1:(");
        NameUpTo(')');
        Expect(")\n");
      }
      Expect("concl:()\n");
      return;
    }
    // An unknown number is accepted here and rejected by CheckStep; until then its arguments are
    // read as integers by the default case below.
    s.rule = static_cast<int>(Int());
    Expect("\n");
    Expect("premise:");
    int64_t np = Int();
    Expect(":");
    for (int64_t i = 0; i < np && error_.empty(); i++) {
      Expect("(@p");
      s.premises.push_back(Int());
      Expect(")");
    }
    Expect("\n");
    Expect("arg:");
    int64_t na = Int();
    Expect(":");
    for (int64_t i = 0; i < na && error_.empty(); i++) {
      Expect("(");
      Arg a;
      // The text does not say what kind of argument follows, so the rule decides how it is parsed.
      switch (s.rule) {
        case R_ASSUME: case R_SET_VAR: case R_SET_PROP: case R_SET_PROP_IFF:
          a.term = Term(0);
          break;
        case R_SCOPE: case R_SUB_VAR: case R_SUB_PROP: case R_SUB_PROP_IFF: case R_CNF_TRANS:
          Expect("@p");
          a.num = Int();
          break;
        case R_CONG:
          a.name = NameUpTo(')');
          break;
        case R_REFL:
          break;  // written empty
        default:
          a.num = Int();
          break;
      }
      Expect(")");
      s.args.push_back(a);
    }
    Expect("\n");
    Expect("concl:(");
    s.concl = Term(0);
    Expect(")\n");
    // Must come before the id tests: after a failed read s.id may be a placeholder 0, and the
    // tests would overwrite the real message.
    if (!error_.empty()) return;
    // A bad id is reported where its entry starts.
    if (s.id < 1) {
      error_ = "line " + std::to_string(s.line) + ": step id " + std::to_string(s.id) + " is not positive";
    } else if (!steps_.empty() && s.id <= steps_.back().id) {
      // Strictly rising ids make a smaller id the same as an earlier step and keep ids unique as
      // keys of done_ and rests_. @p4 may follow @p2, but a second @p2 may not.
      error_ = "line " + std::to_string(s.line) + ": step @p" + std::to_string(s.id) + " does not follow @p" +
               std::to_string(steps_.back().id);
    }
    steps_.push_back(s);
  }

  // ---- Symbols and definitions ----

  void MarkUsed(int t) {
    // An explicit stack replaces recursion, so nesting costs no call depth.
    std::vector<int> todo = {t};
    while (!todo.empty()) {
      int x = todo.back();
      todo.pop_back();
      // Terms may have been added since the last call. Growing to nodes_.size() covers x and
      // whatever lies below it.
      if (static_cast<size_t>(x) >= marked_.size()) marked_.resize(nodes_.size(), false);
      if (marked_[static_cast<size_t>(x)]) continue;
      marked_[static_cast<size_t>(x)] = true;
      const Node &n = N(x);
      if (n.kind == K_VAR) used_var_.insert(n.num);
      if (n.kind == K_PVAR) used_pvar_.insert(n.num);
      for (int a : n.args) todo.push_back(a);
    }
  }

  bool Mentions(int t, Kind kind, int64_t num) {
    std::vector<int> todo = {t};
    // Visits a shared subterm once. The walk looks at the term as written and does not follow
    // definitions.
    std::set<int> seen;
    while (!todo.empty()) {
      int x = todo.back();
      todo.pop_back();
      if (!seen.insert(x).second) continue;
      if (N(x).kind == kind && N(x).num == num) return true;
      for (int a : N(x).args) todo.push_back(a);
    }
    return false;
  }

  // The term with every defined symbol replaced by its definition.
  int Expand(int t) {
    auto it = expanded_.find(t);
    if (it != expanded_.end()) return it->second;
    // The result is fully expanded. With v3 defined as f(v1) and v4 as v3 + v2, VAR 4 becomes
    // f(v1) + v2. Since equal terms share an id, callers compare two expansions as plain integers.
    const Node n = N(t);
    int r = t;
    if (n.kind == K_VAR && var_def_.count(n.num) != 0) {
      r = Expand(var_def_[n.num]);
    } else if (n.kind == K_PVAR && pvar_def_.count(n.num) != 0) {
      r = Expand(pvar_def_[n.num]);
    } else if (!n.args.empty() && n.kind != K_EQ0 && n.kind != K_LE0) {
      // Rows are kept out of this branch: their arguments are coefficients, with nothing to
      // replace.
      std::vector<int> args;
      for (int a : n.args) args.push_back(Expand(a));
      // Make rather than Op, so that a function application keeps its name.
      r = Make(n.kind, n.num, n.name, args);
    }
    expanded_[t] = r;
    return r;
  }

  // The equation is written with the body first and the symbol second: f(v1) = v3 stores f(v1)
  // under 3.
  std::string Define(std::map<int64_t, int> *defs, const std::set<int64_t> *used, Kind kind, int body, int defined) {
    if (N(defined).kind != kind) return "the defined side is not a variable";
    int64_t sym = N(defined).num;
    // This test and the next keep definitions free of cycles. The symbol is new when defined, and
    // once the step is accepted the symbols in its body count as used and can get no definition
    // later. Without that, Expand might not end.
    if (used->count(sym) != 0) return "defines " + Text(defined) + ", which an earlier step mentions";
    if (Mentions(body, kind, sym)) return "defines " + Text(defined) + " by itself";
    (*defs)[sym] = body;
    return "";
  }

  // ---- Propositional helpers ----

  // A clause as a set of literals (+v for PVAR v, -v for its negation).
  bool Clause(int t, std::set<int64_t> *out) {
    out->clear();
    const Node &n = N(t);
    // False is the empty clause, so an empty resolvent matches a conclusion written FF.
    if (n.kind == K_FALSE) return true;
    if (n.kind == K_OR) {
      // Order and duplicates vanish in the set: (P1 or not P2 or P1) gives {1, -2}. A nested
      // disjunction is not flattened; Literal refuses it.
      for (int a : n.args) {
        int64_t l;
        if (!Literal(a, &l)) return false;
        out->insert(l);
      }
      return true;
    }
    int64_t l;
    if (!Literal(t, &l)) return false;
    out->insert(l);
    return true;
  }
  bool Literal(int t, int64_t *l) {
    const Node &n = N(t);
    // 0 is excluded because its positive and negative literal would be the same number.
    if (n.kind == K_PVAR && n.num != 0) {
      *l = n.num;
      return true;
    }
    if (n.kind == K_NOT && N(n.args[0]).kind == K_PVAR && N(n.args[0]).num != 0) {
      *l = -N(n.args[0]).num;
      return true;
    }
    return false;
  }
  // Strips an outer negation instead of stacking a second one: for "not p" it gives p, where Not
  // would give "not not p".
  int Negated(int t) { return N(t).kind == K_NOT ? N(t).args[0] : Not(t); }

  // The truth of a propositional term; anything that is not a connective is
  // an atom whose value is read from the assignment.
  bool Eval(int t, const std::map<int, bool> &value) {
    const Node &n = N(t);
    switch (n.kind) {
      case K_AND:
        // An empty conjunction is true and an empty disjunction false, as the loops fall through.
        for (int a : n.args) {
          if (!Eval(a, value)) return false;
        }
        return true;
      case K_OR:
        for (int a : n.args) {
          if (Eval(a, value)) return true;
        }
        return false;
      case K_IMPLY: return !Eval(n.args[0], value) || Eval(n.args[1], value);
      case K_IFF: return Eval(n.args[0], value) == Eval(n.args[1], value);
      case K_NOT: return !Eval(n.args[0], value);
      case K_TRUE: return true;
      case K_FALSE: return false;
      // at throws for an atom without a value. Entails avoids that by collecting the atoms of both
      // terms first.
      default: return value.at(t);
    }
  }
  void Atoms(int t, std::set<int> *atoms) {
    const Node &n = N(t);
    // Must list the same connectives as Eval; one missing from here would leave Eval looking for
    // atoms that were not collected.
    switch (n.kind) {
      case K_AND: case K_OR: case K_IMPLY: case K_IFF: case K_NOT:
        for (int a : n.args) Atoms(a, atoms);
        return;
      case K_TRUE: case K_FALSE: return;
      default: atoms->insert(t); return;
    }
  }
  // "" when p entails c by truth table.
  std::string Entails(int p, int c) {
    std::set<int> atoms;
    Atoms(p, &atoms);
    Atoms(c, &atoms);
    // Keeps the table to at most 4096 rows.
    if (atoms.size() > 12) return "too many atoms for a truth table";
    std::vector<int> list(atoms.begin(), atoms.end());
    // Bit i of bits is the value of list[i]. For the premise (P1 and P2) iff P3 and the conclusion
    // (not P3 or P1) there are 8 rows. The conclusion fails where P3 is true and P1 false, and the
    // premise is false there as well, so it follows.
    for (uint32_t bits = 0; bits < (1u << list.size()); bits++) {
      std::map<int, bool> value;
      for (size_t i = 0; i < list.size(); i++) value[list[i]] = ((bits >> i) & 1u) != 0;
      if (Eval(p, value) && !Eval(c, value)) return "the conclusion does not follow from the premise";
    }
    return "";
  }

  // ---- Rows ----

  bool Row(int t, Kind kind, std::vector<Wide> *row) {
    // Entry 0 is the constant and entry i the coefficient of variable i, for a relation of the sum
    // to zero.
    if (N(t).kind != kind) return false;
    row->clear();
    for (int a : N(t).args) row->push_back(N(a).num);
    // An empty row counts as no row, so callers can use row[0] after a true result.
    return !row->empty();
  }
  // Demands the same length and the same numbers; a multiple of the row does not pass, unlike in
  // CheckLiaTrans.
  bool RowIs(int t, Kind kind, const std::vector<Wide> &row) {
    std::vector<Wide> got;
    return Row(t, kind, &got) && got == row;
  }
  // The result is not negative, and it is 0 only when both arguments are 0. CheckElimination calls
  // it with a nonzero first argument, so its divisions are defined.
  static Wide Gcd(Wide a, Wide b) {
    if (a < 0) a = -a;
    if (b < 0) b = -b;
    while (b != 0) {
      Wide r = a % b;
      a = b;
      b = r;
    }
    return a;
  }
  // Returns ma * a + mb * b entry by entry. b is indexed by the length of a, so the caller must
  // have compared the lengths.
  static std::vector<Wide> Combine(Wide ma, const std::vector<Wide> &a, Wide mb, const std::vector<Wide> &b) {
    std::vector<Wide> r(a.size());
    for (size_t i = 0; i < a.size(); i++) r[i] = ma * a[i] + mb * b[i];
    return r;
  }

  // The linear form of an integer term over VARs (index 0 the constant);
  // false for a term that is not linear.
  // Exact: a product or sum beyond the checker's integers makes the term
  // unreadable (the step is rejected), never a wrapped row.
  static bool MulAdd(Wide *into, Wide a, Wide b) {
    Wide product;
    // After a false result *into may hold a wrapped sum, so the caller must give up the whole row.
    return !__builtin_mul_overflow(a, b, &product) && !__builtin_add_overflow(*into, product, into);
  }
  bool Linear(int t, Wide scale, std::vector<Wide> *row) {
    // Adds scale times t to *row instead of overwriting it, so several terms can be gathered in
    // one row. v1 - (v2 + 3) at scale 1 in a row of length 3 sends v1 down with 1 and the sum with
    // -1, giving -3, 1, -1.
    const Node &n = N(t);
    switch (n.kind) {
      case K_NUM:
        return MulAdd(&(*row)[0], scale, n.num);
      case K_VAR:
        // The length of the row decides which variables exist. Id 0 is refused because entry 0
        // belongs to the constant.
        if (n.num < 1 || static_cast<size_t>(n.num) >= row->size()) return false;
        return MulAdd(&(*row)[static_cast<size_t>(n.num)], scale, 1);
      case K_ADD: return Linear(n.args[0], scale, row) && Linear(n.args[1], scale, row);
      case K_MINUS: return Linear(n.args[0], scale, row) && Linear(n.args[1], -scale, row);
      case K_NEG: return Linear(n.args[0], -scale, row);
      case K_MULT: {
        for (int side = 0; side < 2; side++) {
          // A scratch row, so that trying a side which turns out not to be constant leaves *row
          // untouched.
          std::vector<Wide> c(row->size(), 0);
          if (!Linear(n.args[static_cast<size_t>(side)], 1, &c)) continue;
          bool constant = std::all_of(c.begin() + 1, c.end(), [](Wide x) { return x == 0; });
          Wide scaled = 0;
          if (constant) {
            // The constant side becomes a factor for the other one. In (2 + 1) * v2 the left side
            // gives 3, so v2 is added with 3 times scale. For v1 * v2 neither side is constant and
            // the term is refused.
            return MulAdd(&scaled, scale, c[0]) &&
                   Linear(n.args[static_cast<size_t>(1 - side)], scaled, row);
          }
        }
        return false;
      }
      // Division and function applications end here, as do terms that are not integers.
      default: return false;
    }
  }

  // ---- Steps ----

  const Step *Premise(const Step &s, size_t i) const { return done_.at(s.premises[i]); }
  int PC(const Step &s, size_t i) const { return Premise(s, i)->concl; }

  // Returns "" when the step holds and the reason otherwise. The number of premises, where the
  // rule fixes it, and their order are settled here, so the rules need not test them again.
  std::string CheckStep(const Step &s) {
    static const std::map<int, int> kPremises = {
        {R_ASSUME, 0}, {R_SCOPE, 1}, {R_SET_VAR, 0}, {R_SET_PROP, 0}, {R_SET_PROP_IFF, 0}, {R_SUB_VAR, 1},
        {R_SUB_PROP, 1}, {R_SUB_PROP_IFF, 1}, {R_CNF_TRANS, 1}, {R_EQUALITY_RESOLUTION, 2}, {R_REORDER, 1},
        {R_RESOLUTION, 2}, {R_AND_ELIM, 1}, {R_NOT_AND, 1}, {R_NOT_ELIM, 1}, {R_REFL, 0}, {R_SYMM, 1},
        {R_TRANS, 2}, {R_CONG, -1}, {R_FUNC_REWRITE, 2}, {R_ARITH_FME, 2}, {R_ARITH_EQ_ELIM, 2},
        {R_ARITH_FALSE, 1}, {R_ARITH_NOT_ELIM, 1}, {R_ARITH_EQ_INTRO, 2}, {R_ARITH_TRANS, 1},
        {R_LIA_TRANS, 1}, {R_UF_CONTRA_FALSE, 2}};
    // -1 in the table, for CONG, means as many premises as the function has arguments.
    auto rule = kPremises.find(s.rule);
    if (rule == kPremises.end()) return "unknown rule " + std::to_string(s.rule);
    if (rule->second >= 0 && s.premises.size() != static_cast<size_t>(rule->second)) {
      return "has " + std::to_string(s.premises.size()) + " premises, the rule takes " + std::to_string(rule->second);
    }
    // Starts as the union of what the premises rest on. CheckRule then changes it in two cases:
    // ASSUME sets it and SCOPE takes terms away.
    Rests rests;
    for (int64_t p : s.premises) {
      if (p >= s.id || done_.count(p) == 0) return "premise @p" + std::to_string(p) + " is not an earlier step";
      const Rests &r = rests_[p];
      rests.insert(r.begin(), r.end());
    }
    std::string why = CheckRule(s, &rests);
    if (why.empty()) rests_[s.id] = rests;
    return why;
  }

  std::string NeedArgs(const Step &s, size_t n) {
    // Rules that take a fixed number of arguments by position call this before they index args.
    return s.args.size() == n ? "" : "has " + std::to_string(s.args.size()) + " arguments, the rule takes " + std::to_string(n);
  }

  std::string CheckRule(const Step &s, Rests *rests) {
    const int c = s.concl;
    // This reference is used after new terms have been made, which works because a deque does not
    // move its elements when it grows at the end.
    const Node &cn = N(c);
    switch (static_cast<Rule>(s.rule)) {
      case R_ASSUME: {
        if (s.args.size() == 1 && s.args[0].term != c) return "its argument is not its conclusion";
        auto it = latest_.find(c);
        // If @p5 proved C resting on {A}, assuming C at @p9 rests on {A}. A term no step has
        // concluded yet rests on itself.
        if (it != latest_.end()) {
          *rests = it->second;
        } else {
          rests->insert(c);
        }
        return "";
      }
      case R_SCOPE: {
        if (N(PC(s, 0)).kind != K_FALSE) return "its premise does not conclude false";
        if (s.args.empty()) return "discharges nothing";
        std::vector<int> assumed;
        for (const Arg &a : s.args) {
          auto d = done_.find(a.num);
          if (a.num >= s.id || d == done_.end() || d->second->rule != R_ASSUME) {
            return "discharged step @p" + std::to_string(a.num) + " is not an earlier assumption";
          }
          assumed.push_back(d->second->concl);
          // The set holds conclusions, not step ids, so discharging one ASSUME step removes the
          // assumption wherever the same term was assumed. Erasing a term that is not in the set
          // changes nothing.
          rests->erase(d->second->concl);
        }
        // One assumption A gives "not A"; several give "not (A and B)", with the conjuncts in the
        // order of the arguments.
        int want = assumed.size() == 1 ? Not(assumed[0]) : Not(Op(K_AND, assumed));
        return c == want ? "" : "the conclusion is not the negation of the discharged assumptions";
      }
      case R_SET_VAR:
        if (cn.kind != K_EQ) return "the conclusion is not an equation";
        return Define(&var_def_, &used_var_, K_VAR, cn.args[0], cn.args[1]);
      // Shares pvar_def_ and used_pvar_ with SET_PROP_IFF, so a proposition symbol gets one
      // definition, whichever of the two rules gives it.
      case R_SET_PROP:
        if (cn.kind != K_EQ) return "the conclusion is not an equation";
        return Define(&pvar_def_, &used_pvar_, K_PVAR, cn.args[0], cn.args[1]);
      case R_SET_PROP_IFF:
        if (cn.kind != K_IFF) return "the conclusion is not an equivalence";
        return Define(&pvar_def_, &used_pvar_, K_PVAR, cn.args[0], cn.args[1]);
      case R_SUB_VAR:
      case R_SUB_PROP:
      case R_SUB_PROP_IFF:
        // With v3 defined as f(v1), the premise f(v1) = v2 and the conclusion v3 = v2 both expand
        // to f(v1) = v2.
        return Expand(PC(s, 0)) == Expand(c) ? "" : "the conclusion differs from its premise beyond definitions";
      case R_CNF_TRANS: {
        const Step *p = Premise(s, 0);
        // The rule of the premise is tested, not just its form, so an equivalence proved in
        // another way does not serve as a gate.
        if (p->rule != R_SET_PROP_IFF) return "its premise is not a gate definition";
        return Entails(p->concl, c);
      }
      case R_AND_ELIM: {
        if (!NeedArgs(s, 1).empty()) return NeedArgs(s, 1);
        const Node &p = N(PC(s, 0));
        if (p.kind != K_AND) return "its premise is not a conjunction";
        // Positions count from 0.
        int64_t i = s.args[0].num;
        if (i < 0 || static_cast<size_t>(i) >= p.args.size()) return "position " + std::to_string(i) + " is outside the conjunction";
        return p.args[static_cast<size_t>(i)] == c ? "" : "the conclusion is not conjunct " + std::to_string(i);
      }
      case R_REORDER: {
        const Node &p = N(PC(s, 0));
        if (p.kind != K_OR || p.args.size() != 3) return "its premise is not a clause of three literals";
        // The order matters although RESOLUTION compares clauses as sets: a disjunction in another
        // order is another term with another id.
        return c == Op(K_OR, {p.args[1], p.args[0], p.args[2]}) ? "" : "the conclusion does not swap the first two literals";
      }
      case R_RESOLUTION: {
        if (!NeedArgs(s, 1).empty()) return NeedArgs(s, 1);
        std::set<int64_t> a, b, got;
        if (!Clause(PC(s, 0), &a)) return "premise @p" + std::to_string(s.premises[0]) + " is not a clause";
        if (!Clause(PC(s, 1), &b)) return "premise @p" + std::to_string(s.premises[1]) + " is not a clause";
        if (!Clause(c, &got)) return "the conclusion is not a clause";
        // The sign of the pivot does not matter, as either premise may hold the positive literal.
        // A pivot of 0 finds no clash, because Literal does not produce 0.
        int64_t v = std::llabs(s.args[0].num);
        std::set<int64_t> *pos = nullptr, *neg = nullptr;
        if (a.count(v) != 0 && b.count(-v) != 0) {
          pos = &a;
          neg = &b;
        } else if (a.count(-v) != 0 && b.count(v) != 0) {
          pos = &b;
          neg = &a;
        } else {
          return "the premises do not clash on P" + std::to_string(v);
        }
        // {1, 2} and {-1, 3} on P1 leave {2, 3}; {1} and {-1} leave the empty set, which matches
        // FF. Comparing sets also merges a literal that both premises contain.
        std::set<int64_t> want = *pos;
        want.erase(v);
        for (int64_t l : *neg) {
          if (l != -v) want.insert(l);
        }
        return got == want ? "" : "the conclusion is not the resolvent of its premises";
      }
      case R_EQUALITY_RESOLUTION:
      case R_FUNC_REWRITE: {
        const Node &e = N(PC(s, 1));
        if (e.kind != K_EQ) return "its second premise is not an equation";
        int fact = PC(s, 0);
        // EQUALITY_RESOLUTION goes from A and A = B to B; FUNC_REWRITE goes from "not A" and A = B
        // to "not B". The negation is taken off here and put back once the other side is known.
        if (s.rule == R_FUNC_REWRITE) {
          if (N(fact).kind != K_NOT) return "its first premise is not a negation";
          fact = N(fact).args[0];
        }
        int other;
        if (fact == e.args[0]) {
          other = e.args[1];
        } else if (fact == e.args[1]) {
          other = e.args[0];
        } else {
          return "its first premise is neither side of the equation";
        }
        if (s.rule == R_FUNC_REWRITE) other = Not(other);
        return c == other ? "" : "the conclusion is not the other side of the equation";
      }
      case R_NOT_AND: {
        const Node &p = N(PC(s, 0));
        if (p.kind != K_NOT) return "its premise is not a negation";
        int want;
        // "not (A and not B)" becomes "(not A) or B". If the operand is no conjunction, its own
        // negation is wanted, so "not not X" gives X.
        const Node &inner = N(p.args[0]);
        if (inner.kind == K_AND) {
          std::vector<int> lits;
          for (int a : inner.args) lits.push_back(Negated(a));
          want = Op(K_OR, lits);
        } else {
          want = Negated(p.args[0]);
        }
        return c == want ? "" : "the conclusion is not the disjunction of the negated conjuncts";
      }
      case R_NOT_ELIM: {
        const Node &p = N(PC(s, 0));
        if (p.kind != K_NOT || N(p.args[0]).kind != K_NOT) return "its premise is not a double negation";
        return c == N(p.args[0]).args[0] ? "" : "the conclusion is not the doubly negated term";
      }
      case R_REFL:
        return cn.kind == K_EQ && cn.args[0] == cn.args[1] ? "" : "the conclusion is not an equation of a term with itself";
      case R_SYMM: {
        const Node &p = N(PC(s, 0));
        if (p.kind != K_EQ) return "its premise is not an equation";
        return c == Op(K_EQ, {p.args[1], p.args[0]}) ? "" : "the conclusion is not its premise reversed";
      }
      case R_TRANS: {
        const Node &p = N(PC(s, 0));
        const Node &q = N(PC(s, 1));
        if (p.kind != K_EQ || q.kind != K_EQ) return "a premise is not an equation";
        // The middle term must be the same term, in the order a = b, b = c. An equation that
        // points the other way has to be reversed by SYMM first.
        if (p.args[1] != q.args[0]) return "the premises do not chain";
        return c == Op(K_EQ, {p.args[0], q.args[1]}) ? "" : "the conclusion does not join the ends of the chain";
      }
      case R_CONG: {
        if (!NeedArgs(s, 1).empty()) return NeedArgs(s, 1);
        std::vector<int> left, right;
        for (size_t i = 0; i < s.premises.size(); i++) {
          const Node &p = N(PC(s, i));
          if (p.kind != K_EQ) return "premise @p" + std::to_string(s.premises[i]) + " is not an equation";
          // Premises stand in the order of the function's arguments: v1 = v2 and v3 = v4 with the
          // name f give f(v1, v3) = f(v2, v4). The sides are expanded so that the conclusion may
          // use defined variables in their place.
          left.push_back(Expand(p.args[0]));
          right.push_back(Expand(p.args[1]));
        }
        int want = Op(K_EQ, {App(s.args[0].name, left), App(s.args[0].name, right)});
        // want is built from expanded sides, so it equals its own expansion and just the
        // conclusion needs expanding.
        return Expand(c) == want ? "" : "the conclusion is not " + s.args[0].name + " applied to the premises' sides";
      }
      case R_UF_CONTRA_FALSE:
        if (cn.kind != K_FALSE) return "the conclusion is not false";
        if (N(PC(s, 0)).kind != K_EQ) return "its first premise is not an equation";
        // The denial must be the negation of the same equation; one with its sides swapped is a
        // different term.
        return PC(s, 1) == Not(PC(s, 0)) ? "" : "its second premise does not deny the first";
      case R_ARITH_TRANS: {
        const Node &p = N(PC(s, 0));
        if (p.kind != K_EQ || N(p.args[0]).kind != K_VAR || N(p.args[1]).kind != K_VAR) {
          return "its premise is not an equation of two variables";
        }
        std::vector<Wide> row;
        if (!Row(c, K_EQ0, &row)) return "the conclusion is not an equality row";
        int64_t x = N(p.args[0]).num, y = N(p.args[1]).num;
        if (x < 1 || y < 1 || static_cast<size_t>(x) >= row.size() || static_cast<size_t>(y) >= row.size()) {
          return "a variable lies outside the row";
        }
        // Either sign is accepted, as an equality row holds under both. v1 = v2 in a row of length
        // 3 is 0, 1, -1 or 0, -1, 1. Adding and subtracting, instead of assigning, makes the
        // entries cancel when both variables are the same.
        std::vector<Wide> xy(row.size(), 0), yx(row.size(), 0);
        xy[static_cast<size_t>(x)] += 1;
        xy[static_cast<size_t>(y)] -= 1;
        yx[static_cast<size_t>(y)] += 1;
        yx[static_cast<size_t>(x)] -= 1;
        return row == xy || row == yx ? "" : "the row is not the difference of the two variables";
      }
      case R_LIA_TRANS: return CheckLiaTrans(s);
      case R_ARITH_FME:
      case R_ARITH_EQ_ELIM: return CheckElimination(s);
      case R_ARITH_FALSE: {
        if (cn.kind != K_FALSE) return "the conclusion is not false";
        std::vector<Wide> row;
        int p = PC(s, 0);
        Kind kind = N(p).kind;
        if (!Row(p, K_EQ0, &row) && !Row(p, K_LE0, &row)) return "its premise is not a row";
        Wide value = row[0];
        for (size_t i = 1; i < row.size(); i++) {
          if (row[i] == 0) continue;
          // Variables must have cancelled out, except the declared limits, whose values are known
          // and are added to the constant.
          auto limit = limit_value_.find(static_cast<int64_t>(i));
          if (limit == limit_value_.end()) return "its row still has the variable v" + std::to_string(i);
          value += row[i] * limit->second;
        }
        // With v1 declared as SMT_INT8_MAX, the inequality row -126, 1 has the value 1, which is
        // not at most 0, so it is a contradiction. The equality row -127, 1 has the value 0 and is
        // satisfiable.
        bool contradiction = kind == K_EQ0 ? value != 0 : value > 0;
        return contradiction ? "" : "its row is satisfiable";
      }
      case R_ARITH_NOT_ELIM: {
        const Node &p = N(PC(s, 0));
        std::vector<Wide> row;
        if (p.kind != K_NOT || !Row(p.args[0], K_LE0, &row)) return "its premise is not a negated row";
        // Over the integers, "not (r <= 0)" means r >= 1, that is -r + 1 <= 0. The row -3, 1 (v1
        // at most 3) becomes 4, -1 (v1 at least 4).
        for (Wide &x : row) x = -x;
        row[0] += 1;
        return RowIs(c, K_LE0, row) ? "" : "the conclusion is not the integer negation of the row";
      }
      case R_ARITH_EQ_INTRO: {
        if (!NeedArgs(s, 2).empty()) return NeedArgs(s, 2);
        int64_t i = s.args[0].num, j = s.args[1].num;
        if (c != Op(K_EQ, {Leaf(K_VAR, i), Leaf(K_VAR, j)})) return "the conclusion is not the equation of its arguments";
        std::vector<Wide> p, q;
        if (!Row(PC(s, 0), K_LE0, &p) || !Row(PC(s, 1), K_LE0, &q)) return "a premise is not an inequality row";
        if (i < 1 || j < 1 || static_cast<size_t>(i) >= p.size() || static_cast<size_t>(j) >= p.size()) {
          return "a variable lies outside the rows";
        }
        // The first premise must say vi - vj <= 0 and the second vj - vi <= 0, both with constant
        // 0; in the other order they are rejected.
        std::vector<Wide> ij(p.size(), 0);
        ij[static_cast<size_t>(i)] += 1;
        ij[static_cast<size_t>(j)] -= 1;
        std::vector<Wide> ji = ij;
        for (Wide &x : ji) x = -x;
        return p == ij && q == ji ? "" : "the premises are not the two inequalities between the variables";
      }
    }
    return "unknown rule " + std::to_string(s.rule);
  }

  std::string CheckLiaTrans(const Step &s) {
    // Brings the comparison to the form lhs - rhs + one, related to 0, turns it round if it was
    // negated, and then asks whether the conclusion is that row up to a factor.
    int atom = PC(s, 0);
    bool negated = false;
    if (N(atom).kind == K_NOT) {
      negated = true;
      atom = N(atom).args[0];
    }
    const Node &a = N(atom);
    Kind kind = N(s.concl).kind;
    std::vector<Wide> got;
    if (!Row(s.concl, K_EQ0, &got) && !Row(s.concl, K_LE0, &got)) return "the conclusion is not a row";
    // Takes its length from the conclusion, so a variable of the premise beyond that row makes
    // Linear fail.
    std::vector<Wide> want(got.size(), 0);
    int lhs = -1, rhs = -1;
    Wide one = 0;
    Kind rel = K_LE0;
    // GE and GT swap their sides, so one form covers all inequalities. Over the integers a < b is
    // a - b + 1 <= 0, which is where one comes from. v1 >= 5 becomes 5 - v1 <= 0, the row 5, -1.
    switch (a.kind) {
      case K_LE: lhs = a.args[0], rhs = a.args[1]; break;
      case K_LT: lhs = a.args[0], rhs = a.args[1], one = 1; break;
      case K_GE: lhs = a.args[1], rhs = a.args[0]; break;
      case K_GT: lhs = a.args[1], rhs = a.args[0], one = 1; break;
      case K_EQ: lhs = a.args[0], rhs = a.args[1], rel = K_EQ0; break;
      default: return "its premise is not a comparison";
    }
    if (!Linear(lhs, 1, &want) || !Linear(rhs, -1, &want)) return "its premise is not linear over the row's variables";
    want[0] += one;
    if (negated) {
      // A negated equation means less or greater, and one row cannot state that choice.
      if (rel == K_EQ0) return "a negated equation gives no row";
      // The same integer negation as in ARITH_NOT_ELIM, applied after the strictness was added:
      // "not (v1 < 5)" goes from -4, 1 to 5, -1, which is v1 at least 5.
      for (Wide &x : want) x = -x;
      want[0] += 1;
    }
    if (kind != rel) return "the row has the wrong relation";
    // The row may be any multiple (positive for an inequality) of the form.
    size_t f = 0;
    while (f < want.size() && want[f] == 0) f++;
    // All coefficients cancelled, as for v1 <= v1, so there is no entry to compare a factor by and
    // the rows must be equal.
    if (f == want.size()) return got == want ? "" : "the row is not its premise";
    // Rules out the factor 0 and, for an inequality, a negative factor, which would turn the
    // relation round.
    if (got[f] == 0 || (rel == K_LE0 && (got[f] > 0) != (want[f] > 0))) return "the row is not its premise";
    for (size_t i = 0; i < want.size(); i++) {
      Wide a = 0, b = 0;
      // Cross-multiplying tests for a common factor without dividing, so fractions work too. want
      // = -4, 2 and got = -2, 1 give 1 * -4 and 2 * -2 at entry 1, which are equal.
      if (!MulAdd(&a, got[i], want[f]) || !MulAdd(&b, want[i], got[f]) || a != b)
        return "the row is not its premise";
    }
    return "";
  }

  // Recomputes the row without variable v from two premises and compares it with the conclusion.
  // FME adds an upper and a lower bound; EQ_ELIM uses an equality to remove v from the second row.
  std::string CheckElimination(const Step &s) {
    if (!NeedArgs(s, 1).empty()) return NeedArgs(s, 1);
    int64_t v = s.args[0].num;
    std::vector<Wide> a, b;
    Kind bk = N(PC(s, 1)).kind;
    if (s.rule == R_ARITH_FME) {
      if (!Row(PC(s, 0), K_LE0, &a) || !Row(PC(s, 1), K_LE0, &b)) return "a premise is not an inequality row";
    } else {
      if (!Row(PC(s, 0), K_EQ0, &a)) return "its first premise is not an equality row";
      if (!Row(PC(s, 1), K_EQ0, &b) && !Row(PC(s, 1), K_LE0, &b)) return "its second premise is not a row";
    }
    // Combine relies on equal lengths, and the bound on v below is tested against a alone.
    if (a.size() != b.size()) return "the premises' rows differ in length";
    if (v < 1 || static_cast<size_t>(v) >= a.size()) return "variable " + std::to_string(v) + " lies outside the rows";
    const Wide av = a[static_cast<size_t>(v)], bv = b[static_cast<size_t>(v)];
    std::vector<Wide> want;
    if (s.rule == R_ARITH_FME) {
      // The first premise must bound v from above and the second from below. Both factors below
      // are then positive, which an inequality needs to keep its direction.
      if (av <= 0 || bv >= 0) return "the premises do not bound v" + std::to_string(v) + " from both sides";
      Wide g = Gcd(av, -bv);
      // For a = -5, 2 and b = 3, -4 the divisor is 2, so the result is 1 * b + 2 * a = -7, 0.
      want = Combine(av / g, b, -bv / g, a);
    } else {
      if (av == 0) return "the equality does not contain v" + std::to_string(v);
      Wide g = Gcd(av, -bv);
      // b may be an inequality, so its factor must be positive; a is an equality and takes
      // whatever sign is left. For a = 1, -2 and b = 4, 3 the factors are 2 for b and 3 for a,
      // giving 11, 0. If b does not contain v, it comes out unchanged.
      Wide mb = av / g < 0 ? -(av / g) : av / g;
      Wide ma = -bv / g;
      if (av / g < 0) ma = -ma;
      want = Combine(mb, b, ma, a);
    }
    // FME yields an inequality, while EQ_ELIM keeps the relation of its second premise. The row
    // must match exactly, so one divided by a further common factor is not accepted.
    return RowIs(s.concl, s.rule == R_ARITH_FME ? K_LE0 : bk, want) ? "" : "the conclusion is not the combination of its premises";
  }
};

}  // namespace proofcheck
