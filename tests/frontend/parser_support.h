// A minimal parse driver for tests: source text through the real scanner and
// preprocessor into the push parser, with a recording callback.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/list.h"
#include "frontend/inline_asm.h"
#include "frontend/parse_driver.h"
#include "frontend/parser.h"
#include "frontend/partial_program.h"
#include "frontend/preproc.h"
#include "frontend/scanner.h"
#include "tests/frontend/preproc_support.h"

namespace parser_test {

// One received item with what the driver had pushed when it arrived.
struct Received {
  PartialProgram *item;
  int32_t tokens_fetched;  // tokens taken from the preprocessor so far
  TokenLocation last_pushed;
};

struct Recorder {
  std::vector<Received> items;
  std::set<std::string> typedef_names;  // bound as soon as their item arrives
  int32_t tokens_fetched = 0;
  TokenLocation last_pushed{};

  ~Recorder() {
    for (Received &r : items) PartialProgramFree(r.item);
  }
  PartialProgram *At(size_t i) const { return items.at(i).item; }
};

inline void BindTypedefNames(Recorder *rec, const PartialProgram *item) {
  if (item->kind != PP_DECLARATION || !item->declaration.is_typedef) return;
  for (const ParsedInitDeclarator *d = item->declaration.declarators; d != nullptr; d = d->next) {
    const char *name = ParsedDeclaratorName(d->declarator);
    if (name != nullptr) rec->typedef_names.insert(name);
  }
}

inline void Record(PartialProgram *item, void *user_data) {
  auto *rec = static_cast<Recorder *>(user_data);
  rec->items.push_back({item, rec->tokens_fetched, rec->last_pushed});
  BindTypedefNames(rec, item);
}

inline void ForEachBinding(void *context, const char *name, ScannerBindingVisitor visit,
                           void *arg) {
  auto *rec = static_cast<Recorder *>(context);
  if (rec->typedef_names.count(name) != 0) visit(arg, SCANNER_BINDING_TYPE_ALIAS);
}

// Parses src as the file "t.c"; returns the last push result.
inline int Parse(const std::string &src, Recorder *rec) {
  PlainOutput = 1;
  InstallScannerHooks();
  int result = CPARSER_PUSH_MORE;
  {
    preproc_test::Source source(src);
    source.env.context = rec;
    source.env.for_each_binding = ForEachBinding;
    CParserState *state = CParserStateNew();
    for (;;) {
      CParserValue value{};
      TokenLocation loc{};
      int32_t number = source.Next(&value.tok, &loc);
      ++rec->tokens_fetched;
      rec->last_pushed = loc;
      // An empty file pushes nothing.
      if (number == 0 && rec->tokens_fetched == 1) break;
      result = CParserPush(state, number, &value, &loc, Record, rec);
      if (number == 0 || result != CPARSER_PUSH_MORE) break;
    }
    CParserStateFree(state);
  }
  AsmStringPiecesClear();
  CScannerRawTextClear();
  return result;
}

// Parses src and expects it to be accepted.
inline void ParseOk(const std::string &src, Recorder *rec) {
  int result = Parse(src, rec);
  if (result != CPARSER_ACCEPTED) {
    fprintf(stderr, "parse of <%s> returned %d\n", src.c_str(), result);
    abort();
  }
}

// The exact text as a regular expression.
using preproc_test::Literal;

inline std::string Names(const StringList *names) {
  std::string out;
  if (names == nullptr) return "<null>";
  for (const StringListNode *n = names->head; n != nullptr; n = n->next) {
    if (!out.empty()) out += ' ';
    out += n->str != nullptr ? n->str : "";
  }
  return out;
}

}  // namespace parser_test
