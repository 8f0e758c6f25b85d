/* Places an @ in plain C code, outside any annotation. */
int x @;
