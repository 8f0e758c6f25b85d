/*
 * Leaves an #if open when the text stops after #define.
 */
#if 1
#define A 1
