// The definitions of the shared entry points (format_entry_points.h), written
// once. A format's .cpp includes this file last, after defining
// ORVO_FORMAT_SUFFIX (Basic, Primary), ORVO_FORMAT_NAME ("basic", "primary",
// for messages) and ORVO_FORMAT_SPELLINGS (its FormatSpellings table), and
// after its own text producers and the executor's LocalList.h, which say
// how inline-assembly bindings are told. The three names are undefined at
// the end.
//
// No include guard: included once for each format.
#include <cstdio>
#include <cstdlib>

#include "assertions/assertion.h"
#include "assertions/format_support.h"
#include "assertions/format_walk.h"
#include "assertions/inner_format.h"
#include "assertions/poly_type.h"
#include "assertions/print_names.h"
#include "common/diag.h"
#include "common/list.h"
#include "common/memory.h"
#include "semantics/env.h"

// Pasting needs two levels because an operand of ## is not macro-expanded. The outer macro expands
// the suffix first, and the inner one then joins the tokens.
#define ORVO_FORMAT_CAT_(name, suffix) name##suffix
#define ORVO_FORMAT_CAT(name, suffix) ORVO_FORMAT_CAT_(name, suffix)
// With the suffix set to Basic, ORVO_FORMAT(PropText) becomes PropTextBasic. Calling the pasting
// macro directly would give PropTextORVO_FORMAT_SUFFIX instead. Searching for a full function name
// such as PropToStrBasic will therefore not find its definition here.
#define ORVO_FORMAT(name) ORVO_FORMAT_CAT(name, ORVO_FORMAT_SUFFIX)

namespace {

using AssertionWalk = char *(*)(Assertion *, SymbolEnv *, const PrintNameContext *,
                                const FormatSpellings &);

// A whole-assertion walk of this format: "NULL" for no assertion, the inner
// format for one with inline-assembly bindings.
char *ORVO_FORMAT(WalkAssertion)(AssertionWalk walk, Assertion *assertion, SymbolEnv *env,
                                 const PrintNameContext *ctx) {
  // This has to come first, since the next test reads the assertion's local list. The message is a
  // heap copy, so callers free it like a normal text.
  if (assertion == nullptr) return xstrdup("NULL");
  // The inner format receives no ctx here, so names prepared by the caller do not reach this text.
  // In a list, one such branch appears in the inner format while its neighbours keep the current
  // one.
  if (LocalHasAsmBinding(assertion->local_list)) return AssertionToStrInner(assertion, env);
  return walk(assertion, env, ctx, ORVO_FORMAT_SPELLINGS);
}

}  // namespace

// ---- Text producers -----------------------------------------------------------------

char *ORVO_FORMAT(PropText)(const Prop *prop, SymbolEnv *env, LocalList *locals,
                            const PrintNameContext *ctx) {
  // Binds the shared walker to this format's spelling table. The walker is common to the formats
  // that include these definitions, so a change in it shows in each of them.
  return FormatPropText(prop, env, locals, ctx, ORVO_FORMAT_SPELLINGS);
}

char *ORVO_FORMAT(SepText)(const Sep *sep, SymbolEnv *env, LocalList *locals,
                           const PrintNameContext *ctx) {
  return FormatSepText(sep, env, locals, ctx, ORVO_FORMAT_SPELLINGS);
}

char *ORVO_FORMAT(PropListText)(const PropList *list, SymbolEnv *env, LocalList *locals,
                                const PrintNameContext *ctx) {
  return FormatPropListText(list, env, locals, ctx, ORVO_FORMAT_SPELLINGS);
}

char *ORVO_FORMAT(SepListText)(const SepList *list, SymbolEnv *env, LocalList *locals,
                               const PrintNameContext *ctx) {
  return FormatSepListText(list, env, locals, ctx, ORVO_FORMAT_SPELLINGS);
}

// This and the next two producers differ only in the walk they pass on. WalkAssertion handles null
// and inline-assembly bindings for all three, so a new variant should go through it too.
char *ORVO_FORMAT(AssertionText)(Assertion *assertion, SymbolEnv *env,
                                 const PrintNameContext *ctx) {
  return ORVO_FORMAT(WalkAssertion)(FormatAssertionText, assertion, env, ctx);
}

char *ORVO_FORMAT(AssertionBodyText)(Assertion *assertion, SymbolEnv *env,
                                     const PrintNameContext *ctx) {
  return ORVO_FORMAT(WalkAssertion)(FormatAssertionBodyText, assertion, env, ctx);
}

char *ORVO_FORMAT(AssertionFullText)(Assertion *assertion, SymbolEnv *env,
                                     const PrintNameContext *ctx) {
  return ORVO_FORMAT(WalkAssertion)(FormatAssertionFullText, assertion, env, ctx);
}

// Joins the branches with a newline and no trailing one: two branches A and B give "A\nB". A node
// whose assertion is null contributes "NULL" and does not cut the list short. The same ctx serves
// each branch.
char *ORVO_FORMAT(AssertionListText)(AssertionList *list, SymbolEnv *env,
                                     const PrintNameContext *ctx) {
  return FormatJoined(list, "\n", [&](const AssertionList *n) {
    return ORVO_FORMAT(AssertionText)(n->assertion, env, ctx);
  });
}

// The layout of the states is left to FormatReturnStates, which gets one callback for the value
// and one for the assertion. The value is rendered without locals, and both callbacks use the
// caller's ctx, so a name is looked up the same way in the two parts.
char *ORVO_FORMAT(ReturnStateListText)(const ReturnStateList *list, SymbolEnv *env,
                                       const PrintNameContext *ctx) {
  return FormatReturnStates(
      list,
      [&](const ExprVal *value) { return ORVO_FORMAT(ExprValText)(value, env, nullptr, ctx); },
      [&](Assertion *a) { return ORVO_FORMAT(AssertionText)(a, env, ctx); });
}

// The callback takes the address of a context on this stack frame. That works because the text is
// finished before the function returns.
char *ORVO_FORMAT(InvariantCaseStatesToStr)(const InvCase *cases, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  return FormatInvariantCaseStates(
      cases, [&](Assertion *a) { return ORVO_FORMAT(AssertionText)(a, env, &ctx); });
}

// ---- Entry points: plain names ------------------------------------------------------

#define ORVO_PLAIN(call)                       \
  PrintNameContext ctx = FormatPlainContext(); \
  return call

// ORVO_PLAIN declares ctx and returns, so it must be the only statement of a body, and its
// argument refers to ctx by that exact name. It cannot follow an if without braces, where only the
// declaration would be conditional. The commas of the call are harmless because they sit inside
// its own parentheses.
char *ORVO_FORMAT(ExprValToStr)(const ExprVal *expr, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(ExprValText)(expr, env, nullptr, &ctx));
}
// The pattern repeated below: ToStr makes an owned string, the F form prints and frees it, and the
// form without a stream passes stdout. A change to the text belongs in the producer, so that
// strings and printouts stay equal.
void ORVO_FORMAT(FPrintExprVal)(FILE *stream, const ExprVal *expr, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(ExprValToStr)(expr, env));
}
void ORVO_FORMAT(PrintExprVal)(const ExprVal *expr, SymbolEnv *env) {
  ORVO_FORMAT(FPrintExprVal)(stdout, expr, env);
}

// Builds the whole text in a buffer before anything is written. Two values a and b come out as
// "(a, b)". A null list is treated like one with a null head, so the brackets are still written.
void ORVO_FORMAT(FPrintExprValList)(FILE *stream, const ExprValList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  StrBuf buf = StrBufNew();
  StrBufAppendChar(&buf, '(');
  StrBufAppendOwned(&buf, FormatJoined(list != nullptr ? list->head : nullptr, ", ",
                                       [&](const ExprValListNode *n) {
                                         return ORVO_FORMAT(ExprValText)(n->value, env, nullptr,
                                                                         &ctx);
                                       }));
  StrBufAppendChar(&buf, ')');
  // StrBufDetach gives up the buffer's string and PrintTextAndFree releases it, so the buffer
  // needs no cleanup of its own.
  PrintTextAndFree(stream, StrBufDetach(&buf));
}
void ORVO_FORMAT(PrintExprValList)(const ExprValList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintExprValList)(stdout, list, env);
}

char *ORVO_FORMAT(LogicVarToStr)(int32_t id, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(LogicVarText)(id, env, nullptr, &ctx));
}
void ORVO_FORMAT(FPrintLogicVar)(FILE *stream, int32_t id, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(LogicVarToStr)(id, env));
}
void ORVO_FORMAT(PrintLogicVar)(int32_t id, SymbolEnv *env) {
  ORVO_FORMAT(FPrintLogicVar)(stdout, id, env);
}

// Prints only the part after the name, starting with " : ", so a caller that wants the variable
// itself must print it beforehand. The lookup is by id, and an unknown id is a fatal error.
void ORVO_FORMAT(FPrintLogicVarType)(FILE *stream, int32_t id, SymbolEnv *env) {
  LogicVar *var = EnvFindLogicVarById(id, env);
  if (var == nullptr) {
    // The message is assembled by joining adjacent string literals, so ORVO_FORMAT_NAME must be
    // defined as a literal and not as a variable. The code below uses var without another test and
    // relies on this call not returning.
    FatalSymexecError("Printing " ORVO_FORMAT_NAME " logic var type failed: ident %d not found.",
                      id);
  }
  // This poly type is built just for the printout and owned here, so it is freed once its text has
  // been written.
  PolyType *type = PolyTypeFromCoreType(LogicVarCoreType(var));
  fputs(" : ", stream);
  PrintTextAndFree(stream, ORVO_FORMAT(PolyTypeToStr)(type, env));
  PolyTypeFree(type);
}

// Already called above by FPrintLogicVarType, so its declaration must be visible before these
// definitions are included.
char *ORVO_FORMAT(PolyTypeToStr)(const PolyType *type, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(PolyTypeText)(type, env, &ctx));
}
void ORVO_FORMAT(FPrintPolyType)(FILE *stream, const PolyType *type, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(PolyTypeToStr)(type, env));
}
void ORVO_FORMAT(PrintPolyType)(const PolyType *type, SymbolEnv *env) {
  ORVO_FORMAT(FPrintPolyType)(stdout, type, env);
}

// Type arguments and value arguments go to one producer, so how the two groups are separated is
// decided there. There is no string form, which is why the context is set up here.
void ORVO_FORMAT(FPrintAppArgs)(FILE *stream, const PolyTypeList *type_args,
                                const ExprValList *args, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(AppArgsText)(type_args, args, env, nullptr, &ctx));
}

char *ORVO_FORMAT(IdListToStr)(const IdList *ids, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(IdListText)(ids, env, &ctx));
}
// Unlike most printers here it returns an int: the result of FormatPrintListText, passed through
// unchanged. The stdout form returns the same value, so both must keep forwarding it.
int ORVO_FORMAT(FPrintIdList)(FILE *stream, const IdList *ids, SymbolEnv *env) {
  return FormatPrintListText(stream, ORVO_FORMAT(IdListToStr)(ids, env));
}
int ORVO_FORMAT(PrintIdList)(const IdList *ids, SymbolEnv *env) {
  return ORVO_FORMAT(FPrintIdList)(stdout, ids, env);
}

// Takes a null local list, as there is no assertion around the ids to supply one. Compare
// IdListToStr, whose producer has no parameter for locals.
char *ORVO_FORMAT(ExistListToStr)(const IdList *ids, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(ExistListText)(ids, env, nullptr, &ctx));
}
int ORVO_FORMAT(FPrintExistList)(FILE *stream, const IdList *ids, SymbolEnv *env) {
  return FormatPrintListText(stream, ORVO_FORMAT(ExistListToStr)(ids, env));
}
int ORVO_FORMAT(PrintExistList)(const IdList *ids, SymbolEnv *env) {
  return ORVO_FORMAT(FPrintExistList)(stdout, ids, env);
}

char *ORVO_FORMAT(PropToStr)(const Prop *prop, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(PropText)(prop, env, nullptr, &ctx));
}
void ORVO_FORMAT(FPrintProp)(FILE *stream, const Prop *prop, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(PropToStr)(prop, env));
}
void ORVO_FORMAT(PrintProp)(const Prop *prop, SymbolEnv *env) {
  ORVO_FORMAT(FPrintProp)(stdout, prop, env);
}

char *ORVO_FORMAT(SepToStr)(const Sep *sep, SymbolEnv *env) {
  ORVO_PLAIN(ORVO_FORMAT(SepText)(sep, env, nullptr, &ctx));
}
void ORVO_FORMAT(FPrintSep)(FILE *stream, const Sep *sep, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(SepToStr)(sep, env));
}
void ORVO_FORMAT(PrintSep)(const Sep *sep, SymbolEnv *env) {
  ORVO_FORMAT(FPrintSep)(stdout, sep, env);
}

// The entry is formatted on its own with a fresh plain context, so it does not pick up names
// prepared for an assertion that contains it.
void ORVO_FORMAT(FPrintLocalEntry)(FILE *stream, const LocalListEntry *entry, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(LocalEntryText)(entry, env, &ctx));
}
void ORVO_FORMAT(FPrintLocalList)(FILE *stream, const LocalList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(LocalListText)(list, env, &ctx));
}
void ORVO_FORMAT(PrintLocalList)(const LocalList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintLocalList)(stdout, list, env);
}

void ORVO_FORMAT(FPrintFPSpec)(FILE *stream, const FPSpec *spec, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(FPSpecText)(spec, env, &ctx));
}
void ORVO_FORMAT(PrintFPSpec)(const FPSpec *spec, SymbolEnv *env) {
  ORVO_FORMAT(FPrintFPSpec)(stdout, spec, env);
}
void ORVO_FORMAT(FPrintFPSpecList)(FILE *stream, const FPSpecList *list, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(FPSpecListText)(list, env, &ctx));
}

// Uses plain names, whereas FPrintAssertion further down prepares a name map first. The two can
// therefore spell a variable of the same assertion differently. Null and inline-assembly bindings
// are still handled, inside AssertionBodyText.
void ORVO_FORMAT(FPrintAssertionBody)(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(AssertionBodyText)(assertion, env, &ctx));
}
void ORVO_FORMAT(PrintAssertionBody)(Assertion *assertion, SymbolEnv *env) {
  ORVO_FORMAT(FPrintAssertionBody)(stdout, assertion, env);
}
void ORVO_FORMAT(FPrintAssertionFull)(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintNameContext ctx = FormatPlainContext();
  PrintTextAndFree(stream, ORVO_FORMAT(AssertionFullText)(assertion, env, &ctx));
}
void ORVO_FORMAT(PrintAssertionFull)(Assertion *assertion, SymbolEnv *env) {
  ORVO_FORMAT(FPrintAssertionFull)(stdout, assertion, env);
}

// Passes the single-assertion printer as a function, so its parameters must stay stream,
// assertion, environment. Each assertion printed this way gets its own plain context, in contrast
// to AssertionListToStr, where one context covers the list.
void ORVO_FORMAT(FPrintAssertionBodies)(FILE *stream, AssertionList *list, SymbolEnv *env) {
  FormatFramedList(stream, list, env, ORVO_FORMAT(FPrintAssertionBody));
}
void ORVO_FORMAT(PrintAssertionBodies)(AssertionList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintAssertionBodies)(stdout, list, env);
}
void ORVO_FORMAT(FPrintAssertionFulls)(FILE *stream, AssertionList *list, SymbolEnv *env) {
  FormatFramedList(stream, list, env, ORVO_FORMAT(FPrintAssertionFull));
}

// The string is made in full by InvariantCaseStatesToStr and released after printing; the cases
// are only read.
void ORVO_FORMAT(FPrintInvariantCaseStates)(FILE *stream, const InvCase *cases, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(InvariantCaseStatesToStr)(cases, env));
}
void ORVO_FORMAT(PrintInvariantCaseStates)(const InvCase *cases, SymbolEnv *env) {
  ORVO_FORMAT(FPrintInvariantCaseStates)(stdout, cases, env);
}

#undef ORVO_PLAIN

// ---- Entry points: prepared names ---------------------------------------------------

char *ORVO_FORMAT(PropListToStr)(PropList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareBorrowedLists(list, nullptr, map, env); },
      [&](const PrintNameContext *ctx) {
        return ORVO_FORMAT(PropListText)(list, env, nullptr, ctx);
      });
}
void ORVO_FORMAT(FPrintPropList)(FILE *stream, PropList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(PropListToStr)(list, env));
}
void ORVO_FORMAT(PrintPropList)(PropList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintPropList)(stdout, list, env);
}

// The mirror image of PropListToStr: the list goes in the second position of
// FormatPrepareBorrowedLists, and the proposition part is null. Swapping the two would not match
// the parameter types.
char *ORVO_FORMAT(SepListToStr)(SepList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareBorrowedLists(nullptr, list, map, env); },
      [&](const PrintNameContext *ctx) {
        return ORVO_FORMAT(SepListText)(list, env, nullptr, ctx);
      });
}
void ORVO_FORMAT(FPrintSepList)(FILE *stream, SepList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(SepListToStr)(list, env));
}
void ORVO_FORMAT(PrintSepList)(SepList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintSepList)(stdout, list, env);
}

// The names of the whole assertion are prepared before any of its text is made. With
// inline-assembly bindings the prepared ctx goes unused, because AssertionText then switches to
// the inner format.
char *ORVO_FORMAT(AssertionToStr)(Assertion *assertion, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { PrepareAssertionPrintNames(assertion, map, env); },
      [&](const PrintNameContext *ctx) { return ORVO_FORMAT(AssertionText)(assertion, env, ctx); });
}
void ORVO_FORMAT(FPrintAssertion)(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(AssertionToStr)(assertion, env));
}
void ORVO_FORMAT(PrintAssertion)(Assertion *assertion, SymbolEnv *env) {
  ORVO_FORMAT(FPrintAssertion)(stdout, assertion, env);
}

// One map is prepared from the full list before the first branch is rendered, and each branch is
// then printed with the same context. Calling AssertionToStr per branch would prepare a separate
// map each time.
char *ORVO_FORMAT(AssertionListToStr)(AssertionList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareAssertionList(list, map, env); },
      [&](const PrintNameContext *ctx) { return ORVO_FORMAT(AssertionListText)(list, env, ctx); });
}
void ORVO_FORMAT(FPrintAssertionList)(FILE *stream, AssertionList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(AssertionListToStr)(list, env));
}
void ORVO_FORMAT(PrintAssertionList)(AssertionList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintAssertionList)(stdout, list, env);
}

// Prepares the list of states as a unit, so return values and assertions draw on one map. This is
// the string behind both printers below, which add nothing to it.
char *ORVO_FORMAT(ReturnStatesToStr)(const ReturnStateList *list, SymbolEnv *env) {
  return FormatWithPreparedMap(
      env, [&](PrintNameMap *map) { FormatPrepareReturnStates(list, map, env); },
      [&](const PrintNameContext *ctx) {
        return ORVO_FORMAT(ReturnStateListText)(list, env, ctx);
      });
}
void ORVO_FORMAT(FPrintReturnStates)(FILE *stream, const ReturnStateList *list, SymbolEnv *env) {
  PrintTextAndFree(stream, ORVO_FORMAT(ReturnStatesToStr)(list, env));
}
void ORVO_FORMAT(PrintReturnStates)(const ReturnStateList *list, SymbolEnv *env) {
  ORVO_FORMAT(FPrintReturnStates)(stdout, list, env);
}

#undef ORVO_FORMAT
#undef ORVO_FORMAT_CAT
#undef ORVO_FORMAT_CAT_
#undef ORVO_FORMAT_SUFFIX
#undef ORVO_FORMAT_NAME
#undef ORVO_FORMAT_SPELLINGS
