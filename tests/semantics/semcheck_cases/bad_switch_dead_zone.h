/* The increment precedes the first case label, so no jump of the switch reaches it. */
void f(int x) {
  switch (x) {
    x++;
    case 1:
      break;
  }
}
