/* continue in a for loop and in a do-while loop. */
int skip_for(int n)
  /*@ With m
      Require n == m && 0 <= m && m < 100
      Ensure __return == m */
{
  int i;
  /*@ Inv Assert 0 <= i && i <= m && n == m */
  for (i = 0; i < n; i++) {
    if (i < 5) {
      continue;
    }
  }
  return i;
}

int skip_do(int n)
  /*@ With m
      Require n == m && 1 <= m && m < 100
      Ensure __return == m */
{
  int i = 0;
  do {
    i = i + 1;
    if (i < 5) {
      continue;
    }
  } /*@ Inv Assert 1 <= i && i <= m && n == m */ while (i < n);
  return i;
}

int skip_do_wrong(int n)
  /*@ With m
      Require n == m && 1 <= m && m < 100
      Ensure __return == m - 1 */
{
  int i = 0;
  do {
    i = i + 1;
    if (i < 5) {
      continue;
    }
  } /*@ Inv Assert 1 <= i && i <= m && n == m */ while (i < n);
  return i;
}
