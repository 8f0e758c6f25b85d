/* The pick.h that -Iinclude_projects/inc supplies to <pick.h>; 2 tells it from the other's 1. */
#define PICK 2
