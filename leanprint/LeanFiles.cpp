/*
 * Formats condition names and writes one abbreviation per array module and string store, each
 * setting Arch and Endian on the given rules record. Sub-numbering lives in the caller's counter.
 */
#include "leanprint/LeanFiles.h"

#include <initializer_list>

#include "common/memory.h"
#include "leanprint/LeanNames.h"

char *LeanWitnessName(const char *function, const char *kind, int32_t index, int32_t count,
                      int32_t *counter, const char *branch) {
  StrBuf out = StrBufNew();
  StrBufAppendF(&out, "%s_%s_wit_%d", function, kind, index);
  // With f, return, index 2, count 3 and *counter 0 this gives "f_return_wit_2_1" and leaves 1
  // behind; a count of 1 never touches the counter.
  if (count != 1) StrBufAppendF(&out, "_%d", ++*counter);
  if (branch != nullptr) StrBufAppendF(&out, "_%s", branch);
  char *name = StrBufDetach(&out);
  StrBufFree(&out);
  return name;
}

void LeanPrintArrayAbbrevs(FILE *file, const char *rules) {
  if (file == nullptr) return;
  for (size_t i = 0; i < LeanArrayModuleCount(); i++) {
    LeanPrintf(file,
               "private noncomputable abbrev %s := ({ %s with Arch := KytContext.arch, Endian := "
               "KytContext.endian } : AggregateRules).%s\n",
               LeanArrayModuleLean(i), rules, LeanArrayModuleCoq(i));
  }
  for (const char *store : {"store_string", "store_stringLit"}) {
    LeanPrintf(file,
               "private noncomputable abbrev %s := ({ %s with Arch := KytContext.arch, Endian := "
               "KytContext.endian } : AggregateRules).%s\n\n",
               store, rules, store);
  }
}
