// expect: failed
/* False twin of enum_switch_label: the label read as not matching. */
enum E { A, B };
enum N { M = -1, P };
int on_enum(enum E e)
  /*@ Require e == 4294967295
      Ensure __return == 0 */
{
  switch (e) {
    case A: return 2;
    case M: return 1;
    default: return 0;
  }
}
