// Test-only driver over the assertion catalogue (assertion_catalogue.h):
//
//   tool_assertions SUBCOMMAND CASE
//
// vars   the free variables, type variables, default-value type names and
//        the existentials left after pruning
// names  the print names prepared for the assertion formats and those
//        collected for proof output (PrintNameMapDump each)
// inner  the assertion in the PROP/LOCAL/SEP inner format
// unicode  the assertion in the Unicode debug view, its subscript ids
//        made relative like the name#k labels
// basic  the assertion in the basic format (one formula)
// primary  the assertion in the primary format (blocks, enumerator names)
//
// Variables show as name#k, k being the id relative to the catalogue's
// first id, so outputs survive a growing prelude. A usage error exits with
// 2; fatal errors take the standard path (message, status 1).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/basic_format.h"
#include "assertions/inner_format.h"
#include "assertions/primary_format.h"
#include "assertions/print_names.h"
#include "assertions/unicode_print.h"
#include "common/list.h"
#include "frontend/parse_driver.h"
#include "tests/assertions/assertion_catalogue.h"

namespace {

std::string Label(int32_t id, const CatalogueWorld &w) {
  SymbolEnv *env = const_cast<SymbolEnv *>(&w.env);
  const char *name = "?";
  if (const LogicVar *var = EnvFindLogicVarById(id, env)) {
    name = var->name;
  } else if (const atype *decl = EnvFindAtypeById(id, env)) {
    name = decl->name;
  }
  return std::string(name != nullptr ? name : "?") + "#" + std::to_string(id - w.base);
}

void PrintIds(const char *title, IdList *ids, const CatalogueWorld &w) {
  printf("%s:", title);
  if (ids == nullptr) printf(" -");
  for (const IdList *n = ids; n != nullptr; n = n->next) {
    printf(" %s", Label(static_cast<int32_t>(n->id), w).c_str());
  }
  printf("\n");
  IdListFree(ids);
}

int Vars(CatalogueWorld *w, Assertion *a) {
  PrintIds("free", AssertionCollectAllVars(a, &w->env), *w);
  PrintIds("types", CollectTypeVars(a, &w->env), *w);
  StringList *names = AssertionDefaultValueTypeNames(a, &w->env);
  printf("default types:");
  if (names->head == nullptr) printf(" -");
  for (const StringListNode *n = names->head; n != nullptr; n = n->next) printf(" %s", n->str);
  printf("\n");
  StringListFree(names);
  Assertion *pruned = AssertionDeepCopy(a);
  AssertionPruneUnusedExists(pruned, &w->env);
  PrintIds("exists after pruning", BinderGroupIdList(&pruned->exist_list), *w);
  AssertionFree(pruned);
  return 0;
}

// PrintNameMapDump writes to standard output; its ids are rewritten to the
// relative form of Label.
void DumpRelative(const PrintNameMap *map, CatalogueWorld *w) {
  fflush(stdout);
  FILE *capture = tmpfile();
  if (capture == nullptr) {
    perror("tmpfile");
    exit(2);
  }
  int saved = dup(1);
  dup2(fileno(capture), 1);
  PrintNameMapDump(map, &w->env);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  rewind(capture);
  char line[4096];
  while (fgets(line, sizeof line, capture) != nullptr) {
    char *rest = nullptr;
    long id = strtol(line, &rest, 10);
    if (rest != line && std::strncmp(rest, " -> ", 4) == 0) {
      printf("#%ld%s", id - w->base, rest);
    } else {
      fputs(line, stdout);
    }
  }
  fclose(capture);
}

int Names(CatalogueWorld *w, Assertion *a) {
  PrintNameMap *prepared = PrintNameMapNew(&w->env);
  PrepareAssertionPrintNames(a, prepared, &w->env);
  printf("prepared:\n");
  DumpRelative(prepared, w);
  PrintNameMapFree(prepared);
  PrintNameMap *collected = PrintNameMapNew(&w->env);
  CollectAssertionPrintNames(a, collected, &w->env);
  printf("collected:\n");
  DumpRelative(collected, w);
  PrintNameMapFree(collected);
  return 0;
}

int Inner(CatalogueWorld *w, Assertion *a) {
  PrintAssertionInner(a, &w->env);
  return 0;
}

// The Unicode view writes to standard output; each run of subscript digits
// (U+2080..U+2089, three bytes each) is an id, rewritten relative to the
// world's base when it is one of the world's own.
int Unicode(CatalogueWorld *w, Assertion *a) {
  fflush(stdout);
  FILE *capture = tmpfile();
  if (capture == nullptr) {
    perror("tmpfile");
    exit(2);
  }
  int saved = dup(1);
  dup2(fileno(capture), 1);
  UnicodePrintAssertion(a, false, &w->env);
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  rewind(capture);
  std::string text;
  for (int ch = fgetc(capture); ch != EOF; ch = fgetc(capture)) text.push_back(static_cast<char>(ch));
  fclose(capture);
  auto digit_at = [&](size_t i) {
    return i + 2 < text.size() && text[i] == '\xe2' && text[i + 1] == '\x82' &&
           static_cast<unsigned char>(text[i + 2]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 2]) <= 0x89;
  };
  for (size_t i = 0; i < text.size();) {
    if (!digit_at(i)) {
      putchar(text[i++]);
      continue;
    }
    long id = 0;
    for (; digit_at(i); i += 3) id = id * 10 + (static_cast<unsigned char>(text[i + 2]) - 0x80);
    PrintSubscriptNumber(id >= w->base ? id - w->base : id);
  }
int Basic(CatalogueWorld *w, Assertion *a) {
  PrintAssertionBasic(a, &w->env);
  return 0;
}

int Primary(CatalogueWorld *w, Assertion *a) {
  PrintAssertionPrimary(a, &w->env);
  return 0;
}

struct Subcommand {
  const char *name;
  int (*run)(CatalogueWorld *w, Assertion *a);
};

const Subcommand kSubcommands[] = {
    {"vars", Vars},
    {"names", Names},
    {"inner", Inner},
    {"unicode", Unicode},
    {"basic", Basic},
    {"primary", Primary},
};

int Usage() {
  fprintf(stderr, "usage: tool_assertions SUBCOMMAND CASE\nsubcommands:");
  for (const Subcommand &s : kSubcommands) fprintf(stderr, " %s", s.name);
  fprintf(stderr, "\ncases:");
  for (const CatalogueCase &c : kCatalogue) fprintf(stderr, " %s", c.name);
  fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return Usage();
  const Subcommand *command = nullptr;
  for (const Subcommand &s : kSubcommands) {
    if (std::strcmp(s.name, argv[1]) == 0) command = &s;
  }
  const CatalogueCase *c = CatalogueFind(argv[2]);
  if (command == nullptr || c == nullptr) return Usage();
  CatalogueWorld world;
  CatalogueWorldInit(&world);
  Assertion *a = c->build(&world);
  int status = command->run(&world, a);
  AssertionFree(a);
  CatalogueWorldFree(&world);
  return status;
}
