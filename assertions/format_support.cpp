#include "assertions/format_support.h"

#include <vector>

#include "SymExec/SymExec/WitnessDef/VCPrintAux.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "common/list.h"

int FormatPrintListText(FILE *stream, char *text) {
  int printed = text != nullptr && text[0] != '\0' ? 1 : 0;
  PrintTextAndFree(stream, text);
  return printed;
}

void FormatFramedList(FILE *stream, AssertionList *list, SymbolEnv *env,
                      void (*print)(FILE *, Assertion *, SymbolEnv *)) {
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    fputs("-------Assertion begin---------\n", stream);
    print(stream, n->assertion, env);
    fputs("-------Assertion end ----------\n", stream);
  }
}

void FormatPrepareBorrowedLists(PropList *props, SepList *seps, PrintNameMap *map, SymbolEnv *env) {
  Assertion *holder = AssertionNew();
  holder->prop_list = props;
  holder->sep_list = seps;
  PrepareAssertionPrintNames(holder, map, env);
  holder->prop_list = nullptr;
  holder->sep_list = nullptr;
  AssertionFree(holder);
}

PropList *FormatConnectedProps(const Assertion *assertion, SymbolEnv *env) {
  IdList *spatial = SepListFreeVars(assertion->sep_list, env);
  std::vector<const Prop *> kept;
  for (const PropList *n = assertion->prop_list; n != nullptr; n = n->next) {
    IdList *vars = PropFreeVars(n->prop, env);
    bool connected = false;
    for (const IdList *v = vars; v != nullptr && !connected; v = v->next) {
      connected = IdListMember(v->id, spatial);
    }
    IdListFree(vars);
    if (connected) kept.push_back(n->prop);
  }
  IdListFree(spatial);
  PropList *list = PropListEmpty();
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    list = PropListPrepend(PropDeepCopy(*it), list);
  }
  return list;
}

IdList *FormatQuantifiedIds(const Assertion *assertion, const PropList *connected, SymbolEnv *env) {
  IdList *ids =
      IdListConcat(SepListFreeVars(assertion->sep_list, env), PropListFreeVars(connected, env));
  return IdListSortUnique(ids);
}
