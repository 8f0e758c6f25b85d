// tool_smtprep FORMULA | --file PATH
//
// Reads one formula written as the solver prints it and shows every stage of
// preprocessing: the simplified and fp-marked formula, the purified formula
// with its definition lists, the abstraction over propositional variables,
// the variable table and the atom table (ids, hidden and fp flags, split
// partners). Exit status: 0 done, 1 the check ended by an internal error,
// 2 usage or unreadable input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "smt/smt_preprocess.h"
#include "tests/smt/smt_reader.h"

namespace {

void PrintProp(const char *label, const SmtProp *p) {
  printf("%s: ", label);
  SmtPropPrintStdout(p);
  printf("\n");
}

void PrintList(const char *label, const SmtPropList *list) {
  printf("%s:\n", label);
  for (const SmtPropList *n = list; n != nullptr && n->next != nullptr; n = n->next) {
    printf("  ");
    SmtPropPrintStdout(n->prop);
    printf("\n");
  }
}

void Run(SmtProp *input) {
  SmtSolverData *d = smt_solver_data_new();
  SmtPropOwner formula(input);
  SmtCheckGuard guard;
  bool ok = smt_guard_run(&guard, [&] {
    SmtPropOwner simplified(prop_simplify(formula.get()));
    formula.reset();
    prop_fp_op_mark(simplified.get());
    PrintProp("simplified", simplified.get());
    SmtPropOwner purified(smt_preprocess_purify(simplified.release(), d));
    PrintProp("purified", purified.get());
    PrintList("uf_purify_list", d->uf_purify_list);
    PrintList("lia_purify_list", d->lia_purify_list);
    PrintList("nia_purify_list", d->nia_purify_list);
    PrintList("replace_list", d->replace_list);
    SmtPropOwner abstracted(smt_preprocess_abstract(purified.release(), d));
    PrintProp("abstracted", abstracted.get());
    printf("variables:\n");
    for (int32_t i = 1; i <= d->name_table_size; i++) {
      if (d->var_names[i] != nullptr) printf("  %d %s\n", i, d->var_names[i]);
    }
    printf("atoms:\n");
    for (int32_t i = 1; i <= d->atom_cnt; i++) {
      printf("  %d ", i);
      SmtPropPrintStdout(d->atoms[i]);
      if (d->hidden[i]) printf(" hidden");
      if (d->fp_flag[i]) printf(" fp");
      if (d->greater[i] != 0) printf(" greater=%d", d->greater[i]);
      if (d->less[i] != 0) printf(" less=%d", d->less[i]);
      printf("\n");
    }
  });
  smt_solver_data_free(d);
  fflush(stdout);
  if (!ok) {
    printf("internal error: status %d\n", guard.status);
    exit(1);
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string text;
  if (argc == 2 && strcmp(argv[1], "--file") != 0) {
    text = argv[1];
  } else if (argc == 3 && strcmp(argv[1], "--file") == 0) {
    std::ifstream in(argv[2]);
    if (!in) {
      fprintf(stderr, "tool_smtprep: cannot read %s\n", argv[2]);
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  } else {
    fprintf(stderr, "usage: tool_smtprep FORMULA | --file PATH\n");
    return 2;
  }
  std::string error;
  SmtProp *p = SmtReadProp(text.c_str(), &error);
  if (p == nullptr) {
    fprintf(stderr, "tool_smtprep: %s\n", error.c_str());
    return 2;
  }
  Run(p);
  return 0;
}
