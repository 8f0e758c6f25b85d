/* Passes n through several loop forms into a switch. */
int g(int n) {
  int s = 0;
  for (;;) {
    if (s > n) break;
    else s++;
  }
  for (int i = 0, j = n; i < j; i++) {
    s += i;
    continue;
  }
  for (s = 0; s < 3; ++s) ;
  while (n > 0) n--;
  do {
    n = n + 1;
  } while (n < 10);
  /* The do loop leaves n at 10, so default is taken. */
  switch (n) {
    case 1:
      s = 1;
      break;
    default:
      goto out;
  }
out:
  return s;
}
