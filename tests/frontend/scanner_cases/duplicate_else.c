#ifdef A
#else
#endif
#ifndef B
#else
#  else
