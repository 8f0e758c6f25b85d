/*
 * The guard lets a second include pass without defining word and pair again.
 */
#ifndef DEFS_H
#define DEFS_H
typedef long word;
struct pair { word a; word b; };
#endif
