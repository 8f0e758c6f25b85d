/*
 * Holds the list of condition names that the VC_Correct printer later reads back, and writes the
 * admitted lemmas.
 */
#include "SymExec/CoqPrint/CoqProofNames.h"

#include "common/list.h"
#include "common/memory.h"

namespace {

StringList *names = nullptr;

}  // namespace

void CoqProofNameListNew() {
  StringListFree(names);
  names = StringListNew();
}

StringList *ProofNameList() { return names; }

void CoqRecordProofName(const char *name) {
  if (names == nullptr) names = StringListNew();
  StringListAppend(xstrdup(name), names);
}

void CoqPrintAdmittedLemma(const char *name, FILE *out) {
  if (out == nullptr) return;
  fprintf(out, "Lemma proof_of_%s : %s.\n", name, name);
  fputs("Proof. Admitted.\n\n", out);
}

void CoqEmitAdmittedLemma(const char *name, FILE *out) {
  CoqPrintAdmittedLemma(name, out);
  // Recorded even when the stream is null, so VC_Correct still lists the condition.
  CoqRecordProofName(name);
}

void CoqProofNamesReset() {
  StringListFree(names);
  names = nullptr;
}
