/* A struct and a global whose sizes depend on the data model, because long and pointers differ
   between targets. */
struct s { char c; long l; void *p; };
long big;
