/* The typedef hides that make would return a function, which C forbids. */
typedef int F(int);
F make(void);
