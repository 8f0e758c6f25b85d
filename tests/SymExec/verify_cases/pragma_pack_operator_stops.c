// expect: failed
// args: --arch 64 --endian little
/* pack(push, 2) through _Pragma from a macro stops as #pragma pack does. */
#define PACKED _Pragma("pack(push, 2)")
PACKED
struct S { char c; int i; };
_Pragma("pack(pop)")
int f()
  /*@ Require emp
      Ensure __return == 8 */
{
  return sizeof(struct S);
}
