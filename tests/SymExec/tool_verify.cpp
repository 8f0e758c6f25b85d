// Test-only verifier: verifies every function definition of one annotated C
// file and says for each whether it is proved (see SymExec/VerifyDriver.h for
// the output and the exit statuses).
//
//   tool_verify [--smt-check-dump FILE] [options] FILE.c
//
// --smt-check-dump (first, before the verifier's options) appends to FILE
// the questions each check of the entailment service puts to the solver, as
// implications one a line (the form --smt-unknown-dump writes): for a check
// of target t under source s, whether t follows (s -> t) and whether s
// contradicts t (s -> (NOT t)); for t true only the second, the source's
// consistency (s -> FF). The SMT corpus of the solver benchmark is made of
// them (bench/smt_corpus.py).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SymExec/VerifyDriver.h"
#include "common/diag.h"
#include "common/file.h"
#include "smt/entail.h"
#include "smt/smt_term.h"

namespace {

FILE *g_checks = nullptr;

void DumpImplication(const SmtProp *source, SmtProp *conclusion) {
  SmtProp *implication = SmtPropBin(SMT_IMPLY, SmtPropCopy(source), conclusion);
  SmtPropPrint(implication, g_checks);
  fputc('\n', g_checks);
  SmtPropFree(implication);
}

void DumpCheck(const SmtProp *source, const SmtProp *target, int32_t) {
  if (source == nullptr || target == nullptr) return;
  if (target->kind == SMTTF_PROP && target->tf == 1) {
    DumpImplication(source, SmtPropConst(false));
  } else {
    DumpImplication(source, SmtPropCopy(target));
    DumpImplication(source, SmtPropNot(SmtPropCopy(target)));
  }
  // The run may end in a fatal error, which skips the buffers.
  fflush(g_checks);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && strcmp(argv[1], "--smt-check-dump") == 0) {
    g_checks = PathFopenRegular(argv[2], "a");
    if (g_checks == nullptr) FatalIoError("cannot open file %s: %s", argv[2], FileErrorText(errno));
    SmtEntailSetCheckObserver(DumpCheck);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  return VerifyDriverMain(argc, argv, "tool_verify",
                          "Verifies every function of an annotated C file.");
}
