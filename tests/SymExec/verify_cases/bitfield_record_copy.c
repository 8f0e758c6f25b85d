// expect: failed
/* A copy of a whole struct moves its bit-field too: a record that holds one,
   here in an array member of a member, stops the run where it is copied. */
struct B { unsigned int f : 3; };
struct O { int x; struct B b[2]; };
void cp(struct O *d, struct O *s)
  /*@ With v w
      Require store(s, struct O, v) && store(d, struct O, w)
      Ensure store(s, struct O, v) && store(d, struct O, v) */
{
  *d = *s;
}
