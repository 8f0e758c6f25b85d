#include "assertions/basic_format.h"

#include <cstdio>

// Until the basic printers exist, traces that use them say so instead of
// printing nothing.
void PrintPropBasic(const Prop *, SymbolEnv *) { fputs("(basic format not available yet)\n", stdout); }

void PrintPropListBasic(PropList *, SymbolEnv *) { fputs("(basic format not available yet)\n", stdout); }
