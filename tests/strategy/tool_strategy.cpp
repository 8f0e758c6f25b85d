// Test-only driver of the strategy layer.
//
//   tool_strategy tokens FILE   one line per token: its name, its location
//                               first_line:first_column-last_line:last_column
//                               and, for NAT and CHAR_LIT, the decimal value,
//                               for IDENT, STRING_LIT and PATH the text; then "end"
//   tool_strategy parse FILE    "include PATH" per include path, then the
//                               rule list's debug text
//
// FILE is also the scanner's file name in messages. Errors print their
// message on standard error and end with status 1; a wrong command line ends
// with the usage and status 2. Commands are rows of kCommands.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/list.h"
#include "strategy/lang_tree.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_parser.h"
#include "strategy_grammar_parse.h"

namespace {

FILE *OpenInput(const char *path) {
  FILE *in = fopen(path, "rb");
  if (in == nullptr) FatalIoError("cannot open %s", path);
  StrategyScannerSetFile(path);
  StrategyScannerRestart(in);
  return in;
}

void CloseInput(FILE *in) {
  StrategyScannerReset();
  fclose(in);
}

int Tokens(int argc, char **argv) {
  if (argc != 1) return -1;
  FILE *in = OpenInput(argv[0]);
  for (int token = strategyLexerScan(); token != 0; token = strategyLexerScan()) {
    const StrategyTokenLocation &loc = strategyTokenLocation;
    printf("%s %d:%d-%d:%d", strategyTokenName(token), loc.first_line, loc.first_column,
           loc.last_line, loc.last_column);
    switch (token) {
      case STRAT_NAT:
      case STRAT_CHAR_LIT:
        printf(" %" PRIu64, strategyTokenValue.number);
        break;
      case STRAT_IDENT:
      case STRAT_STRING_LIT:
      case STRAT_PATH:
        printf(" %s", strategyTokenValue.text);
        free(strategyTokenValue.text);
        break;
      default:
        break;
    }
    printf("\n");
  }
  printf("end\n");
  CloseInput(in);
  return 0;
}

int Parse(int argc, char **argv) {
  if (argc != 1) return -1;
  FILE *in = OpenInput(argv[0]);
  strategyParse();
  lang_rule_file *file = StrategyParseResultTake();
  for (const StringListNode *n = file->include_paths->head; n != nullptr; n = n->next) {
    printf("include %s\n", n->str);
  }
  print_lang_rule_list(file->rules);
  lang_rule_file_free(file);
  StrategyParserReset();
  CloseInput(in);
  return 0;
}

struct Command {
  const char *name;
  const char *usage;
  int (*run)(int argc, char **argv);  // -1: wrong arguments
};

const Command kCommands[] = {
    {"tokens", "tokens FILE", Tokens},
    {"parse", "parse FILE", Parse},
};

int Usage() {
  fprintf(stderr, "usage:\n");
  for (const Command &c : kCommands) fprintf(stderr, "  tool_strategy %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  PlainOutput = 1;
  if (argc < 2) return Usage();
  for (const Command &c : kCommands) {
    if (strcmp(argv[1], c.name) != 0) continue;
    int status = c.run(argc - 2, argv + 2);
    return status < 0 ? Usage() : status;
  }
  return Usage();
}
