/*
 * Gives line markers with a file and flags, then bare.
 */
# 12 "file.c" 1 3
x
# 7
