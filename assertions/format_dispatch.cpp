/*
 * Turns assertions and their parts into strings or printouts by handing them to the printer that
 * matches the global AssertionFormat setting. The setting is mapped to an enumerator, and a switch
 * forwards the arguments to that format's function. The user format takes a longer path: a parsed
 * tree is rebuilt from the symbolic state, rendered to lines and released, and a bare list is
 * first wrapped in a temporary assertion. User-format printouts build the string first, then print
 * and free it. Arguments stay with the caller, who also receives ownership of returned strings.
 */
#include "assertions/format_dispatch.h"

#include <cstdio>

#include "assertions/assertion.h"
#include "assertions/basic_format.h"
#include "assertions/inner_format.h"
#include "assertions/primary_format.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "assertions/state_list.h"
#include "assertions/user_format.h"
#include "common/memory.h"
#include "common/settings.h"
#include "frontend/parse_render.h"
#include "frontend/parsed_assertion.h"

namespace {

// The enumerators do not carry the setting's numbers: Basic has the value 2 here but is chosen by
// setting 3, and Primary has 3 but is chosen by 4. A cast from the setting would therefore pick
// the wrong format; Selected() has to do the mapping.
enum class Format { User, Inner, Basic, Primary, None };

// Reads the global afresh on each call, so a changed setting takes effect at the next string or
// printout. Setting 3 gives Basic, while 2 or 7 lands in the default and gives None.
Format Selected() {
  switch (AssertionFormat) {
    case 0:
      return Format::User;
    case 1:
      return Format::Inner;
    case 3:
      return Format::Basic;
    case 4:
      return Format::Primary;
    default:
      return Format::None;
  }
}

// The display lines of a reconstructed tree, which is released.
char *UserText(ParsedAssertion *tree) {
  // The text has to be made before the tree is freed, since it is rendered from the tree's nodes.
  // The tree must be one that nobody else holds.
  char *text = ParsedAssertionToLinesString(tree);
  ParsedAssertionFree(tree);
  return text;
}

// A temporary assertion around borrowed lists: the lists go back to the
// caller before the record is released.
template <typename F>
char *WithTemporary(PropList *props, SepList *seps, F text_of) {
  // The callback runs while the record still points at the caller's lists, so it must neither free
  // them nor keep the record. Clearing both fields afterwards is what stops AssertionFree from
  // releasing lists that belong to the caller.
  Assertion *tmp = AssertionNew();
  tmp->prop_list = props;
  tmp->sep_list = seps;
  char *text = text_of(tmp);
  tmp->prop_list = nullptr;
  tmp->sep_list = nullptr;
  AssertionFree(tmp);
  return text;
}

}  // namespace

// ---- User-format texts -------------------------------------------------------------

char *AssertionListToUserStr(AssertionList *list, SymbolEnv *env) {
  return UserText(AssertionListToUserAnnot(list, env));
}

// Wraps the assertion in a list of one node so that the list version does the work. A null
// assertion is answered with a heap copy of the message, which the caller can free like any other
// result.
char *AssertionToUserStr(Assertion *assertion, SymbolEnv *env) {
  if (assertion == nullptr) return xstrdup("no assertion");
  AssertionList *one = AssertionListPrepend(assertion, nullptr);
  char *text = AssertionListToUserStr(one, env);
  // Detaches the borrowed assertion so that freeing the list releases only the node; without this
  // the caller's assertion would go with it.
  one->assertion = nullptr;
  AssertionListFree(one);
  return text;
}

// A null list still gets a non-null temporary, so it goes through the reconstruction as an
// assertion without propositions and does not produce "no assertion".
char *PropListToUserStr(PropList *list, SymbolEnv *env) {
  return WithTemporary(list, nullptr, [&](Assertion *a) { return AssertionToUserStr(a, env); });
}

char *SepListToUserStr(SepList *list, SymbolEnv *env) {
  return WithTemporary(nullptr, list, [&](Assertion *a) { return AssertionToUserStr(a, env); });
}

// The null test comes before the reconstruction, which then yields a tree that UserText renders
// and frees. The return value is only read.
char *AssertionWithReturnToUserStr(Assertion *assertion, const ExprVal *ret, SymbolEnv *env) {
  if (assertion == nullptr) return xstrdup("no assertion");
  return UserText(AssertionWithReturnToUserAnnot(assertion, ret, env));
}

// Here null means a list without branches. It is answered before the reconstruction starts,
// whereas AssertionListToUserStr passes its list on untested.
char *AssertionListWithReturnToUserStr(AssertionList *list, const ExprVal *ret, SymbolEnv *env) {
  if (list == nullptr) return xstrdup("no assertion");
  return UserText(AssertionListToUserAnnotWith(USER_VIEW_VALUE, ret, list, env, nullptr));
}

// ---- New strings in the selected format ----------------------------------------

char *PropListToStr(PropList *list, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      return PropListToUserStr(list, env);
    case Format::Inner:
      return PropListToStrInner(list, env);
    case Format::Basic:
      return PropListToStrBasic(list, env);
    case Format::Primary:
      return PropListToStrPrimary(list, env);
    case Format::None:
      return nullptr;
  }
  // Each enumerator has returned by now; this line gives the function a defined result on the path
  // after the switch.
  return nullptr;
}

char *SepListToStr(SepList *list, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      return SepListToUserStr(list, env);
    case Format::Inner:
      return SepListToStrInner(list, env);
    case Format::Basic:
      return SepListToStrBasic(list, env);
    case Format::Primary:
      return SepListToStrPrimary(list, env);
    case Format::None:
      return nullptr;
  }
  return nullptr;
}

char *AssertionToStr(Assertion *assertion, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      return AssertionToUserStr(assertion, env);
    case Format::Inner:
      return AssertionToStrInner(assertion, env);
    case Format::Basic:
      return AssertionToStrBasic(assertion, env);
    case Format::Primary:
      return AssertionToStrPrimary(assertion, env);
    case Format::None:
      return nullptr;
  }
  return nullptr;
}

char *AssertionListToStr(AssertionList *list, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      return AssertionListToUserStr(list, env);
    case Format::Inner:
      return AssertionListToStrInner(list, env);
    case Format::Basic:
      return AssertionListToStrBasic(list, env);
    case Format::Primary:
      return AssertionListToStrPrimary(list, env);
    case Format::None:
      return nullptr;
  }
  return nullptr;
}

char *ReturnStateToStr(ReturnStateList *state, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      // The null test has to precede the reads of state->assertion and state->value. Only the head
      // state is passed on in this format, while the other three receive the pointer to the whole
      // list. A head state whose assertion is null also ends as "no assertion", through
      // AssertionWithReturnToUserStr.
      return state == nullptr ? xstrdup("no assertion")
                              : AssertionWithReturnToUserStr(state->assertion, state->value, env);
    case Format::Inner:
      return ReturnStatesToStrInner(state, env);
    case Format::Basic:
      return ReturnStatesToStrBasic(state, env);
    case Format::Primary:
      return ReturnStatesToStrPrimary(state, env);
    case Format::None:
      return nullptr;
  }
  return nullptr;
}

// ---- Printouts in the selected format ------------------------------------------------

void FPrintExistVarsByFormat(FILE *stream, const IdList *ids, SymbolEnv *env) {
  switch (Selected()) {
    case Format::Inner:
      FPrintExistListInner(stream, ids, env);
      return;
    case Format::Basic:
      FPrintExistListBasic(stream, ids, env);
      return;
    case Format::Primary:
      FPrintExistListPrimary(stream, ids, env);
      return;
    // User shares the silent exit with None because existentials have no printout of their own in
    // that format. Naming both, with no default, lets a compiler warn when a new enumerator is
    // left out.
    case Format::User:
    case Format::None:
      return;
  }
}

void PrintExistVarsByFormat(const IdList *ids, SymbolEnv *env) {
  FPrintExistVarsByFormat(stdout, ids, env);
}

void FPrintExprValByFormat(FILE *stream, const ExprVal *expr, SymbolEnv *env) {
  switch (Selected()) {
    case Format::Inner:
      FPrintExprValInner(stream, expr, env);
      return;
    case Format::Basic:
      FPrintExprValBasic(stream, expr, env);
      return;
    case Format::Primary:
      FPrintExprValPrimary(stream, expr, env);
      return;
    case Format::User:
    case Format::None:
      return;
  }
}

void PrintExprValByFormat(const ExprVal *expr, SymbolEnv *env) {
  FPrintExprValByFormat(stdout, expr, env);
}

void PrintPolyTypeByFormat(const PolyType *type, SymbolEnv *env) {
  switch (Selected()) {
    case Format::Inner:
      PrintPolyTypeInner(type, env);
      return;
    case Format::Basic:
      PrintPolyTypeBasic(type, env);
      return;
    case Format::Primary:
      PrintPolyTypePrimary(type, env);
      return;
    case Format::User:
    case Format::None:
      return;
  }
}

void PrintExprValListByFormat(const ExprValList *list, SymbolEnv *env) {
  switch (Selected()) {
    case Format::Inner:
      PrintExprValListInner(list, env);
      return;
    case Format::Basic:
      PrintExprValListBasic(list, env);
      return;
    case Format::Primary:
      PrintExprValListPrimary(list, env);
      return;
    case Format::User:
    case Format::None:
      return;
  }
}

void PrintFuncSpecByFormat(const FuncSpec *spec, SymbolEnv *env) {
  switch (Selected()) {
    case Format::Inner:
      PrintFuncSpecInner(spec, env);
      return;
    case Format::Basic:
      PrintFuncSpecBasic(spec, env);
      return;
    case Format::Primary:
      PrintFuncSpecPrimary(spec, env);
      return;
    case Format::User:
    case Format::None:
      return;
  }
}

void PrintPropListByFormat(PropList *list, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User: {
      // The temporary owns a copy, so the reconstruction may not touch the caller's list.
      Assertion *tmp = AssertionNew();
      tmp->prop_list = PropListDeepCopy(list);
      // The string is complete before printing starts and does not outlive this call. The
      // temporary is freed only afterwards, and nothing is detached from it, unlike in
      // WithTemporary, because the copied list is meant to go with the record.
      PrintTextAndFree(stdout, AssertionToUserStr(tmp, env));
      AssertionFree(tmp);
      return;
    }
    case Format::Inner:
      PrintPropListInner(list, env);
      return;
    case Format::Basic:
      PrintPropListBasic(list, env);
      return;
    case Format::Primary:
      PrintPropListPrimary(list, env);
      return;
    case Format::None:
      return;
  }
}

void PrintSepListByFormat(SepList *list, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User: {
      Assertion *tmp = AssertionNew();
      // The separation part gets the same treatment as the propositions above: a deep copy owned
      // by the temporary, so AssertionFree may release both together.
      tmp->sep_list = SepListDeepCopy(list);
      PrintTextAndFree(stdout, AssertionToUserStr(tmp, env));
      AssertionFree(tmp);
      return;
    }
    case Format::Inner:
      PrintSepListInner(list, env);
      return;
    case Format::Basic:
      PrintSepListBasic(list, env);
      return;
    case Format::Primary:
      PrintSepListPrimary(list, env);
      return;
    case Format::None:
      return;
  }
}

void FPrintAssertionByFormat(FILE *stream, Assertion *assertion, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      PrintTextAndFree(stream, AssertionToUserStr(assertion, env));
      return;
    case Format::Inner:
      FPrintAssertionInner(stream, assertion, env);
      return;
    case Format::Basic:
      FPrintAssertionBasic(stream, assertion, env);
      return;
    case Format::Primary:
      FPrintAssertionPrimary(stream, assertion, env);
      return;
    case Format::None:
      return;
  }
}

void PrintAssertionByFormat(Assertion *assertion, SymbolEnv *env) {
  FPrintAssertionByFormat(stdout, assertion, env);
}

void FPrintAssertionListByFormat(FILE *stream, AssertionList *list, SymbolEnv *env) {
  // Tested before the format is looked at, so an empty list prints this line even under a setting
  // such as 2, which otherwise prints nothing. It also keeps null away from the user-format path.
  if (list == nullptr) {
    fputs("No assertion.\n", stream);
    return;
  }
  switch (Selected()) {
    case Format::User:
      PrintTextAndFree(stream, AssertionListToUserStr(list, env));
      return;
    case Format::Inner:
      FPrintAssertionListInner(stream, list, env);
      return;
    case Format::Basic:
      FPrintAssertionListBasic(stream, list, env);
      return;
    case Format::Primary:
      FPrintAssertionListPrimary(stream, list, env);
      return;
    case Format::None:
      return;
  }
}

void PrintAssertionListByFormat(AssertionList *list, SymbolEnv *env) {
  FPrintAssertionListByFormat(stdout, list, env);
}

void PrintReturnStateByFormat(ReturnStateList *state, SymbolEnv *env) {
  switch (Selected()) {
    case Format::User:
      // ReturnStateToStr selects the format a second time and arrives at User again, so this
      // prints the head state alone or "no assertion". The other cases hand over the list from
      // this state on.
      PrintTextAndFree(stdout, ReturnStateToStr(state, env));
      return;
    case Format::Inner:
      PrintReturnStatesInner(state, env);
      return;
    case Format::Basic:
      PrintReturnStatesBasic(state, env);
      return;
    case Format::Primary:
      PrintReturnStatesPrimary(state, env);
      return;
    case Format::None:
      return;
  }
}

// Switches on the raw setting instead of Selected(), so the numbers 3 and 1 must be kept in step
// with the mapping there. Settings 0 and 4 reach the default together with the unknown ones.
void InvCaseStatesPrintByFormat(const InvCase *cases, SymbolEnv *env) {
  switch (AssertionFormat) {
    case 3:
      PrintInvariantCaseStatesBasic(cases, env);
      return;
    case 1:
      PrintInvariantCaseStatesInner(cases, env);
      return;
    default:
      return;
  }
}
