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
// witnesses  a set of safety witnesses in the case's state, shown as its
//        printable copy: the case's own Props as conditions, then (newer,
//        so listed first) the int range of y + 1
// lean   the case's assertion in Lean, exact and not exact, and the Lean
//        statement that it entails a copy of itself (preamble, source with
//        its Props as hypotheses, "|--", the target), after declaring the
//        case's undeclared free variables in its context
//
//   tool_assertions print CASE --user-assertion|--inner-assertion|
//                              --basic-assertion|--primary-assertion
//
// print  the case's assertion, a returned state holding it with the value
//        3, and the catalogue function's specification, through the format
//        dispatch in the format the verifier's Assertion format options select
//
//   tool_assertions failures CASE left|right
//
// failures  the "[Entailment Failure]" lines of the case's atoms for the
//           given side of an entailment
//
//   tool_assertions report CASE
//
// report  the JSON verification report built over the case (see Report)
//
//   tool_assertions coq CASE
//
// coq    the case's assertion as Coq text, exact and not exact, the
//        definition <case>_self of the entailment from the case to a copy
//        of it, and the pure goal of its first proposition; the case's
//        undeclared free variables are first declared in its context group
//        so that the statements are closed
//
// Variables show as name#k, k being the id relative to the catalogue's
// first id, so outputs survive a growing prelude. A usage error exits with
// 2; fatal errors take the standard path (message, status 1).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SymExec/Cli.h"
#include "SymExec/CoqPrint/CoqAssertionPrinter.h"
#include "SymExec/Paras.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/SymExec/WitnessDef/PrintName.h"
#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "tests/assertions/witness_records_print.h"
#include "SymExec/VerifyReport.h"
#include "assertions/basic_format.h"
#include "assertions/format_dispatch.h"
#include "assertions/inner_format.h"
#include "assertions/primary_format.h"
#include "assertions/print_names.h"
#include "assertions/spec_instance.h"
#include "assertions/unicode_print.h"
#include "assertions/state_list.h"
#include "assertions/user_format.h"
#include "frontend/annot_print.h"
#include "frontend/parse_print.h"
#include "common/diag.h"
#include "common/list.h"
#include "frontend/parse_driver.h"
#include "tests/assertions/assertion_catalogue.h"
#include "tests/leanprint/lean_statement.h"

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
  return 0;
}

int Basic(CatalogueWorld *w, Assertion *a) {
  PrintAssertionBasic(a, &w->env);
  return 0;
}

int Primary(CatalogueWorld *w, Assertion *a) {
  PrintAssertionPrimary(a, &w->env);
  return 0;
}

// Runs a subcommand that takes a further argument over the named case; an
// unknown case is a usage error.
int WithCase(const char *case_name, int (*run)(CatalogueWorld *w, Assertion *a, const char *arg),
             const char *arg, const char *usage) {
  const CatalogueCase *c = CatalogueFind(case_name);
  if (c == nullptr) {
    fprintf(stderr, "%s", usage);
    return 2;
  }
  CatalogueWorld world;
  CatalogueWorldInit(&world);
  Assertion *a = c->build(&world);
  int status = run(&world, a, arg);
  AssertionFree(a);
  CatalogueWorldFree(&world);
  return status;
}

const char kPrintUsage[] =
    "usage: tool_assertions print CASE "
    "--user-assertion|--inner-assertion|--basic-assertion|--primary-assertion\n";
const char kFailuresUsage[] = "usage: tool_assertions failures CASE left|right\n";

using witness_print::PrintSection;

int PrintInFormat(CatalogueWorld *w, Assertion *a, const char *option) {
  // Only an option selects the format; anything else is a usage error.
  if (std::strncmp(option, "--", 2) != 0) {
    fprintf(stderr, "%s", kPrintUsage);
    return 2;
  }
  CliOptionTable table;
  CliOptionTableInit(&table);
  ParasAddAssertionFormatOptions(&table);
  char program[] = "tool_assertions";
  char *args[] = {program, const_cast<char *>(option), nullptr};
  CliParse(2, args, "Print a catalogue case", &table);
  CliOptionTableFree(&table);
  AssertionList *list = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
  ReturnStateList *states =
      ReturnStateListPrepend(AssertionDeepCopy(a), ExprValNewConst(3), ReturnStateListEmpty());
  PrintSection("assertion", AssertionListToStr(list, &w->env));
  PrintSection("returned", ReturnStateToStr(states, &w->env));
  printf("specification:\n");
  if (AssertionFormat == 0) {
    // The dispatch has no user form for specifications; show the annotation.
    ParsedFuncSpec *spec = FuncSpecToParsedFuncSpec(w->g, w->g->specs, &w->env, nullptr, nullptr);
    ParsedFuncSpecPrint(stdout, spec, false, true);
    ParsedFuncSpecFree(spec);
  } else {
    PrintFuncSpecByFormat(w->g->specs, &w->env);
  }
  ReturnStateListFree(states);
  AssertionListFree(list);
  return 0;
}

int Failures(CatalogueWorld *w, Assertion *a, const char *side) {
  int32_t flag = 0;
  if (std::strcmp(side, "right") == 0) {
    flag = 1;
  } else if (std::strcmp(side, "left") != 0) {
    fprintf(stderr, "%s", kFailuresUsage);
    return 2;
  }
  AssertionList *list = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
  PrintEntailmentFailures(list, &w->env, flag);
  AssertionListFree(list);
  return 0;
}

int Witnesses(CatalogueWorld *w, Assertion *a) {
  using namespace catalogue;
  WitnessSet *set = WitnessSetNew();
  SetCurrentLocation("case.c", 3, 5);
  set->safety = SafetyCheckerWitNew(AssertionDeepCopy(a), PropListDeepCopy(a->prop_list),
                                    set->safety, &w->env);
  // What a signed addition y + 1 must keep within int.
  PropList *range = PropListEmpty();
  range = PropListConcat(
      range, PropListPrepend(PropNewCompare(PROP_LE, Add(V(w->y), C(1)), C(2147483647)),
                             PropListEmpty()));
  range = PropListConcat(
      range, PropListPrepend(PropNewCompare(PROP_LE, ExprValNewUnop(EXPR_UNOP_NEG, C(2147483648)),
                                            Add(V(w->y), C(1))),
                             PropListEmpty()));
  SetCurrentLocation("case.c", 8, 9);
  set->safety = SafetyCheckerWitNew(AssertionDeepCopy(a), range, set->safety, &w->env);
  PrintableWitnessSet *printable = WitnessSetToPrintable(set, &w->env);
  printf("asm obligations: %d\n", printable->asm_obligations);
  witness_print::PrintWitnessSet(printable);
  PrintableWitnessSetFree(printable);
  WitnessSetFree(set);
  return 0;
}

// report CASE: the JSON verification report of a run over the case: the
// outcome (the case as the normal state and as a state returning 3), one
// function entry of two safety witnesses over the case (the first proved),
// and the derivation of "low" (Require: the case, Ensure: emp) from g's
// "spec", both sides attached from their specifications.
int Report(const char *case_name) {
  const CatalogueCase *c = CatalogueFind(case_name);
  if (c == nullptr) {
    fprintf(stderr, "usage: tool_assertions report CASE\n");
    return 2;
  }
  CatalogueWorld world;
  CatalogueWorldInit(&world);
  SymbolEnv *env = &world.env;
  Assertion *a = c->build(&world);
  VerifyReport *report = VerifyReportNew("catalogue.c");
  VerifyReportSetEnvironment(report, env);
  VerifyReportSetFunction(report, "g");
  VerifyReportAddLoadedStrategy(report, "builtin/common.strategies");
  AssertionList *normal = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
  ReturnStateList *returned =
      ReturnStateListPrepend(AssertionDeepCopy(a), ExprValNewConst(3), ReturnStateListEmpty());
  StmtOutcome *outcome =
      StmtOutcomeNew(normal, nullptr, nullptr, ReturnGroupNew(returned, nullptr, nullptr));
  VerifyReportSetOutcomeCopy(report, outcome);
  StmtOutcomeFree(outcome);
  WitnessSet *set = WitnessSetNew();
  SetCurrentLocation("catalogue.c", 7, 3);
  set->safety = SafetyCheckerWitNew(
      AssertionDeepCopy(a),
      PropListPrepend(PropNewCompare(PROP_EQ, ExprValNewConst(1), ExprValNewConst(1)),
                      PropListEmpty()),
      nullptr, env);
  set->safety->cache.result = 1;
  SetCurrentLocation("catalogue.c", 9, 5);
  set->safety = SafetyCheckerWitNew(
      AssertionDeepCopy(a),
      PropListPrepend(PropNewCompare(PROP_GT, ExprValNewVar(world.y), ExprValNewConst(0)),
                      PropListEmpty()),
      set->safety, env);
  FunctionVCEntry *entry = FunctionVCEntryNew("g");
  FunctionVCEntrySetWitnesses(entry, set, env);
  WitnessSetFree(set);
  VerifyReportAddFunctionEntry(report, entry);
  VerifyReportAddDerivation(
      report, SpecDerivationNew("g", "low", "spec", 12, 14, 0, nullptr, nullptr, nullptr, nullptr));
  FuncSpecInstance spec;
  FuncSpecInstantiate(&spec, world.g->specs, env);
  VerifyReportAttachSpecToDerivations(report, "g", "spec", 12, 14, world.g->params,
                                      &spec.param_group, &spec.return_group, spec.require,
                                      spec.ensure);
  AssertionList *low_pre = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
  AssertionList *low_post = AssertionListPrepend(AssertionNew(), nullptr);
  VerifyReportAttachSpecToDerivations(report, "g", "low", 12, 14, world.g->params,
                                      &spec.param_group, &spec.return_group, low_pre, low_post);
  AssertionListFree(low_pre);
  AssertionListFree(low_post);
  FuncSpecInstanceFree(&spec);
  VerifyReportPrintJson(report);
  printf("\n");
  VerifyReportFree(report);
  AssertionFree(a);
  CatalogueWorldFree(&world);
  return 0;
}

// The case the subcommand runs on (main sets it).
const char *current_case = "";

int Coq(CatalogueWorld *w, Assertion *a) {
  SymbolEnv *env = &w->env;
  DeclareUndeclaredFreeVars(w, a);
  PrintNameMap *map = PrintNameMapNew(env);
  CollectAssertionPrintNames(a, map, env);
  printf("exact:\n");
  CoqPrintAssertion(a, 1, "", "\n", env, map, stdout, 1, 0);
  printf("not exact:\n");
  CoqPrintAssertion(a, 0, "", "\n", env, map, stdout, 1, 0);
  printf("entailment:\n");
  AssertionList *targets = AssertionListPrepend(AssertionDeepCopy(a), nullptr);
  std::string name = std::string(current_case) + "_self";
  CoqPrintEntailmentDefinition(name.c_str(), a, targets, 0, 1, map, env, stdout);
  AssertionListFree(targets);
  printf("pure:\n");
  if (a->prop_list != nullptr) CoqPrintPureSplitGoal(a, a->prop_list->prop, map, env, stdout);
  PrintNameMapFree(map);
  return 0;
}

int Lean(CatalogueWorld *w, Assertion *a) {
  DeclareUndeclaredFreeVars(w, a);
  LeanPrintCaseView(a, &w->env, stdout, nullptr);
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
    {"witnesses", Witnesses},
    {"coq", Coq},
    {"lean", Lean},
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
  if (argc == 4 && std::strcmp(argv[1], "print") == 0) {
    return WithCase(argv[2], PrintInFormat, argv[3], kPrintUsage);
  }
  if (argc == 4 && std::strcmp(argv[1], "failures") == 0) {
    return WithCase(argv[2], Failures, argv[3], kFailuresUsage);
  }
  if (argc == 3 && std::strcmp(argv[1], "report") == 0) return Report(argv[2]);
  if (argc != 3) return Usage();
  const Subcommand *command = nullptr;
  for (const Subcommand &s : kSubcommands) {
    if (std::strcmp(s.name, argv[1]) == 0) command = &s;
  }
  const CatalogueCase *c = CatalogueFind(argv[2]);
  if (command == nullptr || c == nullptr) return Usage();
  current_case = c->name;
  CatalogueWorld world;
  CatalogueWorldInit(&world);
  Assertion *a = c->build(&world);
  int status = command->run(&world, a);
  AssertionFree(a);
  CatalogueWorldFree(&world);
  return status;
}
