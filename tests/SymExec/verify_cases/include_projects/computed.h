/* Gives the value 5 that shows a computed include reached this header. */
#define COMPUTED 5
