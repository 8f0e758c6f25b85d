#if 1
# 7 "f.c"