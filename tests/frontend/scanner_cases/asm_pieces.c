/* Splits one asm template across literals and an annotation, beside ordinary strings. */
asm("mov " "%0"
  "\n" /*@ P */ "b" : "=r"(x));
char *s = "not asm";
#define T asm("in directive")
