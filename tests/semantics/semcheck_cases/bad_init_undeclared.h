/* A file-scope initializer uses an identifier that nothing declares. */
int g = undeclared;
