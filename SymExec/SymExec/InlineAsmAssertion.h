// The boundary between C and the inline-asm model ("asm-boundary-v1"):
// operands are evaluated in each C state and become register cells and asm
// LOCAL bindings of an AsmInvocation (capture), the machine runs on it, and
// every machine exit is checked and its register results copied into the C
// outputs (exit). Also the view of annotations written inside a template,
// where operands are ordinary program variables, and the completion of such
// an annotation with the C resources the machine state holds.
//
// Write-only memory outputs ("=m") are made undefined at capture: the
// compiler may drop a store made before the statement, so the template may
// neither read the old value nor leave it to the C code after.
#pragma once

#include <cstdint>

struct AsmInvocation;
struct AsmUnit;
struct Assertion;
struct AssertionList;
struct ExecOutcome;
struct ExprVal;
struct PropList;
struct SourceLocation;
struct StringList;
struct SymbolEnv;
struct WitnessSet;

// The invocations of one statement, in state order, and the witnesses of the
// operand evaluation.
struct AsmCapture {
  AsmInvocation *invocations;  // owned, linked through next
  WitnessSet *witnesses;       // owned
};

// The executor's entry for an asm call statement: takes over states, fills
// result with the C successors in order and the witnesses.
void InlineAsmInvocationExec(ExecOutcome *result, AssertionList *states, AsmUnit *unit,
                             SymbolEnv *env, const SourceLocation *location);

// Takes over states.
AsmCapture *AsmInvocationCapture(AssertionList *states, AsmUnit *unit, SymbolEnv *env);
void AsmCaptureFree(AsmCapture *capture);  // null is fine
void AsmInvocationFree(AsmInvocation *invocation);  // one; null is fine

// Takes over exits: fills result with the C successors of every exit, in
// order, and the witnesses.
void AsmExitCopyOut(ExecOutcome *result, AsmInvocation *invocation, AssertionList *exits,
                    SymbolEnv *env, const SourceLocation *location);

// In place. direction 1: machine view to annotation view; 0: back.
void AsmAssertionBind(Assertion *assertion, AsmInvocation *invocation, int32_t direction,
                      SymbolEnv *env);

// Completes every annotation state (changed in place) with the frame that
// the machine state holds beyond it; machine is read.
void AsmAnnotationFrameInfer(AssertionList *annotation, const AssertionList *machine,
                             AsmInvocation *invocation, const StringList *scopes,
                             SymbolEnv *env);

// 1 when a and b are equal structurally or provably from props.
int32_t AsmValuesProvablyEqual(const ExprVal *a, const ExprVal *b, const PropList *props,
                               SymbolEnv *env);
// The same from the local facts of assertion.
int32_t AsmExitValuesEqual(const ExprVal *a, const ExprVal *b, const Assertion *assertion,
                           SymbolEnv *env);
