// expect: failed
// args: --arch 64 --endian little
/* Macros that expand to nothing still cost work: M12 stands for 10^12 empty
   expansions, and the #if line stops at the bound of code at once. */
#define M0
#define M1 M0 M0 M0 M0 M0 M0 M0 M0 M0 M0
#define M2 M1 M1 M1 M1 M1 M1 M1 M1 M1 M1
#define M3 M2 M2 M2 M2 M2 M2 M2 M2 M2 M2
#define M4 M3 M3 M3 M3 M3 M3 M3 M3 M3 M3
#define M5 M4 M4 M4 M4 M4 M4 M4 M4 M4 M4
#define M6 M5 M5 M5 M5 M5 M5 M5 M5 M5 M5
#define M7 M6 M6 M6 M6 M6 M6 M6 M6 M6 M6
#define M8 M7 M7 M7 M7 M7 M7 M7 M7 M7 M7
#define M9 M8 M8 M8 M8 M8 M8 M8 M8 M8 M8
#define M10 M9 M9 M9 M9 M9 M9 M9 M9 M9 M9
#define M11 M10 M10 M10 M10 M10 M10 M10 M10 M10 M10
#define M12 M11 M11 M11 M11 M11 M11 M11 M11 M11 M11
#if M12 1
#endif

int f(void)
  /*@ Require emp
      Ensure __return == 1 */
{
  return 1;
}
