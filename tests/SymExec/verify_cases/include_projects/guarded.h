/* A real guard: read once while GUARDED_H stays defined. */
#ifndef GUARDED_H
#define GUARDED_H
#ifdef LEVEL
#undef LEVEL
#define LEVEL 2
#else
#define LEVEL 1
#endif
#endif
