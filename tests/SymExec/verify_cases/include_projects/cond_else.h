/* A guarded header with an #else of its own, read inside the includer's
   open #if: its groups are its own. */
#ifndef COND_ELSE_H
#define COND_ELSE_H
#if 1
#define HEADER_LEVEL 3
#else
#define HEADER_LEVEL 4
#endif
#ifdef __cplusplus
#define HEADER_LANG 5
#else
#define HEADER_LANG 6
#endif
#endif
