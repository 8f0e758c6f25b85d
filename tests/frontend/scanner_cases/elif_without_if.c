#if 1
#endif
  # elif 2
