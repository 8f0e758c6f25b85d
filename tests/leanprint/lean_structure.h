// A structural check of a generated set of Lean files, standing in for the
// Lean toolchain that cannot run here: brackets balanced outside string
// literals and comments, namespaces closed by their own `end`, every
// theorem backed by one goal definition, one VC_Correct field and one line
// of the check file taken from the right module, every example naming a
// defined split goal, and no name defined twice. It shows that the files
// hang together, not that Lean would accept them.
#pragma once

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Four generated texts and the three module names they must use go in, and a list of problems
// comes out, empty when the set hangs together. Check first runs CheckBrackets and CheckNamespaces
// on each text, and takes the defined names from the goal text. It then counts, per name, the
// VC_Correct fields and the lines of the check text, and reads the theorems and examples last
// because they are compared with those counts. All matching is done on text, line by line, so the
// fixed spacing of the generated files matters.
struct LeanFileSet {
  std::string goal, check, autos, manual;
  std::string goal_module, auto_module, manual_module;
};

namespace lean_structure {

// Newlines are dropped and a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b". The
// empty lines in between are kept, and Check relies on them to find the end of the structure.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Brackets outside "..." literals, -- comments and /- -/ comments.
inline void CheckBrackets(const std::string &file, const std::string &text,
                          std::vector<std::string> *problems) {
  // The brackets are strings, not characters, because « and “ take several bytes in UTF-8;
  // matching and stepping both go by the string's size.
  static const std::vector<std::pair<std::string, std::string>> kPairs = {
      {"(", ")"}, {"[", "]"}, {"{", "}"}, {"«", "»"}, {"“", "”"}};
  // Holds the closing bracket still owed for each open one, innermost last: after "([" it is ")",
  // "]", so only "]" may close next.
  std::vector<std::string> open;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      // A backslash takes the next character with it, so the escaped quote in "a\"b" does not end
      // the literal. The index may run past the end here, which the outer loop's test allows for.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    // "--" opens a comment unless it ends a token such as the entailment "|--".
    if (text.compare(i, 2, "--") == 0 && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n')) {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    // The search for the end starts after both opening characters, so "/-/" does not close itself.
    if (text.compare(i, 2, "/-") == 0) {
      size_t end = text.find("-/", i + 2);
      if (end == std::string::npos) {
        problems->push_back(file + ": unclosed comment");
        return;
      }
      i = end + 2;
      continue;
    }
    bool matched = false;
    for (const auto &[o, c] : kPairs) {
      if (text.compare(i, o.size(), o) == 0) {
        open.push_back(c);
        i += o.size();
        matched = true;
        break;
      }
      if (text.compare(i, c.size(), c) == 0) {
        // The scan stops at the first mismatch, because later brackets would be judged against a
        // stack that no longer fits.
        if (open.empty() || open.back() != c) {
          problems->push_back(file + ": unbalanced " + c + " at offset " + std::to_string(i));
          return;
        }
        open.pop_back();
        i += c.size();
        matched = true;
        break;
      }
    }
    if (!matched) ++i;
  }
  if (!open.empty()) problems->push_back(file + ": unclosed bracket, expecting " + open.back());
}

// Namespaces closed in order; returns the definitions "ns.name" per file.
inline std::vector<std::string> CheckNamespaces(const std::string &file, const std::string &text,
                                                std::vector<std::string> *problems) {
  static const std::regex kDef("^noncomputable def ([^ ]+)");
  std::vector<std::string> stack, defs;
  for (const std::string &line : Lines(text)) {
    if (line.rfind("namespace ", 0) == 0) {
      stack.push_back(line.substr(10));
    } else if (line.rfind("end ", 0) == 0) {
      std::string name = line.substr(4);
      if (stack.empty() || stack.back() != name) {
        // The stack is left as it was, so the namespace that stays open is reported again at the
        // end of the file.
        problems->push_back(file + ": `" + line + "` closes no open namespace of that name");
      } else {
        stack.pop_back();
      }
    }
    std::smatch m;
    if (std::regex_search(line, m, kDef)) {
      std::string scope;
      // Starts at 1 to leave out the outermost namespace: a definition d inside M and then A is
      // recorded as "A.d", and directly inside M as "d".
      for (size_t k = 1; k < stack.size(); ++k) scope += stack[k] + ".";
      defs.push_back(scope + m[1].str());
    }
  }
  if (!stack.empty()) problems->push_back(file + ": namespace " + stack.back() + " not closed");
  return defs;
}

inline std::vector<std::string> Check(const LeanFileSet &set) {
  std::vector<std::string> problems;
  const std::vector<std::pair<std::string, const std::string *>> files = {
      {"goal", &set.goal}, {"check", &set.check}, {"auto", &set.autos}, {"manual", &set.manual}};
  std::map<std::string, int> defs;
  for (const auto &[name, text] : files) {
    CheckBrackets(name, *text, &problems);
    std::vector<std::string> found = CheckNamespaces(name, *text, &problems);
    if (name == "goal") {
      for (const std::string &d : found) defs[d]++;
    } else if (!found.empty()) {
      // Only the goal file may define names; the first one found elsewhere stands for the rest.
      problems.push_back(name + ": defines " + found.front());
    }
  }
  // Must run before the theorems are read: looking up a missing name there adds it with count 0,
  // which this loop would report as defined 0 times.
  for (const auto &[name, count] : defs) {
    if (count != 1) problems.push_back("goal: " + name + " defined " + std::to_string(count) + " times");
  }
  // VC_Correct fields: "  proof_of_N : N" after the structure line.
  std::map<std::string, int> fields;
  bool in_structure = false;
  for (const std::string &line : Lines(set.goal)) {
    if (line == "structure VC_Correct : Type where") {
      in_structure = true;
      continue;
    }
    if (!in_structure) continue;
    if (line.empty()) break;
    // Name and type must agree, as in "  proof_of_f : f"; a line that differs is reported and not
    // counted.
    static const std::regex kField("^  proof_of_([^ ]+) : ([^ ]+)$");
    std::smatch m;
    if (!std::regex_match(line, m, kField) || m[1].str() != m[2].str()) {
      problems.push_back("goal: bad VC_Correct field `" + line + "`");
      continue;
    }
    fields[m[1].str()]++;
  }
  std::map<std::string, int> check_lines;
  std::map<std::string, std::string> check_module;
  // The module part may hold dots: "  proof_of_f := A.B.proof_of_f" gives module "A.B".
  static const std::regex kCheck("^  proof_of_([^ ]+) := (.+)\\.proof_of_([^ ]+)$");
  for (const std::string &line : Lines(set.check)) {
    std::smatch m;
    if (std::regex_match(line, m, kCheck) && m[1].str() == m[3].str()) {
      check_lines[m[1].str()]++;
      // A repeated line overwrites the module, which does not matter since a count other than 1
      // already fails.
      check_module[m[1].str()] = m[2].str();
    }
  }
  std::map<std::string, int> theorems;
  // The last part holds no dot, so "M.N.f" splits into module "M.N" and goal "f".
  static const std::regex kTheorem("^theorem proof_of_([^ ]+) : (.+)\\.([^ .]+) := by$");
  static const std::regex kExample("^example : (.+)\\.([^ .]+) := by$");
  for (const auto &[file, text, module] :
       {std::tuple{"auto", &set.autos, &set.auto_module},
        std::tuple{"manual", &set.manual, &set.manual_module}}) {
    for (const std::string &line : Lines(*text)) {
      std::smatch m;
      if (std::regex_match(line, m, kTheorem)) {
        std::string n = m[1].str();
        theorems[n]++;
        if (m[2].str() != set.goal_module || m[3].str() != n) {
          problems.push_back(std::string(file) + ": theorem of " + n + " states " + m[2].str() +
                             "." + m[3].str());
        }
        if (defs[n] != 1) problems.push_back(std::string(file) + ": " + n + " has no definition");
        if (fields[n] != 1) {
          problems.push_back(std::string(file) + ": " + n + " has " + std::to_string(fields[n]) +
                             " VC_Correct fields");
        }
        if (check_lines[n] != 1 || check_module[n] != *module) {
          problems.push_back(std::string(file) + ": " + n + " not taken once from " + *module +
                             " in the check file");
        }
      } else if (std::regex_match(line, m, kExample)) {
        std::string n = m[2].str();
        // An example need not be backed by a field or a check line, only by a single definition
        // whose name contains "_split_goal_".
        if (m[1].str() != set.goal_module || defs[n] != 1 ||
            n.find("_split_goal_") == std::string::npos) {
          problems.push_back(std::string(file) + ": example " + n + " names no split goal");
        }
        if (std::string(file) != "manual") problems.push_back("auto: holds an example");
      }
    }
  }
  // Comes before the loop over the fields, whose lookups add a zero count for each field without a
  // theorem.
  for (const auto &[name, count] : theorems) {
    if (count != 1) problems.push_back(name + " proved " + std::to_string(count) + " times");
  }
  for (const auto &[name, count] : fields) {
    if (theorems[name] != 1) problems.push_back("VC_Correct field " + name + " has no theorem");
  }
  return problems;
}

}  // namespace lean_structure
