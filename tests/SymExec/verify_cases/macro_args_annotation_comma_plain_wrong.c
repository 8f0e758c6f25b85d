// expect: failed
/* False twin of macro_args_annotation_comma_plain: the count of the reading
   that takes the comment's "," as a separator. */
#define CNT(...) CNT_(__VA_ARGS__, 3, 2, 1, 0)
#define CNT_(a, b, c, d, ...) d

int f(int x)
  /*@ Require emp
      Ensure __return == 2 */
{
  return CNT(x /* , */);
}
