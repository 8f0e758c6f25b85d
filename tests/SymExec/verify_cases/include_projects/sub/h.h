/* Lies in the folder that the #line and marker names point to; HPICK 3 would reveal a search
   there. */
#define HPICK 3
