// Evidence of inline-asm invocations: every execution of an asm statement in
// one C state leaves a record in the witness set's evidence list, holding what
// a proof of that invocation needs (the unit's identity and canonical operand
// text, the program, the captured and entry states, the operand values, the
// machine's cutpoints and its exits with their C successors). The unit may
// change between execution and printing, so each record keeps enough identity
// to be compared with its unit again before any use.
//
// Ownership: a record borrows its unit and owns everything else. A list is
// headerless and linked through next.
#pragma once

#include <cstdint>

struct AsmProgram;
struct AsmUnit;
struct Assertion;
struct AssertionList;
struct CexprExecState;
struct ExprValList;
struct Nimbratype;

// One asm statement met in one C state, as capture prepares it for the
// machine. The invocation owns its states, values and id array; the unit is
// borrowed.
struct AsmInvocation {
  AsmUnit *unit;
  uint32_t id;        // a fresh environment id
  uint32_t reserved;  // kept 0
  CexprExecState *capture;    // the state at the asm statement
  Assertion *captured;        // copy of the captured C state
  Assertion *entry;           // copy of the machine entry state
  ExprValList *inputs;        // one value or nothing per operand
  ExprValList *output_addresses;    // one per operand
  ExprValList *group_initial;       // one per operand group
  ExprValList *register_locations;  // one per operand group
  int32_t *member_local_ids;        // operand_count elements
  AsmInvocation *next;
};

// An annotation inside the template reached by the machine.
struct AsmCutpoint {
  uint32_t annotation;        // index of the annotation
  AssertionList *cases;       // the annotation's case assertions
  AssertionList *reached;     // the annotation assertions reached
  CexprExecState *states;     // the machine states at the cutpoint (a list)
  AsmCutpoint *next;
};

struct AsmEvidenceExit {
  Assertion *exit;
  AssertionList *successors;
  AsmEvidenceExit *next;
};

struct AsmInvocationEvidence {
  AsmUnit *unit;  // borrowed
  uint32_t unit_id;
  uint32_t function_id;
  uint32_t invocation_id;
  uint32_t operand_count;
  uint32_t group_count;
  uint32_t pointer_width;
  uint32_t fixed_one;
  char *statement_text;
  char *canonical_text;
  char *machine_profile;
  char *boundary_profile;
  char *schema;  // "asm-data-v3-cutpoints"
  AsmProgram *program;
  Nimbratype **types;  // operands, then groups
  uint32_t type_count;
  Assertion *captured;
  CexprExecState *entry;
  ExprValList *inputs;
  ExprValList *output_addresses;
  ExprValList *register_locations;
  int32_t *member_local_ids;  // operand_count elements
  AsmEvidenceExit *exits;     // in the order recorded
  AsmCutpoint *cutpoints;     // newest first
  AsmInvocationEvidence *next;
};

// The new record, exits and cutpoints empty; the invocation and program are
// only read.
AsmInvocationEvidence *AsmInvocationEvidenceNew(AsmInvocation *invocation, AsmProgram *program);
char *AsmEvidenceCanonicalText(AsmUnit *unit);  // caller frees
// Appends an exit: the exit assertion is taken over, the successors copied.
void AsmEvidenceRecordExit(AsmInvocationEvidence *record, Assertion *exit,
                           const AssertionList *successors);
// Links second after first and gives the head; a list is never linked to
// itself.
AsmInvocationEvidence *AsmEvidenceListAppend(AsmInvocationEvidence *first,
                                             AsmInvocationEvidence *second);
void AsmEvidenceListFree(AsmInvocationEvidence *list);  // null is fine
void AsmCutpointListFree(AsmCutpoint *list);            // null is fine
// 1 when the record still describes its unit, else 0.
int32_t AsmEvidenceMatches(const AsmInvocationEvidence *record);
// 2 per record; a record that no longer matches stops the run.
int32_t AsmEvidenceListCheck(AsmInvocationEvidence *list);
