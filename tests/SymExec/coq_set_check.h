// The cross-file check of a generated Coq file set: every axiom of
// VC_Correct is declared once, defined once in the goal file and proved by
// exactly one admitted lemma of exactly one proof file; every admitted lemma
// has its axiom; split goals are aborted lemmas with a definition and never
// axioms.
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

// The axioms of VC_Correct against the definitions and the lemmas of both
// proof files.
inline void CoqSetCheckAcrossFiles(const std::string &goal, const std::string &proof_auto,
                      const std::string &proof_manual) {
  std::vector<std::string> axioms = CoqSetMatches(goal, "Axiom proof_of_(\\w+) :");
  auto defined = CoqSetCounts(CoqSetMatches(goal, "Definition (\\w+) :="));
  auto admitted_auto = CoqSetCounts(CoqSetMatches(proof_auto, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. Admitted\\."));
  auto admitted_manual =
      CoqSetCounts(CoqSetMatches(proof_manual, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. Admitted\\."));
  auto aborted = CoqSetMatches(proof_manual, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. Abort\\.");
  auto axiom_counts = CoqSetCounts(axioms);
  // Every lemma is admitted or, for a split goal, aborted.
  EXPECT_EQ(CoqSetMatches(proof_auto + proof_manual, "Lemma proof_of_(\\w+) :").size(),
            CoqSetMatches(proof_auto, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. Admitted\\.").size() +
                CoqSetMatches(proof_manual, "Lemma proof_of_(\\w+) : \\w+\\.\nProof\\. Admitted\\.").size() +
                aborted.size());
  for (const std::string &name : axioms) {
    SCOPED_TRACE(name);
    EXPECT_EQ(axiom_counts[name], 1);
    EXPECT_EQ(defined[name], 1);
    EXPECT_EQ(admitted_auto[name] + admitted_manual[name], 1);
    EXPECT_EQ(name.find("_split_goal"), std::string::npos);
  }
  for (const auto *admitted : {&admitted_auto, &admitted_manual}) {
    for (const auto &[name, n] : *admitted) EXPECT_EQ(axiom_counts[name], 1) << name;
  }
  for (const std::string &name : aborted) {
    EXPECT_NE(name.find("_split_goal"), std::string::npos) << name;
    EXPECT_EQ(defined[name], 1) << name;
    EXPECT_EQ(axiom_counts[name], 0) << name;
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
