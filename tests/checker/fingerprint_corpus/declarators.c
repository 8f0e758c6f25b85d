/* Declarator shapes: each prototype's signature text spells its C type. */
struct point { int x; int y; };
union cell { int i; float f; };
enum color { RED, GREEN = 4 };
typedef unsigned int word;

int plain(void);
int no_params();
int *returns_pointer(int a);
int **pointer_to_pointer(char **argv);
const char *const_pointee(const char *s);
char *const const_pointer(char *volatile p);
/* C adjusts the outermost array of a parameter to a pointer, so c is int (*)[5] and d's bound, 7,
   leaves its type. */
void arrays(int a[3], int b[], int c[2][5], int d[1 + 2 * 3]);
void array_of_pointers(char *names[4]);
void pointer_to_array(int (*rows)[8]);
/* Inner bounds stay in the type: m points to int[14], from 2 + 3 * 4, and q to char[4][7]. */
void sized(int m[][2 + 3 * 4], int (*p)[sizeof(int)], char (*q)[1 << 2][(7)]);
int (*returns_array_pointer(int i))[4];
void function_pointer(int (*cmp)(const void *, const void *));
/* Read outward from the name: takes n, returns a pointer to a function from double to int. */
int (*returns_function_pointer(int n))(double);
void unnamed_parameters(int, char *, struct point *);
struct point by_value(struct point p, union cell c, enum color k);
word typedef_names(word w, word *pw);
extern int external(int x);
static int internal(int x);
int defined(int x, char *s) { return x + s[0]; }
