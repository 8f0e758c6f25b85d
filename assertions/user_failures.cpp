// The user format's entailment-failure lines.
#include "assertions/user_failures.h"

#include <cstdio>
#include <vector>

#include "assertions/assertion.h"
#include "assertions/print_names.h"
#include "assertions/prop.h"
#include "assertions/user_format.h"
#include "assertions/user_format_internal.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "frontend/annot_print.h"

using namespace user_recon;

// Each assertion of the list gets its own replacement map, because the terms that stand for its
// variables come from its own locals and cells. The name map is shared and prepared for the whole
// list before the first line is printed. The atoms are only read, and each tree built here is
// freed once its line is out.
void PrintEntailmentFailures(AssertionList *list, SymbolEnv *env, int32_t side) {
  PrintNameMap *names_map = PrintNameMapNew(env);
  PrepareList(list, names_map, env);
  PrintNameContext names;
  PrintNameContextInit(&names, names_map, nullptr);
  for (AssertionList *n = list; n != nullptr; n = n->next) {
    Assertion *a = n->assertion;
    if (a == nullptr) continue;
    HashMap *map = ReconMapNew();
    ReconBindLocalAddresses(map, a, env);
    // Collecting comes after the local addresses are bound, since an id that is already bound
    // keeps its term. With local x at p and cells p to q and q to r, the address q of the second
    // cell then prints as x.
    ReconCollectCells(map, a, env, &names);
    for (SepList *s = a->sep_list; s != nullptr; s = s->next) {
      const Sep *sep = s->sep;
      if (sep == nullptr) continue;
      const char *prefix = nullptr;
      const char *suffix = nullptr;
      // A tag that matches no case leaves this null, and the check after the switch then stops
      // with the tag before a null prefix could reach fputs.
      ParsedAssertion *term = nullptr;
      switch (static_cast<SepKind>(sep->tag)) {
        case SEP_DATA_AT:
          prefix = side ? "[Entailment Failure] Right-side requires value existence at address "
                        : "[Entailment Failure] Left-side assertion requires value existence at "
                          "address ";
          suffix = side ? ", but left-side provides no matching `store` or insufficient "
                          "permissions."
                        : ", but right-side lacks corresponding `store` or compatible resource.";
          term = Term(sep->data_at.addr, map, 1, env, &names);
          break;
        case SEP_UNDEF_DATA_AT:
          prefix = side ? "[Entailment Failure] Right-side allows undefined data at address "
                        : "[Entailment Failure] Left-side assertion allows undefined data at "
                          "address ";
          suffix = side ? ", but left-side does not guarantee this condition."
                        : ", but right-side lacks corresponding `has_permission`.";
          term = Term(sep->undef_data_at.addr, map, 1, env, &names);
          break;
        case SEP_PRED:
          prefix = side ? "[Entailment Failure] Right-side predicate "
                        : "[Entailment Failure] Left-side predicate ";
          suffix = side ? " is not derivable from the left-side context."
                        : " has no matching counterpart in the right-side.";
          term = LogicRef(sep->pred.ref, sep->pred.args, map, 1, env, &names);
          break;
        case SEP_ARR: {
          std::vector<const ExprVal *> shown;
          prefix = "[Error]";
          suffix = "";
          term = SepTree(sep, &shown, map, 1, env, &names);
          break;
        }
      }
      if (term == nullptr) {
        FatalInternalError("PrintEntailmentFailures: unknown separation tag %u", sep->tag);
      }
      // Simplifying consumes the tree and may return another root, so only its result may be
      // printed and freed. A local's address deref'd and taken again, &*&x, comes out as &x.
      term = UserAnnotSimplify(term);
      fputs(prefix, stdout);
      ParsedAssertionPrint(stdout, term);
      fputs(suffix, stdout);
      fputc('\n', stdout);
      ParsedAssertionFree(term);
    }
    // Freeing the map releases the replacement terms with it; the printed trees held clones of
    // them.
    HashMapFree(map);
  }
  PrintNameMapFree(names_map);
}
