/* After #line the quote form still searches the folder of this file. */
#line 1 "include_projects/sub/b.c"
#include "h.h"
