// expect: proved
// args: --arch 64 --endian little
/* Conditionals on the names gcc predefines for x86-64 Linux take gcc's branch:
   each function returns what the file compiled by gcc returns. _Pragma and
   __has_cpp_attribute are defined for gcc without a -dM line; names of other
   targets and of the compile options are read as the file defines them. */
#define BITS_OF_LONG (__SIZEOF_LONG__ * __CHAR_BIT__)
int f_x86_64()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __x86_64__
  return 1;
#else
  return 2;
#endif
}
int f_lp64()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __LP64__ == 1 && _LP64 == 1
  return 1;
#else
  return 2;
#endif
}
int f_sizeof_long()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __SIZEOF_LONG__ == 8
  return 1;
#else
  return 2;
#endif
}
int f_sizeof_pointer()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __SIZEOF_POINTER__ == 8
  return 1;
#else
  return 2;
#endif
}
int f_big_endian()
  /*@ Require emp
      Ensure __return == 2 */
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return 1;
#else
  return 2;
#endif
}
int f_little_endian()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return 1;
#else
  return 2;
#endif
}
int f_char_bit()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __CHAR_BIT__ == 8
  return 1;
#else
  return 2;
#endif
}
int f_int_max()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __INT_MAX__ == 2147483647
  return 1;
#else
  return 2;
#endif
}
int f_long_max()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __LONG_MAX__ == 9223372036854775807
  return 1;
#else
  return 2;
#endif
}
int f_stdc()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __STDC__ == 1
  return 1;
#else
  return 2;
#endif
}
int f_stdc_version()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __STDC_VERSION__ == 201710L
  return 1;
#else
  return 2;
#endif
}
int f_stdc_hosted()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __STDC_HOSTED__ == 1
  return 1;
#else
  return 2;
#endif
}
int f_gnuc()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __GNUC__ >= 4
  return 1;
#else
  return 2;
#endif
}
int f_linux()
  /*@ Require emp
      Ensure __return == 1 */
{
#if defined(__linux__) && defined(__linux) && __unix__
  return 1;
#else
  return 2;
#endif
}
int f_elf()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __ELF__
  return 1;
#else
  return 2;
#endif
}
int f_pragma()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef _Pragma
  return 1;
#else
  return 2;
#endif
}
int f_has_cpp_attribute()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __has_cpp_attribute
  return 1;
#else
  return 2;
#endif
}
int f_line()
  /*@ Require emp
      Ensure __return == 1 */
{
#ifdef __LINE__
  return 1;
#else
  return 2;
#endif
}
int f_file()
  /*@ Require emp
      Ensure __return == 1 */
{
#if defined __FILE__
  return 1;
#else
  return 2;
#endif
}
int f_big_endian_of_unit()
  /*@ Require emp
      Ensure __return == 2 */
{
#undef __BIG_ENDIAN__
#ifdef __BIG_ENDIAN__
  return 1;
#else
  return 2;
#endif
}
int f_optimize_of_unit()
  /*@ Require emp
      Ensure __return == 1 */
{
#define __OPTIMIZE__ 1
#if __OPTIMIZE__
  return 1;
#else
  return 2;
#endif
}
int f_wchar_min()
  /*@ Require emp
      Ensure __return == 1 */
{
#if __WCHAR_MIN__ < 0
  return 1;
#else
  return 2;
#endif
}
int f_bits_of_long()
  /*@ Require emp
      Ensure __return == 1 */
{
#if BITS_OF_LONG == 64
  return 1;
#else
  return 2;
#endif
}
