/* A file-scope initializer must be constant, so it cannot modify i. */
int i;
int g = i++;
