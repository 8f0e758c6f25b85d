// expect: failed
// args: --arch 64 --endian little
/* gcc packs S to 5 bytes; the front end does not model pack and stops. */
#pragma pack(1)
struct S { char c; int i; };
int f()
  /*@ Require emp
      Ensure __return == 8 */
{
  return sizeof(struct S);
}
