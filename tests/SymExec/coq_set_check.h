// The cross-file check of a generated Coq file set: every axiom of
// VC_Correct is declared once, defined once in the goal file and stands for
// exactly one lemma of exactly one proof file; every lemma but a split goal
// has its axiom; split goals are lemmas with a definition and never axioms;
// and each lemma's proof text is pinned (CoqSetCheckAcrossFiles).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> CoqSetMatches(const std::string &text, const std::string &pattern) {
  std::vector<std::string> found;
  std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

inline std::map<std::string, int> CoqSetCounts(const std::vector<std::string> &names) {
  std::map<std::string, int> counts;
  for (const std::string &n : names) counts[n]++;
  return counts;
}

// What a lemma of a proof file proves, by its name.
enum class CoqLemmaKind { kCondition, kSplitGoal, kAsmBlock };

inline CoqLemmaKind CoqLemmaKindOf(const std::string &name) {
  static const std::regex kBlock(".*_asm_u[0-9]+_call[0-9]+_block");
  if (name.find("_split_goal") != std::string::npos) return CoqLemmaKind::kSplitGoal;
  if (std::regex_match(name, kBlock)) return CoqLemmaKind::kAsmBlock;
  return CoqLemmaKind::kCondition;
}

// The axioms of VC_Correct against the definitions and the lemmas of both
// proof files, and the proof text of every lemma: a condition's lemma is
// admitted (the tool's claim in the automatic file, the user's task in the
// manual one), a split goal's and an asm block's lemma are aborted and stand
// in the manual file only. An asm block keeps its axiom, so the check module
// of such a set does not compile until its block is proved.
inline void CoqSetCheckAcrossFiles(const std::string &goal, const std::string &proof_auto,
                      const std::string &proof_manual) {
  std::vector<std::string> axioms = CoqSetMatches(goal, "Axiom proof_of_(\\w+) :");
  auto defined = CoqSetCounts(CoqSetMatches(goal, "Definition (\\w+)(?: : Prop)? :="));
  auto axiom_counts = CoqSetCounts(axioms);
  std::map<std::string, int> proved;  // lemmas that stand for an axiom
  static const std::regex kLemma("Lemma proof_of_(\\w+) : (\\w+)\\.\nProof\\. (\\w+)\\.");
  for (const auto &[file, text] : {std::pair<std::string, const std::string *>{"auto", &proof_auto},
                                   {"manual", &proof_manual}}) {
    // Every lemma has the one form the pattern reads.
    EXPECT_EQ(CoqSetMatches(*text, "Lemma proof_of_(\\w+)").size(),
              CoqSetMatches(*text, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. \\w+\\.").size())
        << file;
    for (auto it = std::sregex_iterator(text->begin(), text->end(), kLemma);
         it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1], statement = (*it)[2], proof = (*it)[3];
      SCOPED_TRACE(file + " " + name);
      EXPECT_EQ(statement, name);
      CoqLemmaKind kind = CoqLemmaKindOf(name);
      if (kind == CoqLemmaKind::kCondition) {
        EXPECT_EQ(proof, "Admitted");
      } else {
        EXPECT_EQ(file, "manual");
        EXPECT_EQ(proof, "Abort");
      }
      if (kind == CoqLemmaKind::kSplitGoal) {
        EXPECT_EQ(defined[name], 1);
        EXPECT_EQ(axiom_counts[name], 0);
      } else {
        EXPECT_EQ(axiom_counts[name], 1);
        proved[name]++;
      }
    }
  }
  for (const std::string &name : axioms) {
    SCOPED_TRACE(name);
    EXPECT_EQ(axiom_counts[name], 1);
    EXPECT_EQ(defined[name], 1);
    EXPECT_EQ(proved[name], 1);
    EXPECT_NE(CoqLemmaKindOf(name), CoqLemmaKind::kSplitGoal);
  }
}

// The files of a set printed under "==> NAME <==" lines, by name.
inline std::map<std::string, std::string> CoqSetSplit(const std::string &text) {
  std::map<std::string, std::string> files;
  std::string *current = nullptr;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    if (line.rfind("==> ", 0) == 0 && line.size() > 9 && line.compare(line.size() - 5, 5, " <==\n") == 0) {
      current = &files[line.substr(4, line.size() - 9)];
    } else if (current != nullptr) {
      *current += line;
    }
    at = end;
  }
  return files;
}
