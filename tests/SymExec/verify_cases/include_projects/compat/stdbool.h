/* A project header named like the built-in one: read as any other file. */
#define COMPAT_BOOL_LEVEL 2
#define bool _Bool
#define true 1
#define false 0
