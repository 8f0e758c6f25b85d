// Test-only driver of the strategy layer.
//
//   tool_strategy tokens FILE   one line per token: its name, its location
//                               first_line:first_column-last_line:last_column
//                               and, for NAT and CHAR_LIT, the decimal value,
//                               for IDENT, STRING_LIT and PATH the text; then "end"
//   tool_strategy parse FILE    "include PATH" per include path, then the
//                               rule list's debug text
//   tool_strategy load [--c FILE.c] [--builtin] [--json] [--verbose] RULEFILE...
//                               compiles every rule into the library against
//                               the environment of FILE.c (or the built-in
//                               one) and prints each record in library order
//   tool_strategy unify ...     rule-free solving of specification entailments
//                               (tool_strategy_unify.h)
//   tool_strategy match --c FILE.c FUNC RULEFILE
//                               one rule's groups matched against a
//                               specification's goal (tool_strategy_match.h)
//   tool_strategy solve ...     the strategy solver on specification
//                               entailments (tool_strategy_solve.h)
//   tool_strategy soundness ... the Coq and Lean soundness statements of the
//                               rules of loaded texts and files, and their
//                               files (tool_strategy_soundness.h)
//   tool_strategy builtin | load-strategy ... | file-list ...
//                               strategy loading (tool_strategy_load.h)
//
// FILE is also the scanner's file name in messages. Errors print their
// message on standard error and end with status 1; a wrong command line ends
// with the usage and status 2. Commands are rows of kCommands.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/VerifyReport.h"
#include "common/diag.h"
#include "common/list.h"
#include "assertions/mapping.h"
#include "common/trace.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "semantics/prelude.h"
#include "strategy/lang_tree.h"
#include "strategy/rule_compile.h"
#include "strategy/strategy_lib.h"
#include "strategy/strategy_lexer.h"
#include "strategy/strategy_parser.h"
#include "strategy_grammar_parse.h"
#include "tests/strategy/tool_strategy_load.h"
#include "tests/strategy/tool_strategy_match.h"
#include "tests/strategy/tool_strategy_record.h"
#include "tests/strategy/tool_strategy_solve.h"
#include "tests/strategy/tool_strategy_soundness.h"
#include "tests/strategy/tool_strategy_unify.h"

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

const char *ActionName(uint32_t kind) {
  static const char *const kNames[] = {"left_erase",     "right_erase",     "left_add",
                                       "right_add",      "left_exist_add",  "right_exist_add",
                                       "instantiate",    "substitute"};
  return kind < 8 ? kNames[kind] : "unknown";
}

void PrintRecord(const char *scope, const StrategyLibRule *rule) {
  printf("rule %s %d %d %s\n", scope, rule->level, rule->id, rule->file);
  for (const StrategyLibPatternGroup *g = rule->groups; g != nullptr; g = g->next) {
    printf("  group %d %s\n", g->position, g->left ? "left" : "right");
    for (const StrategyLibPatternList *p = g->patterns; p != nullptr; p = p->next) {
      printf("  %s\n", p->pattern->side == STRATEGY_LIB_SPATIAL ? "sep" : "prop");
    }
  }
  for (const StrategyLibCheckList *c = rule->checks; c != nullptr; c = c->next) {
    printf("  check %s\n", c->check->kind == STRATEGY_CHECK_ABSENSE ? "absense" : "infer");
  }
  for (const StrategyLibActionList *a = rule->actions; a != nullptr; a = a->next) {
    const StrategyLibAction *action = a->action;
    printf("  action %s", ActionName(action->kind));
    switch (action->kind) {
      case STRATEGY_ACTION_LEFT_ERASE:
      case STRATEGY_ACTION_RIGHT_ERASE:
        printf(" %d", action->position);
        break;
      case STRATEGY_ACTION_LEFT_EXIST_ADD:
      case STRATEGY_ACTION_RIGHT_EXIST_ADD:
        printf(" %s", action->decl->name);
        break;
      case STRATEGY_ACTION_INSTANTIATE:
      case STRATEGY_ACTION_SUBSTITUTE:
        printf(" %s", action->pair.name);
        break;
      default:
        break;
    }
    printf("\n");
  }
  std::vector<std::pair<std::string, std::string>> vars;
  for (const charMappingEntry *e = rule->varTypes->newest; e != nullptr; e = e->older) {
    const PatternPolyType *t = static_cast<const PatternPolyType *>(e->value->payload);
    char *text = t != nullptr ? PatternPolyTypeDebugText(t) : nullptr;
    vars.emplace_back(e->key, text != nullptr ? text : "NULL");
    free(text);
  }
  std::sort(vars.begin(), vars.end());
  for (const auto &v : vars) printf("  var %s : %s\n", v.first.c_str(), v.second.c_str());
}

// Compiles every rule of one rule file into the library against env.
void CompileRuleFile(const char *path, SymbolEnv *env, int32_t builtin) {
  FILE *in = OpenInput(path);
  strategyParse();
  lang_rule_file *file = StrategyParseResultTake();
  for (const lang_rule_list *r = file->rules; r != nullptr; r = r->next) {
    addParsedStrategyRule(r->rule, path, env, builtin, path, nullptr);
  }
  lang_rule_file_free(file);
  StrategyParserReset();
  CloseInput(in);
}

int Load(int argc, char **argv) {
  const char *cFile = nullptr;
  int32_t builtin = 0;
  int i = 0;
  for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
    if (strcmp(argv[i], "--c") == 0 && i + 1 < argc) {
      cFile = argv[++i];
    } else if (strcmp(argv[i], "--builtin") == 0) {
      builtin = 1;
    } else if (strcmp(argv[i], "--json") == 0) {
      JsonOutput = 1;
    } else if (strcmp(argv[i], "--verbose") == 0) {
      ExecInfoOutput = 1;
    } else {
      return -1;
    }
  }
  if (i == argc) return -1;
  SymbolEnv env;
  if (cFile != nullptr) {
    ParasSyntaxOnly = 1;
    SemanticCheckFile(cFile, &env);
    // Strategy errors name the current location; the C file's end is none.
    SetCurrentFileName(nullptr);
    CurrentLine = 0;
  } else {
    EnvInitBuiltin(&env);
  }
  for (; i < argc; ++i) CompileRuleFile(argv[i], &env, builtin);
  for (const StrategyLibNode *scope = StrategyLibScopes; scope != nullptr; scope = scope->next) {
    for (int32_t level = 0; level < kStrategyLibLevels; ++level) {
      for (const StrategyLibRuleNode *n = scope->buckets[level].head; n != nullptr; n = n->next) {
        PrintRecord(scope->name, n->rule);
      }
    }
  }
  freeStrategyLib();
  EnvFree(&env);
  return 0;
}

int Match(int argc, char **argv) {
  return StrategyToolMatch(argc, argv,
                           [](const char *path, SymbolEnv *env) { CompileRuleFile(path, env, 0); });
}

struct Command {
  const char *name;
  const char *usage;
  int (*run)(int argc, char **argv);  // -1: wrong arguments
};

const Command kCommands[] = {
    {"tokens", "tokens FILE", Tokens},
    {"parse", "parse FILE", Parse},
    {"load", "load [--c FILE.c] [--builtin] [--json] [--verbose] RULEFILE...", Load},
    {"unify", "unify [--trace] [--arch 32|64] --c FILE.c [FUNC]...", StrategyToolUnify},
    {"match", "match --c FILE.c FUNC RULEFILE", Match},
    {"solve", "solve --c FILE.c [--rules RULEFILE]... [--text NAME]... [--scope NAME]... [--no-core] [--unify] [--trace] [--builtin] [FUNC]...", [](int argc, char **argv) { return StrategyToolSolve(argc, argv, [](const char *path, SymbolEnv *env, int32_t builtin) { CompileRuleFile(path, env, builtin); }); }},
    {"soundness", "soundness [--c FILE.c] [--text NAME]... [OPTION]... [FILE]...", StrategyToolSoundness},
    {"builtin", "builtin [--export DIR]", strategy_tool_load::Builtin},
    {"load-strategy", "load-strategy [--no-builtins] [OPTION]... PATH...", strategy_tool_load::LoadStrategy},
    {"file-list", "file-list [OPTION]...", strategy_tool_load::FileList},
    {"record", "record --c FILE.c [--arch 32|64] [--verbose] [--export-record-strategy-dir DIR] [STRUCT]...", StrategyToolRecord},
};

int Usage() {
  fprintf(stderr, "usage:\n");
  for (const Command &c : kCommands) fprintf(stderr, "  tool_strategy %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  PlainOutput = 1;
  VerifyReportInstallSink();  // hints and the JSON report of fatal errors
  if (argc < 2) return Usage();
  for (const Command &c : kCommands) {
    if (strcmp(argv[1], c.name) != 0) continue;
    int status = c.run(argc - 2, argv + 2);
    return status < 0 ? Usage() : status;
  }
  return Usage();
}
