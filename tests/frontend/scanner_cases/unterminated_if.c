/*
 * Opens three conditional groups and closes only the innermost one.
 */
#if 1
#ifdef A
  #if 2
  #endif
int x;
