/* Makes the parser meet `;` where the right operand of `+` belongs. */
int broken(int x)
{
  return x +;
}
