// Proof terms, proof steps and the table in which one proof-mode check
// collects its steps, with the three text forms: the deduplication key
// (ProofTerm2str), the readable form on standard output (ProofTermPrint,
// ProofNodeExplain) and the proof-file form (printProofTerm_prefix,
// ProofNodePrint, SmtProofResultPrint).
//
// Errors are solver internal errors: a message on standard output, then
// smt_throw(-1). Constructors take over what they are given, also on the
// error path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "common/diag.h"

struct Hs_table;

enum TermType : int32_t {
  PROOF_AND = 0,
  PROOF_OR = 1,
  PROOF_IMPLY = 2,
  PROOF_IFF = 3,
  PROOF_NOT = 4,
  PROOF_EQ = 5,
  PROOF_LE = 6,
  PROOF_LT = 7,
  PROOF_GE = 8,
  PROOF_GT = 9,
  PROOF_EQ0 = 10,  // NUM arguments: constant, then coefficients of variables 1, 2, ...
  PROOF_LE0 = 11,
  PROOF_PVAR = 12,  // number
  PROOF_ADD = 13,
  PROOF_MINUS = 14,
  PROOF_MULT = 15,
  PROOF_DIV = 16,
  PROOF_NEG = 17,
  PROOF_VAR = 18,    // number
  PROOF_NUM = 19,    // number
  PROOF_FUNCN = 20,  // name
  PROOF_STEP = 21,   // number: a step id
  PROOF_FALSE = 22,
  PROOF_TRUE = 23,
};

struct ProofTerm {
  TermType kind;
  union {
    int32_t number;  // PVAR, VAR, NUM, STEP
    char *name;      // FUNCN, owned
  };
  int32_t arg_count;
  ProofTerm **args;  // owned
};

// Kind 4 takes a, kind 5 a and b, kinds 12, 18, 19 and 21 the number, kind 22
// nothing; any other kind is an internal error ("invalid type in newProofTerm").
ProofTerm *newProofTerm(int32_t kind, int32_t number, ProofTerm *a, ProofTerm *b);
ProofTerm *ProofTermFalse();
ProofTerm *ProofTermVar(int32_t n);
ProofTerm *ProofTermPvar(int32_t n);
ProofTerm *ProofTermVarEq(int32_t a, int32_t b);                  // VAR a = VAR b
ProofTerm *ProofTermConn(ProofTerm *a, ProofTerm *b, int32_t kind);  // NOT a for kind 4
ProofTerm *ProofTermLiteral(int32_t literal);  // PVAR n, NOT PVAR -n, null for 0
ProofTerm *ProofTermClause(int32_t x, int32_t y, int32_t z, int32_t n);  // OR of 2 or 3 literals
ProofTerm *ProofTermAnd(ProofTerm *a, ProofTerm *b, ProofTerm *c, ProofTerm *d, int32_t n);
ProofTerm *ProofTermEq(ProofTerm *a, ProofTerm *b);
// Application of name (copied) to count arguments (taken over).
ProofTerm *ProofTermFuncN(const char *name, ProofTerm **args, int32_t count);
// A connective, comparison, linear form or arithmetic kind over count
// arguments (taken over).
ProofTerm *ProofTermNode(TermType kind, ProofTerm **args, int32_t count);
ProofTerm *ProofTermCopy(const ProofTerm *term);
void ProofTermFree(ProofTerm *term);
struct ProofTermDeleter {
  void operator()(ProofTerm *t) const { ProofTermFree(t); }
};
using ProofTermOwner = std::unique_ptr<ProofTerm, ProofTermDeleter>;

// A new text formatted by the C rules.
char *proof_lang(const char *format, ...) ORVO_PRINTF(1, 2);
char *ProofTerm2str(const ProofTerm *term);
void ProofTermPrint(const ProofTerm *term);
void printProofTerm_prefix(const ProofTerm *term, FILE *stream);

enum ProofArgKind : int32_t {
  PROOF_ARG_INT = 0,
  PROOF_ARG_TERM = 1,
  PROOF_ARG_TEXT = 3,
};

struct ProofArg {
  int32_t kind;  // ProofArgKind; kinds other than 1 and 3 hold an integer
  union {
    int32_t integer;
    ProofTerm *term;  // owned
    char *text;       // owned
  };
};

ProofArg *ProofArgInt(int32_t value);
ProofArg *ProofArgTerm(ProofTerm *term);
ProofArg *ProofArgText(const char *text);  // copies the text
void ProofArgFree(ProofArg *arg);

enum ProofRule : int32_t {
  RULE_DECLARE = 0,
  RULE_ASSUME = 1,
  RULE_SCOPE = 2,
  RULE_SET_VAR = 4,
  RULE_SET_PROP = 5,
  RULE_SET_PROP_IFF = 6,
  RULE_SUB_VAR = 7,
  RULE_SUB_PROP = 8,
  RULE_SUB_PROP_IFF = 9,
  RULE_CNF_TRANS = 10,
  RULE_EQUALITY_RESOLUTION = 11,
  RULE_REORDER = 12,
  RULE_RESOLUTION = 13,
  RULE_AND_ELIM = 15,
  RULE_NOT_AND = 16,
  RULE_NOT_ELIM = 17,
  RULE_REFL = 18,
  RULE_SYMM = 19,
  RULE_TRANS = 20,
  RULE_CONG = 21,
  RULE_FUNC_REWRITE = 22,
  RULE_ARITH_FME = 23,
  RULE_ARITH_EQ_ELIM = 24,
  RULE_ARITH_FALSE = 25,
  RULE_ARITH_NOT_ELIM = 26,
  RULE_ARITH_EQ_INTRO = 27,
  RULE_ARITH_TRANS = 28,
  RULE_LIA_TRANS = 29,
  RULE_UF_CONTRA_FALSE = 30,
};

struct ProofNode {
  int32_t id;  // from 1; declarations carry 0
  int32_t rule;
  int32_t premise_count;
  int32_t arg_count;
  int32_t *premises;    // owned step ids
  ProofArg **args;      // owned
  ProofTerm *conclusion;  // owned
};

// Takes over premises, conclusion and argument. The rule fixes the premise
// count (ASSUME 0, ARITH_FME and ARITH_EQ_ELIM 2, ARITH_FALSE 1) and whether
// the argument is kept (rules with one argument) or released. A rule outside
// 1..30, or 3 or 14: "invalid arg in newProofNode: %d\n".
ProofNode *newProofNode(int32_t *premises, int32_t id, int32_t rule, ProofTerm *conclusion,
                        ProofArg *argument, int32_t premise_count);
void ProofNodeFree(ProofNode *node);
// Appends an argument to a step (SCOPE steps list every discharged assumption).
void ProofNodeAddArg(ProofNode *node, ProofArg *argument);

// A declaration: rule 0, id 0; the number and a copy of the name, or only the
// name when the number is 0.
ProofNode *ProofDeclNew(int32_t number, const char *name);

struct ProofTable {
  int32_t step_count;  // the id of the last step
  int32_t step_capacity;
  int32_t decl_count;
  int32_t decl_capacity;
  Hs_table *concl_table;    // ProofTerm2str of a conclusion -> step id
  Hs_table *model_table;    // the same for the steps of the current model
  Hs_table *scratch_table;  // arithmetic proofs
  ProofNode **steps;  // capacity + 1 slots; a step at the slot of its id
  ProofNode **decls;  // capacity + 1 slots; a declaration at its position
};

ProofTable *ProofTableNew();
void ProofTableFree(ProofTable *table);
// Stores the step at the slot of its id, growing the array first when needed.
void proof_table_put_step(ProofTable *table, ProofNode *step);
// Stores the declaration at the slot of the declaration count, which the
// caller has already incremented.
void ProofTableAddDecl(ProofNode *entry, ProofTable *table);
// The id stored under the term's text in first, else in second (either may be
// null), else -1.
int32_t ProofTermFindStep(const ProofTerm *term, Hs_table *first, Hs_table *second);

void printArgTerm(const ProofArg *argument, int32_t rule, FILE *stream);
void ProofNodePrint(const ProofNode *node, FILE *stream);
// The readable form of a step on standard output; premises show the
// conclusions of the referenced steps of the table.
void ProofNodeExplain(const ProofTable *table, const ProofNode *node);

struct SmtProofResult {
  int32_t status;  // -1 simplified to true, 0 refuted with a proof, 1 not refuted
  Hs_table *var_table;  // owned: variable name -> SmtIdRecord
  ProofNode **decls;
  ProofNode **steps;
  int32_t decl_count;
  int32_t step_count;
};

void SmtProofResultPrint(const SmtProofResult *result, FILE *stream);
// Releases the steps, the declarations, both arrays, the variable table and
// the record; null is fine.
void SmtProofResultFree(SmtProofResult *result);
