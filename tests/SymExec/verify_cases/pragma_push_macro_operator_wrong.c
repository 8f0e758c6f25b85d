// expect: failed
// args: --arch 64 --endian little
/* False twin of pragma_push_macro_operator: the contract claims what a
   reading that drops the pragmas gives. The _Pragma form of push_macro/pop_macro, also from a macro body, and a
   macro that names an included file: gcc reads h.h. */
#define SAVE(n) _Pragma("push_macro(\"HDR\")")
#define HDR "include_projects/h.h"
SAVE(0)
#undef HDR
#define HDR "include_projects/empty.h"
_Pragma("pop_macro(\"HDR\")")
#include HDR
#define X 1
_Pragma("push_macro(\"X\")")
#undef X
#define X 2
_Pragma("pop_macro(\"X\")")
#ifdef HPICK
#define PICKED 10
#else
#define PICKED 20
#endif
int f()
  /*@ Require emp
      Ensure __return == 22 */
{
  return X + PICKED;
}
