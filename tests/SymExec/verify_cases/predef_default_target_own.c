// expect: proved
/* Under the default target the compiler's macros are unknown, yet __LINE__,
   __FILE__ and the names the unit defines or undefines itself are tested
   as the compiler tests them. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_line_defined()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __LINE__
  return 1;
#else
  return 2;
#endif
}
int f_file_defined()
  /*@ Require emp
      Ensure __return == 2 */
{
#ifndef __FILE__
  return 1;
#else
  return 2;
#endif
}
int f_undefined_by_unit()
  /*@ Require emp
      Ensure __return == 2 */
{
#undef __x86_64__
#ifdef __x86_64__
  return 1;
#else
  return 2;
#endif
}
int f_defined_by_unit()
  /*@ Require emp
      Ensure __return == 1 */
{
#define __GNUC__ 3
#if __GNUC__ == 3
  return 1;
#else
  return 2;
#endif
}
int f_guard_of_unit()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifndef OWN_GUARD_H
#define OWN_GUARD_H
#endif
#ifdef OWN_GUARD_H
  return 1;
#else
  return 2;
#endif
}
