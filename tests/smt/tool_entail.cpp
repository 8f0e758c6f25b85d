// tool_entail: runs the entailment service over a fixture file.
//
//   tool_entail FILE
//
// One command a line ('#' starts a comment line):
//   var NAME TYPE       declares a logic variable (LOGIC_FREE)
//   fun NAME TYPE       declares a logic function or predicate (LOGIC_EXTERN)
//   arch 32|64          the pointer width
//   ns N                the namespace number the next registry takes; the
//                       next translate starts a new registry
//   source PROP         appends a source
//   target PROP         appends a target
//   entail              PropEntail of the sources and targets, then clears both
//   contradicts         PropTargetContradicts of them, then clears both
//   translate PROP      the SMT form of PROP (one registry for the whole file)
//   term TERM           the SMT form of TERM
// Terms, propositions and types are written in the notation of
// tests/smt/entail_notation.h. Every line is echoed after "> "; entail and
// contradicts print every SingleSmtPropCheck answer with the checked target,
// then the result. Exit status 0, or 2 on a malformed fixture.
#include <cctype>
#include <cstdio>
#include <map>
#include <fstream>
#include <iostream>
#include <string>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/LocalList.h"
#include "assertions/prop.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "smt/entail.h"
#include "smt/prop_translate.h"
#include "smt/smt_term.h"
#include "tests/assertions/dump.h"
#include "tests/smt/entail_notation.h"

namespace {

// Ids of declared symbols, so that solver texts name them as x_{name}:
// the fixtures then do not depend on how many ids the prelude takes.
std::map<int32_t, std::string> g_names;

std::string Named(const std::string &text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool word_start = i == 0 || !(isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_' ||
                                  text[i - 1] == '$');
    if (word_start && text.compare(i, 2, "x_") == 0) {
      size_t j = i + 2;
      while (j < text.size() && isdigit(static_cast<unsigned char>(text[j]))) j++;
      bool word_end = j == text.size() || !(isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_');
      if (j > i + 2 && word_end) {
        auto it = g_names.find(atoi(text.substr(i + 2, j - i - 2).c_str()));
        if (it != g_names.end()) {
          out += "x_{" + it->second + "}";
          i = j;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

std::string SmtText(const SmtProp *p) {
  if (p == nullptr) return "(none)";
  char *s = SmtPropToString(p);
  std::string out = Named(s);
  free(s);
  return out;
}

void ObserveCheck(const SmtProp *source, const SmtProp *target, int32_t answer) {
  printf("  check %d\n    source: %s\n    target: %s\n", answer, SmtText(source).c_str(),
         SmtText(target).c_str());
}

std::string Indent(const std::string &text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += "    " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

class Driver {
 public:
  Driver() : builder_(&env_) {
    EnvInitBuiltin(&env_);
    InstallLocalListCallbacks();
  }
  ~Driver() {
    PropListFree(sources_);
    PropListFree(targets_);
    if (registry_open_) SmtQuantRegistryFree(&registry_);
    EnvFree(&env_);
  }

  void Run(const std::string &line) {
    size_t space = line.find(' ');
    std::string cmd = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (cmd == "var" || cmd == "fun") {
      size_t sp = rest.find(' ');
      if (sp == std::string::npos) throw std::runtime_error(cmd + " needs a name and a type");
      std::string name = rest.substr(0, sp);
      g_names[builder_.Declare(name, rest.substr(sp + 1), cmd == "var" ? LOGIC_FREE : LOGIC_EXTERN)] = name;
    } else if (cmd == "arch") {
      ParasArch = std::stoi(rest);
    } else if (cmd == "ns") {
      // The next translate opens a registry of that namespace.
      if (registry_open_) SmtQuantRegistryFree(&registry_);
      registry_open_ = false;
      SmtQuantNamespaceSet(std::stoull(rest));
    } else if (cmd == "source") {
      sources_ = Append(sources_, builder_.Formula(rest));
    } else if (cmd == "target") {
      targets_ = Append(targets_, builder_.Formula(rest));
    } else if (cmd == "entail") {
      PropEntailResult *r = PropEntail(sources_, targets_, &env_);
      printf("  status %d\n", r->status);
      for (const PropList *n = r->residual; n != nullptr; n = n->next) {
        printf("  residual:\n%s", Indent(DumpProp(n->prop, &env_)).c_str());
      }
      PropEntailResultFree(r);
      Clear();
    } else if (cmd == "contradicts") {
      printf("  contradicts %d\n", PropTargetContradicts(sources_, targets_, &env_));
      Clear();
    } else if (cmd == "translate") {
      if (!registry_open_) {
        SmtQuantRegistryInit(&registry_);
        registry_open_ = true;
      }
      Prop *p = builder_.Formula(rest);
      SmtProp *s = PropTransSmtPropNoScope(p, &env_, &registry_);
      printf("  %s\n", SmtText(s).c_str());
      SmtPropFree(s);
      PropFree(p);
    } else if (cmd == "term") {
      ExprVal *e = builder_.Term(rest);
      SmtTerm *t = ExprValTransSmtTermNoScope(e, &env_);
      char *s = SmtTermToString(t);
      printf("  %s\n", Named(s).c_str());
      free(s);
      SmtTermFree(t);
      ExprValFree(e);
    } else {
      throw std::runtime_error("unknown command " + cmd);
    }
  }

 private:
  SymbolEnv env_;
  entail_notation::Builder builder_;
  PropList *sources_ = nullptr;
  PropList *targets_ = nullptr;
  SmtQuantRegistry registry_{};
  bool registry_open_ = false;

  static PropList *Append(PropList *list, Prop *p) {
    return PropListConcat(list, PropListPrepend(p, nullptr));
  }
  void Clear() {
    PropListFree(sources_);
    PropListFree(targets_);
    sources_ = nullptr;
    targets_ = nullptr;
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tool_entail FILE\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    fprintf(stderr, "tool_entail: cannot open %s\n", argv[1]);
    return 2;
  }
  SmtEntailSetCheckObserver(ObserveCheck);
  int status = 0;
  {
    Driver driver;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      number++;
      if (line.empty() || line[0] == '#') continue;
      printf("> %s\n", line.c_str());
      try {
        driver.Run(line);
      } catch (const std::exception &e) {
        fflush(stdout);
        fprintf(stderr, "tool_entail: line %d: %s\n", number, e.what());
        status = 2;
        break;
      }
      fflush(stdout);
    }
  }
  return status;
}
