// The entry points that the basic and primary formats share, declared once
// for each: a format's header defines ORVO_FORMAT_SUFFIX (Basic, Primary)
// and includes this file, which names every function with that suffix
// (PropToStrBasic, PropToStrPrimary). Their definitions are written once as
// well (format_entry_defs.h), over the format's own text producers and its
// FormatSpellings table.
//
// Text producers return new strings; "ctx" holds the prepared names or none
// (plain names, where a name carries its id as suffix), "locals" is the
// LocalList of the assertion being printed, null outside one. The F forms
// write to the stream, the others to standard output. Whole assertions,
// lists, returned states and Prop or Sep lists on their own use prepared
// names; the rest plain names. An assertion with inline-assembly bindings
// prints in the inner format; a null one as "NULL".
//
// No include guard: included once for each format.
#include <cstdint>
#include <cstdio>

#define ORVO_FORMAT_CAT_(name, suffix) name##suffix
#define ORVO_FORMAT_CAT(name, suffix) ORVO_FORMAT_CAT_(name, suffix)
#define ORVO_FORMAT(name) ORVO_FORMAT_CAT(name, ORVO_FORMAT_SUFFIX)

struct Assertion;
struct AssertionList;
struct ExprVal;
struct ExprValList;
struct FPSpec;
struct FPSpecList;
struct IdList;
struct InvCase;
struct LocalList;
struct LocalListEntry;
struct PolyType;
struct PolyTypeList;
struct PrintNameContext;
struct Prop;
struct PropList;
struct ReturnStateList;
struct Sep;
struct SepList;
struct SymbolEnv;

// ---- Text producers -----------------------------------------------------------------

char *ORVO_FORMAT(PropText)(const Prop *prop, SymbolEnv *env, LocalList *locals,
                            const PrintNameContext *ctx);
char *ORVO_FORMAT(SepText)(const Sep *sep, SymbolEnv *env, LocalList *locals,
                           const PrintNameContext *ctx);
char *ORVO_FORMAT(PropListText)(const PropList *list, SymbolEnv *env, LocalList *locals,
                                const PrintNameContext *ctx);
char *ORVO_FORMAT(SepListText)(const SepList *list, SymbolEnv *env, LocalList *locals,
                               const PrintNameContext *ctx);
// The formula: the connected Props and the atoms, quantified.
char *ORVO_FORMAT(AssertionText)(Assertion *assertion, SymbolEnv *env,
                                 const PrintNameContext *ctx);
// The stored Props and atoms.
char *ORVO_FORMAT(AssertionBodyText)(Assertion *assertion, SymbolEnv *env,
                                     const PrintNameContext *ctx);
// Everything stored: existentials, Props, locals, atoms, specifications.
char *ORVO_FORMAT(AssertionFullText)(Assertion *assertion, SymbolEnv *env,
                                     const PrintNameContext *ctx);
// The formulas joined by "\n"; empty list: "".
char *ORVO_FORMAT(AssertionListText)(AssertionList *list, SymbolEnv *env,
                                     const PrintNameContext *ctx);
// From the last state to the first, each as "Return Value: ", the value, "\n"
// and the formula.
char *ORVO_FORMAT(ReturnStateListText)(const ReturnStateList *list, SymbolEnv *env,
                                       const PrintNameContext *ctx);
// Plain names; every state of every case between begin and end rules.
char *ORVO_FORMAT(InvariantCaseStatesToStr)(const InvCase *cases, SymbolEnv *env);

// ---- Entry points: plain names ------------------------------------------------------

char *ORVO_FORMAT(ExprValToStr)(const ExprVal *expr, SymbolEnv *env);
void ORVO_FORMAT(FPrintExprVal)(FILE *stream, const ExprVal *expr, SymbolEnv *env);
void ORVO_FORMAT(PrintExprVal)(const ExprVal *expr, SymbolEnv *env);
// "(", the terms joined by ", ", ")".
void ORVO_FORMAT(FPrintExprValList)(FILE *stream, const ExprValList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintExprValList)(const ExprValList *list, SymbolEnv *env);
char *ORVO_FORMAT(LogicVarToStr)(int32_t id, SymbolEnv *env);
void ORVO_FORMAT(FPrintLogicVar)(FILE *stream, int32_t id, SymbolEnv *env);
void ORVO_FORMAT(PrintLogicVar)(int32_t id, SymbolEnv *env);
// " : " and the logic variable's type.
void ORVO_FORMAT(FPrintLogicVarType)(FILE *stream, int32_t id, SymbolEnv *env);
char *ORVO_FORMAT(PolyTypeToStr)(const PolyType *type, SymbolEnv *env);
void ORVO_FORMAT(FPrintPolyType)(FILE *stream, const PolyType *type, SymbolEnv *env);
void ORVO_FORMAT(PrintPolyType)(const PolyType *type, SymbolEnv *env);
void ORVO_FORMAT(FPrintAppArgs)(FILE *stream, const PolyTypeList *type_args,
                                const ExprValList *args, SymbolEnv *env);
// The list forms return 1 when they printed a non-empty text, else 0.
char *ORVO_FORMAT(IdListToStr)(const IdList *ids, SymbolEnv *env);
int ORVO_FORMAT(FPrintIdList)(FILE *stream, const IdList *ids, SymbolEnv *env);
int ORVO_FORMAT(PrintIdList)(const IdList *ids, SymbolEnv *env);
char *ORVO_FORMAT(ExistListToStr)(const IdList *ids, SymbolEnv *env);
int ORVO_FORMAT(FPrintExistList)(FILE *stream, const IdList *ids, SymbolEnv *env);
int ORVO_FORMAT(PrintExistList)(const IdList *ids, SymbolEnv *env);
char *ORVO_FORMAT(PropToStr)(const Prop *prop, SymbolEnv *env);
void ORVO_FORMAT(FPrintProp)(FILE *stream, const Prop *prop, SymbolEnv *env);
void ORVO_FORMAT(PrintProp)(const Prop *prop, SymbolEnv *env);
char *ORVO_FORMAT(SepToStr)(const Sep *sep, SymbolEnv *env);
void ORVO_FORMAT(FPrintSep)(FILE *stream, const Sep *sep, SymbolEnv *env);
void ORVO_FORMAT(PrintSep)(const Sep *sep, SymbolEnv *env);
void ORVO_FORMAT(FPrintLocalEntry)(FILE *stream, const LocalListEntry *entry, SymbolEnv *env);
void ORVO_FORMAT(FPrintLocalList)(FILE *stream, const LocalList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintLocalList)(const LocalList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintFPSpec)(FILE *stream, const FPSpec *spec, SymbolEnv *env);
void ORVO_FORMAT(PrintFPSpec)(const FPSpec *spec, SymbolEnv *env);
// Nothing for an empty list.
void ORVO_FORMAT(FPrintFPSpecList)(FILE *stream, const FPSpecList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintAssertionBody)(FILE *stream, Assertion *assertion, SymbolEnv *env);
void ORVO_FORMAT(PrintAssertionBody)(Assertion *assertion, SymbolEnv *env);
void ORVO_FORMAT(FPrintAssertionFull)(FILE *stream, Assertion *assertion, SymbolEnv *env);
void ORVO_FORMAT(PrintAssertionFull)(Assertion *assertion, SymbolEnv *env);
// Each assertion between "-------Assertion begin---------" and
// "-------Assertion end ----------" lines.
void ORVO_FORMAT(FPrintAssertionBodies)(FILE *stream, AssertionList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintAssertionBodies)(AssertionList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintAssertionFulls)(FILE *stream, AssertionList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintInvariantCaseStates)(FILE *stream, const InvCase *cases, SymbolEnv *env);
void ORVO_FORMAT(PrintInvariantCaseStates)(const InvCase *cases, SymbolEnv *env);

// ---- Entry points: prepared names ---------------------------------------------------

// The lists are only borrowed; printed without locals.
char *ORVO_FORMAT(PropListToStr)(PropList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintPropList)(FILE *stream, PropList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintPropList)(PropList *list, SymbolEnv *env);
char *ORVO_FORMAT(SepListToStr)(SepList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintSepList)(FILE *stream, SepList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintSepList)(SepList *list, SymbolEnv *env);
char *ORVO_FORMAT(AssertionToStr)(Assertion *assertion, SymbolEnv *env);
void ORVO_FORMAT(FPrintAssertion)(FILE *stream, Assertion *assertion, SymbolEnv *env);
void ORVO_FORMAT(PrintAssertion)(Assertion *assertion, SymbolEnv *env);
// All assertions share one map.
char *ORVO_FORMAT(AssertionListToStr)(AssertionList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintAssertionList)(FILE *stream, AssertionList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintAssertionList)(AssertionList *list, SymbolEnv *env);
char *ORVO_FORMAT(ReturnStatesToStr)(const ReturnStateList *list, SymbolEnv *env);
void ORVO_FORMAT(FPrintReturnStates)(FILE *stream, const ReturnStateList *list, SymbolEnv *env);
void ORVO_FORMAT(PrintReturnStates)(const ReturnStateList *list, SymbolEnv *env);

#undef ORVO_FORMAT
#undef ORVO_FORMAT_CAT
#undef ORVO_FORMAT_CAT_
