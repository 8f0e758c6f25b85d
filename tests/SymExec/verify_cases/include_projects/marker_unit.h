/* After a line marker the quote form still searches the folder of this file. */
# 1 "include_projects/sub/c.c"
#include "h.h"
