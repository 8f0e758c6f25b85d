/*
 * Runs through the directives with trailing text, comments, splices and empty # lines.
 */
#include <a.h> x
#include
  "b.h"
#  define N 10 // note
#undef N
#if N /* spans
lines */ + 1
#elif defined(M)
#else
#endif
#line 7 "f.c"
#error oops
#pragma once
#define CAT(a, b) a ## b \
  @ $ ;
#
#   	
int N;
#define S "str" 'c' 1.5 0x1F
