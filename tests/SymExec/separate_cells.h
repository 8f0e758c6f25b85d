// The check that no separating conjunction of a generated Coq or Lean file
// holds two cells at one program address: a side with two cells at &("x")
// (or at one field of it) is refuted by separation logic alone, so any
// lemma stated over it is provable, whatever the program does.
//
// The text is read with the precedences of the proof library ("**" binds
// tighter than "-*", "&&", "||", "|--" and the connectives of Prop; a
// binder such as EX reaches to the end of its bracket), and each operand of
// a "**" is asked which cells it owns for sure (Owned). Comments, string
// literals and pure facts (“ ... ”) are read as opaque. Only addresses
// written with a program object's &( "name" ) are compared: a symbolic
// address stands for what the caller chose. A function's code is an object
// too: func_ptr_spec ( &( "k" ) ) ... owns &("k"), so a cell written at a
// function's address beside it is caught like two cells.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace separate_cells {

enum class Language { kCoq, kLean };

struct Node {
  enum Kind { kGroup, kOperator, kWord } kind = kWord;
  std::string text;          // operators and words: the token
  std::vector<Node> items;   // groups: the bracketed tokens
};

inline bool IsOperator(const std::string &t) {
  static const std::set<std::string> kOperators = {
      "**", "-*", "&&", "||", "|--", "--||--", "\\/", "/\\", "∨", "∧", "->", "→",
      "<->", "↔", ":=", "#", "|->", "|->_"};
  return kOperators.count(t) != 0;
}

// How loosely an operator binds, loosest first (the proof library's levels:
// "|--" 70, "||" 50, "&&" 40, "-*" 35, "**" 31; the Prop connectives join
// whole statements); -1 for the cell's own tokens.
enum Level { kDefinition, kProp, kEntails, kOr, kAnd, kWand, kSep, kNone = -1 };

inline int LevelOf(const Node &n) {
  if (n.kind != Node::kOperator) return kNone;
  const std::string &t = n.text;
  if (t == ":=") return kDefinition;
  if (t == "|--" || t == "--||--") return kEntails;
  if (t == "||") return kOr;
  if (t == "&&") return kAnd;
  if (t == "-*") return kWand;
  if (t == "**") return kSep;
  if (t == "#" || t == "|->" || t == "|->_") return kNone;
  return kProp;
}

inline bool StartsWith(const std::string &s, size_t at, const char *p) {
  return s.compare(at, std::char_traits<char>::length(p), p) == 0;
}

class Reader {
 public:
  Reader(const std::string &text, Language lang) : s_(text), lean_(lang == Language::kLean) {}

  // The tokens up to the closing bracket of a nested group (consumed) or
  // the end; a stray closing bracket at the top is passed over.
  std::vector<Node> Items(bool nested = false) {
    std::vector<Node> items;
    while (Skip()) {
      if (s_[i_] == ')') {
        ++i_;
        if (nested) break;
        continue;
      }
      if (s_[i_] == '(') {
        ++i_;
        Node g;
        g.kind = Node::kGroup;
        g.items = Items(true);
        items.push_back(std::move(g));
        continue;
      }
      Node token = Token();
      // Coq's full stop would stick to the statement's last operand.
      if (token.text != ".") items.push_back(std::move(token));
    }
    return items;
  }

 private:
  // Past blanks and comments; false at the end.
  bool Skip() {
    while (i_ < s_.size()) {
      unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        ++i_;
      } else if (!lean_ && StartsWith(s_, i_, "(*")) {
        SkipNested("(*", "*)");
      } else if (lean_ && StartsWith(s_, i_, "/-")) {
        SkipNested("/-", "-/");
      } else if (lean_ && StartsWith(s_, i_, "--") && !StartsWith(s_, i_, "--||--")) {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        return true;
      }
    }
    return false;
  }

  void SkipNested(const char *open, const char *close) {
    int depth = 0;
    while (i_ < s_.size()) {
      if (StartsWith(s_, i_, open)) {
        depth++;
        i_ += 2;
      } else if (StartsWith(s_, i_, close)) {
        i_ += 2;
        if (--depth == 0) return;
      } else {
        ++i_;
      }
    }
  }

  Node Token() {
    size_t start = i_;
    if (s_[i_] == '"') {
      // Coq doubles a quote inside a literal; Lean escapes with a backslash.
      for (++i_; i_ < s_.size(); ++i_) {
        if (lean_ && s_[i_] == '\\') {
          ++i_;
        } else if (s_[i_] == '"') {
          if (!lean_ && i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
            ++i_;
            continue;
          }
          ++i_;
          break;
        }
      }
    } else if (StartsWith(s_, i_, "“")) {
      int depth = 0;
      while (i_ < s_.size()) {
        if (StartsWith(s_, i_, "“")) {
          depth++;
          i_ += 3;
        } else if (StartsWith(s_, i_, "”")) {
          i_ += 3;
          if (--depth == 0) break;
        } else {
          ++i_;
        }
      }
    } else if (s_[i_] == ',') {
      ++i_;
    } else {
      while (i_ < s_.size() && std::string(" \n\t\r(),\"").find(s_[i_]) == std::string::npos &&
             !StartsWith(s_, i_, "“")) {
        ++i_;
      }
    }
    Node n;
    n.text = s_.substr(start, i_ - start);
    n.kind = IsOperator(n.text) ? Node::kOperator : Node::kWord;
    return n;
  }

  const std::string &s_;
  bool lean_;
  size_t i_ = 0;
};

inline std::string Text(const Node &n) {
  if (n.kind != Node::kGroup) return n.text;
  std::string t = "(";
  for (size_t k = 0; k < n.items.size(); ++k) t += (k == 0 ? "" : " ") + Text(n.items[k]);
  return t + ")";
}

// A binder's body becomes one group: "EX a b, P ** Q" reads as one operand.
inline void Shape(std::vector<Node> *items) {
  static const std::set<std::string> kBinders = {"EX", "forall", "exists", "ALL", "fun", "∀", "∃"};
  for (size_t k = 0; k < items->size(); ++k) {
    Node &n = (*items)[k];
    if (n.kind == Node::kGroup) Shape(&n.items);
    if (n.kind != Node::kWord || kBinders.count(n.text) == 0) continue;
    const char *end = n.text == "fun" ? "=>" : ",";
    size_t j = k + 1;
    while (j < items->size() && (*items)[j].text != end) ++j;
    if (j >= items->size()) continue;
    Node body;
    body.kind = Node::kGroup;
    body.items.assign(std::make_move_iterator(items->begin() + static_cast<long>(j) + 1),
                      std::make_move_iterator(items->end()));
    items->erase(items->begin() + static_cast<long>(k), items->end());
    Shape(&body.items);
    items->push_back(std::move(body));
    return;
  }
}

// Text writes &( "x" ) as & ("x").
inline bool IsProgramAddress(const std::string &address) {
  return address.find("& (\"") != std::string::npos;
}

// The address written by items[begin, end), without the brackets around
// the whole: a cell writes (( &( "x" ) )), a function's item ( &( "x" ) ).
inline std::string AddressText(const std::vector<Node> &items, size_t begin, size_t end) {
  const std::vector<Node> *at = &items;
  while (end - begin == 1 && (*at)[begin].kind == Node::kGroup) {
    at = &(*at)[begin].items;
    begin = 0;
    end = at->size();
  }
  std::string address;
  for (size_t k = begin; k < end; ++k) address += (k == begin ? "" : " ") + Text((*at)[k]);
  return address;
}

// "func_ptr_spec" in Coq, "M.func_ptr_spec" in Lean.
inline bool IsFunctionItem(const std::string &word) {
  static const std::string kHead = "func_ptr_spec";
  return word.size() >= kHead.size() &&
         word.compare(word.size() - kHead.size(), kHead.size(), kHead) == 0 &&
         (word.size() == kHead.size() || word[word.size() - kHead.size() - 1] == '.');
}

using Problems = std::set<std::string>;

// Marks an address a function's item owns (its code) among the owned ones.
inline const std::string kCode = "code ";

// The program addresses whose cells the assertion items[begin, end) owns
// for sure; records in problems every "**" whose operands both own one.
// A cell ((a) # T |-> v) owns a; a function item (func_ptr_spec (a) F)
// owns a's code (kCode); "P ** Q" and "P && Q" own what either
// owns (the two sides of "&&" describe one heap); "P || Q" owns what both
// own; a wand, an entailment, a pure fact or a word owns nothing.
inline std::set<std::string> Owned(const std::vector<Node> &items, size_t begin, size_t end,
                                   const std::string &where, Problems *problems) {
  int loosest = kNone;
  size_t hash = end;
  bool arrow = false;
  for (size_t k = begin; k < end; ++k) {
    int level = LevelOf(items[k]);
    if (level != kNone && (loosest == kNone || level < loosest)) loosest = level;
    if (items[k].text == "#" && hash == end) hash = k;
    if ((items[k].text == "|->" || items[k].text == "|->_") && hash < k) arrow = true;
  }
  std::set<std::string> owned;
  if (loosest == kNone) {
    if (arrow && hash > begin) {
      std::string address = AddressText(items, begin, hash);
      if (IsProgramAddress(address)) owned.insert(address);
      return owned;
    }
    if (end - begin >= 2 && items[begin].kind == Node::kWord && IsFunctionItem(items[begin].text) &&
        items[begin + 1].kind == Node::kGroup) {
      std::string address = AddressText(items, begin + 1, begin + 2);
      if (IsProgramAddress(address)) owned.insert(kCode + address);
    }
    for (size_t k = begin; k < end; ++k) {
      if (items[k].kind != Node::kGroup) continue;
      std::set<std::string> inner = Owned(items[k].items, 0, items[k].items.size(), where, problems);
      if (end - begin == 1) owned.insert(inner.begin(), inner.end());  // a bracketed assertion
    }
    return owned;
  }
  bool first = true;
  size_t operand = begin;
  for (size_t k = begin; k <= end; ++k) {
    if (k < end && LevelOf(items[k]) != loosest) continue;
    std::set<std::string> part = Owned(items, operand, k, where, problems);
    operand = k + 1;
    if (loosest == kSep) {
      for (const std::string &a : part) {
        // A function's item says what its code does, and may be repeated;
        // a cell beside it, or beside another cell, may not.
        bool code = a.compare(0, kCode.size(), kCode) == 0;
        std::string address = code ? a.substr(kCode.size()) : a;
        if (owned.count(address) != 0 || (!code && owned.count(kCode + address) != 0)) {
          problems->insert(where + ": two cells at " + address);
        }
      }
    }
    if (loosest == kSep || loosest == kAnd) {
      owned.insert(part.begin(), part.end());
    } else if (loosest == kOr) {
      if (first) {
        owned = part;
      } else {
        std::set<std::string> both;
        for (const std::string &a : part) {
          if (owned.count(a) != 0) both.insert(a);
        }
        owned = both;
      }
    }
    first = false;
  }
  return owned;
}

// Statements start at a line that opens with a word other than a binder.
inline std::vector<std::string> Statements(const std::string &text) {
  std::vector<std::string> statements(1);
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(at, eol - at);
    bool opens = !line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) &&
                 line.compare(0, 6, "forall") != 0 && line.compare(0, 2, "EX") != 0;
    if (opens) statements.emplace_back();
    statements.back() += line + "\n";
    at = eol + 1;
  }
  return statements;
}

// Every conjunction that holds two cells at one program address, as
// "<statement's first line>: two cells at <address>"; empty when none does.
inline std::vector<std::string> Check(const std::string &text, Language lang) {
  std::set<std::string> problems;
  for (const std::string &statement : Statements(text)) {
    Reader reader(statement, lang);
    std::vector<Node> items = reader.Items();
    Shape(&items);
    Owned(items, 0, items.size(), statement.substr(0, statement.find('\n')), &problems);
  }
  return std::vector<std::string>(problems.begin(), problems.end());
}

}  // namespace separate_cells
