/* Counts its readings in LEVEL. A #pragma once in a comment is no directive:
#pragma once
*/
#ifdef LEVEL
#undef LEVEL
#define LEVEL 2
#else
#define LEVEL 1
#endif
