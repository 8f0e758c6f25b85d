/* An asm statement with a clobber list stands outside any function. */
__asm__ volatile ("nop" ::: "memory");
