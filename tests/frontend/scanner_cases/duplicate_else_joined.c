#if 1
#else
# \
  el\
se
#endif
