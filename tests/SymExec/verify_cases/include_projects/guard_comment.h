/* Its guard closes at the first #endif; the directives inside comments are
   none, so the counting code after it is read at every include. */
#ifndef CG_H
#define CG_H
/*
#if 0
*/
#endif
#ifdef LEVEL
#undef LEVEL
#define LEVEL 2
#else
#define LEVEL 1
#endif
/*
#endif */
