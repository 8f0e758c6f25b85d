// Helpers of the scanner tests: scanning a text in memory, a fake symbol
// environment with scopes and a macro table, and regex quoting for death
// tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/diag.h"
#include "frontend/scanner.h"
#include "tests/frontend/token_dump.h"

// The text as a POSIX extended regular expression that matches it literally.
inline std::string RegexQuote(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (strchr(".[]{}()\\*+?|^$", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

// A death-test pattern for stderr that starts with exactly this line.
inline std::string ExactFirstLine(const std::string &message) {
  std::string pattern = "^";
  pattern.append(RegexQuote(message));
  pattern.push_back('\n');
  return pattern;
}

// Scopes on the search path, innermost first, each mapping names to binding
// kinds; macros standing for integer literals.
struct FakeEnv {
  std::vector<std::map<std::string, int32_t>> scopes;
  std::map<std::string, uint64_t> macros;
  int lookups = 0;

  static void ForEachBinding(void *context, const char *name, ScannerBindingVisitor visit,
                             void *arg) {
    auto *env = static_cast<FakeEnv *>(context);
    env->lookups++;
    for (const auto &scope : env->scopes) {
      auto it = scope.find(name);
      if (it != scope.end() && !visit(arg, it->second)) return;
    }
  }

  static int32_t MacroLiteral(void *context, const char *name, TokenValue *value) {
    auto *env = static_cast<FakeEnv *>(context);
    auto it = env->macros.find(name);
    if (it == env->macros.end()) return 0;
    value->number = it->second;
    value->non_decimal = 0;
    value->is_unsigned = 0;
    value->long_count = 0;
    return PT_NATLIT;
  }

  ScannerEnv Table() { return {this, ForEachBinding, MacroLiteral}; }
};

// Scans text from memory and returns one DumpToken line per token.
inline std::vector<std::string> ScanText(const std::string &text, const ScannerEnv *env) {
  std::vector<std::string> lines;
  FILE *in = fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  CScanner scanner = CScannerNew();
  CScannerSetInput(scanner, in);
  for (;;) {
    TokenValue value;
    memset(&value, 0, sizeof value);
    TokenLocation location = {0, 0, 0, 0};
    int kind = CScannerLex(&value, &location, scanner, env);
    if (kind == 0) break;
    lines.push_back(DumpToken(kind, value, location));
    TokenValueRelease(kind, &value);
  }
  CScannerFree(scanner);
  fclose(in);
  return lines;
}
