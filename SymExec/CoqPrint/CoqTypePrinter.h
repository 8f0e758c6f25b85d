// C types as Coq text, and the registry of the record and enum names the
// printers wrote.
//
// A Nimbratype is written in the constructor form of the proof library
// ((CT_pointer (CT_basic (CT_int Signed I32)))) or in its %ctype notation
// (" * i32"); the notation falls back to the constructor form for types it
// has no notation for. Unlike the other Coq writers, the type printers refuse
// a null stream.
//
// Every record or enum name written is registered (CollectedAnnotRegister)
// so that CoqPrintCollectedAnnots can bind the names to positive numbers.
// The registry is process-wide, newest entry first; CollectedAnnotReset
// empties it. A name keeps the first id it was registered with.
//
// Failures are fatal errors of kind coq.
#pragma once

#include <cstdint>
#include <cstdio>

struct Nimbratype;
struct SymbolEnv;

enum CollectedAnnotKind : int32_t {
  COLLECTED_ANNOT_TAG = 0,       // a record or enum name
  COLLECTED_ANNOT_INDEXED = 1,   // "<base>_<index>"
  COLLECTED_ANNOT_VARIABLE = 2,  // a variable name
};

struct CollectedAnnot {
  char *name;  // owned
  int32_t id;
  int32_t kind;  // a CollectedAnnotKind
  CollectedAnnot *next;
};

void CoqNimbratypePrinter(const Nimbratype *type, SymbolEnv *env, FILE *out);
void CoqNimbratypeNotationPrinter(const Nimbratype *type, SymbolEnv *env, FILE *out);
// "( " + notation + ")%ctype"
void CoqNimbratypeNotationTerm(const Nimbratype *type, SymbolEnv *env, FILE *out);
void PrintSignedness(int32_t is_unsigned, FILE *out);

// 1 when added, 0 when name is registered with this id, -1 when it is
// registered with another id (the first entry stays).
int CollectedAnnotRegister(const char *name, int32_t id, int32_t kind);
CollectedAnnot *CollectedAnnotFind(const char *name, CollectedAnnot *list);
CollectedAnnot *CollectedAnnotNew(const char *name, int32_t id, int32_t kind,
                                  CollectedAnnot *next);
CollectedAnnot *CollectedAnnotList();  // the registry, newest first (borrowed)
void CollectedAnnotReset();
// The definitions of every registered name, then "_1" up to the
// environment's next id.
void CoqPrintCollectedAnnots(SymbolEnv *env, FILE *out);

// The writers below write nothing to a null stream but still register.
void CoqPrintTagName(const char *name, int32_t id, int32_t kind, FILE *out);
void CoqPrintNotationTagName(const char *keyword, const char *name, int32_t id, FILE *out);
void CoqPrintIndexedName(const char *base, int32_t index, FILE *out);
void CoqPrintQuotedIndexedName(const char *base, int32_t index, FILE *out);
void CoqPrintIdName(int32_t id, FILE *out);
void CoqPrintIndent(int32_t count, FILE *out);
