/* Length, comparison and copy of null-terminated strings, written with while, do-while, for and
   goto. */
typedef unsigned long size_t;

size_t str_len(const char *s) {
  size_t n = 0;
  while (s[n] != '\0') n++;
  return n;
}

int str_cmp(const char *a, const char *b) {
  do {
    if (*a != *b) return *a - *b;
    if (*a == '\0') break;
    a++;
    b++;
  } while (1);
  return 0;
}

void str_copy(char *dst, const char *src) {
  int i;
  for (i = 0; src[i] != '\0'; i++) {
    dst[i] = src[i];
  }
  /* The loop stops before copying the terminator, so dst needs room for the length plus one. */
  dst[i] = '\0';
  goto done;
done:
  return;
}
