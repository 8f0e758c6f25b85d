int x;
  /* never closed
