// The names of the conditions written during one Coq output run, in
// recording order, and the admitted lemmas that stand for their proofs.
//
// The list is process-wide: CoqProofNameListNew starts a run with an empty
// list, CoqProofNamesReset frees it (tests, end of run).
#pragma once

#include <cstdio>

struct StringList;

void CoqProofNameListNew();
StringList *ProofNameList();  // borrowed; null before the first CoqProofNameListNew
// Records the name; before CoqProofNameListNew the list is started first.
void CoqRecordProofName(const char *name);
// "Lemma proof_of_<name> : <name>.\nProof. Admitted.\n\n"; a null stream writes nothing.
void CoqPrintAdmittedLemma(const char *name, FILE *out);
// The lemma, and the name recorded.
void CoqEmitAdmittedLemma(const char *name, FILE *out);
void CoqProofNamesReset();
