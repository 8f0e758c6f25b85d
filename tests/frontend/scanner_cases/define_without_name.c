/* Defines a macro whose name position starts with a digit. */
#define 1X 2
