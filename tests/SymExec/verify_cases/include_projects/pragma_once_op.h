/* Counts its readings in COUNT, 1 then 2, so a second include shows whether the _Pragma operator
   made it include-once. */
_Pragma("once")
#ifndef COUNT
#define COUNT 1
#else
#undef COUNT
#define COUNT 2
#endif
