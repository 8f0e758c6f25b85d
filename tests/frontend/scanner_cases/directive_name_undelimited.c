#if 1
#ifx
#endif
#endif
