/* Counts its readings in LEVEL; the #pragma once of an active group holds. */
#if 1
#pragma once
#endif
#ifdef LEVEL
#undef LEVEL
#define LEVEL 2
#else
#define LEVEL 1
#endif
