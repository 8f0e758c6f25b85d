// expect: failed
/* False twin of enum_switch_label: case -1 read as missing 4294967295. */
int on_unsigned(unsigned u)
  /*@ Require u == 4294967295
      Ensure __return == 0 */
{
  switch (u) {
    case -1: return 1;
    default: return 0;
  }
}
