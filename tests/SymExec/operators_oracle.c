/* The C compiler's own answer to tool_operators --eval lines: each case runs
 * in a forked child built with -fsanitize=undefined
 * -fsanitize-undefined-trap-on-error, so a trap means C leaves it undefined.
 *
 *   operators_oracle            answers lines of standard input ("= V", "ub")
 *   operators_oracle --gen SEED prints the differential cases
 *   operators_oracle --check TOOL SEED [--shard I/N]
 *                               runs TOOL --arch 64 --eval --c-answers on the
 *                               cases (with --shard, on every Nth case from
 *                               case I on, so that N parts run side by side)
 *                               and compares; exit 1 on a disagreement or
 *                               when the tool reports that the entailment
 *                               service refutes one of C's answers.
 *
 * char and short operations have no type of their own in C: the operands are
 * promoted to int and the result converted back (modulo 2^n here). */
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* Every integer operand travels as a 128-bit value and is narrowed to its own type by a cast.
   printf has no conversion for these types, hence the digit routines below. */
typedef __int128 i128;
typedef unsigned __int128 u128;

/* Digits come out lowest first and are then copied in reverse. The do loop runs at least once, so
   0 prints as "0". The caller passes the magnitude and the sign apart; out needs up to 41 bytes,
   for a sign, 39 digits and the terminator. */
static void put_u128(char *out, u128 v, int neg) {
  char buf[64];
  int n = 0;
  do {
    buf[n++] = (char)('0' + (int)(v % 10));
    v /= 10;
  } while (v != 0);
  if (neg) *out++ = '-';
  while (n > 0) *out++ = buf[--n];
  *out = 0;
}
/* The negation is done in u128 because -v would overflow for the smallest i128. There 0 - (u128)v
   gives 2^127, the right magnitude. */
static void put_signed(char *out, i128 v) { put_u128(out, v < 0 ? (u128)0 - (u128)v : (u128)v, v < 0); }

/* A negative number is returned modulo 2^128: "-1" becomes 2^128 - 1, which a cast to signed char
   turns into -1 and a cast to unsigned char into 255. Reading stops at the first character that is
   not a digit. */
static u128 parse(const char *s) {
  int neg = *s == '-';
  u128 m = 0;
  for (s += neg; *s >= '0' && *s <= '9'; s++) m = m * 10 + (u128)(*s - '0');
  return neg ? (u128)0 - m : m;
}

/* The three special spellings are the ones generate writes; other texts go through strtod. */
static double parse_fp(const char *s) {
  if (strcmp(s, "nan") == 0) return __builtin_nan("");
  if (strcmp(s, "inf") == 0) return __builtin_inf();
  if (strcmp(s, "-inf") == 0) return -__builtin_inf();
  return strtod(s, NULL);
}

/* Binary and unary integer operators of type T, the result written to out. */
#define INT_OPS(T, SIGNED)                                                      \
  do {                                                                          \
    T a = (T)parse(A), r = 0;                                                   \
    if (un) {                                                                   \
      if (strcmp(op, "-") == 0) r = -a;                                         \
      else if (strcmp(op, "~") == 0) r = ~a;                                    \
      else if (strcmp(op, "+") == 0) r = +a;                                    \
      else r = !a;                                                              \
    } else if (strcmp(op, "<<") == 0 || strcmp(op, ">>") == 0) {               \
      int s = (int)(i128)parse(B);                                              \
      r = op[0] == '<' ? (T)(a << s) : (T)(a >> s);                             \
    } else {                                                                    \
      T b = (T)parse(B);                                                        \
      switch (op[0]) {                                                          \
        case '+': r = a + b; break;                                             \
        case '-': r = a - b; break;                                             \
        case '*': r = a * b; break;                                             \
        case '/': r = a / b; break;                                             \
        case '%': r = a % b; break;                                             \
        case '&': r = a & b; break;                                             \
        case '|': r = a | b; break;                                             \
        case '^': r = a ^ b; break;                                             \
        case '<': r = op[1] == '=' ? a <= b : a < b; break;                     \
        case '>': r = op[1] == '=' ? a >= b : a > b; break;                     \
        case '=': r = a == b; break;                                            \
        case '!': r = a != b; break;                                            \
      }                                                                         \
    }                                                                           \
    if (SIGNED) put_signed(out, (i128)r); else put_u128(out, (u128)r, 0);       \
  } while (0)

/* Relies on the spelling of the type names: the unsigned ones start with 'u', and bool is the one
   exception. */
static int is_signed_name(const char *t) { return t[0] != 'u' && strcmp(t, "bool") != 0; }

/* Converts v (already a value of from) to the type named to. */
static void cast_to(char *out, const char *to, u128 v) {
/* A matching CAST writes the answer and returns from cast_to, so the list below acts as a chain of
   cases. The narrowing (T)v keeps the low bits: 300 as uchar gives 44. */
#define CAST(N, T, S) if (strcmp(to, N) == 0) { T r = (T)v; if (S) put_signed(out, (i128)r); else put_u128(out, (u128)r, 0); return; }
  /* Conversion to _Bool asks whether the value is nonzero and does not keep the low bit: 2 gives
     1, where modulo 2 would give 0. */
  if (strcmp(to, "bool") == 0) { _Bool r = (_Bool)v; put_u128(out, (u128)r, 0); return; }
  CAST("char", signed char, 1) CAST("uchar", unsigned char, 0) CAST("short", short, 1)
  CAST("ushort", unsigned short, 0) CAST("int", int, 1) CAST("uint", unsigned, 0)
  CAST("long", long, 1) CAST("ulong", unsigned long, 0) CAST("llong", long long, 1)
  CAST("ullong", unsigned long long, 0) CAST("int128", i128, 1) CAST("uint128", u128, 0)
#undef CAST
}

/* Runs in the child made by answer, because an undefined operation traps here and ends the process
   before out is sent. A kind or type that cannot be read ends it with status 3, which answer
   treats as an error and not as "ub". */
static void compute(char *line, char *out) {
  /* B starts as "0" so that it is a readable text on unary lines, which carry no second operand. */
  char kind[8], op[16], T[16], A[64], B[64] = "0";
  int un = 0;
  if (sscanf(line, "%7s", kind) != 1) exit(3);
  if (strcmp(kind, "cast") == 0) {
    /* On a cast line op receives the name of the source type. It is not used further, since the
       value's text already carries its sign and size. */
    sscanf(line, "%*s %15s %15s %63s", op, T, A);
    cast_to(out, T, parse(A));
    return;
  }
  if (strcmp(kind, "un") == 0) {
    un = 1;
    sscanf(line, "%*s %7s %15s %63s", op, T, A);
  } else {
    sscanf(line, "%*s %7s %15s %63s %63s", op, T, A, B);
  }
  if (strcmp(T, "float") == 0 || strcmp(T, "double") == 0) {
    double a = parse_fp(A), b = parse_fp(B);
    /* For float both operands are rounded to float before the comparison, so the answer is that of
       the narrower type and not of the double that was parsed. */
    float fa = (float)a, fb = (float)b;
    int f = T[0] == 'f', r;
    if (strcmp(op, "<") == 0) r = f ? fa < fb : a < b;
    else if (strcmp(op, ">") == 0) r = f ? fa > fb : a > b;
    else if (strcmp(op, "<=") == 0) r = f ? fa <= fb : a <= b;
    else if (strcmp(op, ">=") == 0) r = f ? fa >= fb : a >= b;
    else if (strcmp(op, "==") == 0) r = f ? fa == fb : a == b;
    else r = f ? fa != fb : a != b;
    sprintf(out, "%d", r);
    return;
  }
  /* The type is spelled signed char because the signedness of plain char depends on the platform.
     Narrow operands are computed in int and cut back when stored: uchar 255 + 1 is 256 and gives
     0. A result that leaves int still traps, as ushort 65535 * 65535 does. */
  if (strcmp(T, "char") == 0) INT_OPS(signed char, 1);
  else if (strcmp(T, "uchar") == 0) INT_OPS(unsigned char, 0);
  else if (strcmp(T, "short") == 0) INT_OPS(short, 1);
  else if (strcmp(T, "ushort") == 0) INT_OPS(unsigned short, 0);
  else if (strcmp(T, "int") == 0) INT_OPS(int, 1);
  else if (strcmp(T, "uint") == 0) INT_OPS(unsigned, 0);
  else if (strcmp(T, "long") == 0) INT_OPS(long, 1);
  else if (strcmp(T, "ulong") == 0) INT_OPS(unsigned long, 0);
  else if (strcmp(T, "llong") == 0) INT_OPS(long long, 1);
  else if (strcmp(T, "ullong") == 0) INT_OPS(unsigned long long, 0);
  else if (strcmp(T, "int128") == 0) INT_OPS(i128, 1);
  else if (strcmp(T, "uint128") == 0) INT_OPS(u128, 0);
  else exit(3);
  (void)is_signed_name;
}

/* "= V" or "ub" for one line, computed in a child. */
static void answer(char *line, char *result) {
  /* The pipe carries the text of the answer, and the child's exit status tells a value, a trap and
     a bad line apart. */
  int fds[2];
  if (pipe(fds) != 0) exit(3);
  /* Empties the buffer before it is duplicated by fork. An exit(3) in compute flushes the child's
     stdio, which would print pending answers a second time. */
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    char out[128];
    close(fds[0]);
    compute(line, out);
    if (write(fds[1], out, strlen(out)) < 0) _exit(3);
    /* _exit leaves without flushing stdio buffers copied from the parent or running its exit
       handlers. */
    _exit(0);
  }
  /* The parent has to drop its own write end before reading. Otherwise a child that traps without
     writing would leave read waiting for an end of file that cannot come. */
  close(fds[1]);
  char buf[128];
  /* A single read is enough, as the child sends its short text with one write. One byte of buf is
     kept for the terminator. */
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  /* Death by a signal is the mark of undefined behaviour. It is tested first because WEXITSTATUS
     has a meaning only after a normal exit. */
  if (WIFSIGNALED(status)) {
    strcpy(result, "ub");
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && n > 0) {
    buf[n] = 0;
    sprintf(result, "= %s", buf);
  } else {
    /* A malformed line stops the whole run; skipping it would shift all later answers against
       their cases. */
    fprintf(stderr, "operators_oracle: cannot answer: %s\n", line);
    exit(3);
  }
}

/* ---- The differential cases -------------------------------------------- */

struct Ty { const char *name; int bits; int is_signed; };
/* The widths are those of a 64-bit long, which agrees with the --arch 64 that check passes to the
   tool. The oracle has to be built for such a platform as well, since compute uses the compiler's
   own long. */
static const struct Ty kTypes[] = {
    {"char", 8, 1}, {"uchar", 8, 0}, {"short", 16, 1}, {"ushort", 16, 0}, {"int", 32, 1}, {"uint", 32, 0}, {"long", 64, 1}, {"ulong", 64, 0}, {"llong", 64, 1},
    {"ullong", 64, 0}, {"int128", 128, 1}, {"uint128", 128, 0},
};
/* Adds bool, which takes part in casts but not in the arithmetic and comparison cases. */
static const struct Ty kCastTypes[] = {
    {"bool", 1, 0}, {"char", 8, 1}, {"uchar", 8, 0}, {"short", 16, 1}, {"ushort", 16, 0}, {"int", 32, 1},
    {"uint", 32, 0}, {"long", 64, 1}, {"ulong", 64, 0}, {"llong", 64, 1}, {"ullong", 64, 0},
    {"int128", 128, 1}, {"uint128", 128, 0},
};

/* Shared by all draws and set once by generate, so a seed fixes the whole list of cases. */
static uint64_t rng_state;
static uint64_t next_rand(void) {
  /* The product wraps modulo 2^64, which is the intended modulus of this linear congruential
     generator. Its lowest bits repeat after short periods, so the 11 lowest are dropped and the
     result is below 2^53. */
  rng_state = rng_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return rng_state >> 11;
}

/* Boundary values of a type as decimal texts: 0, 1, -1, MIN, MIN+1, MAX-1, MAX. */
static int bounds(const struct Ty *t, char out[][64]) {
  int n = 0;
  /* Full width has its own branch because 1 << 128 is undefined. The others are computed: char
     gives 2^7 - 1 = 127, uchar 2^8 - 1 = 255. */
  u128 max = t->bits == 1 ? 1 : t->is_signed ? (((u128)1 << (t->bits - 1)) - 1) : (t->bits == 128 ? ~(u128)0 : (((u128)1 << t->bits) - 1));
  put_u128(out[n++], 0, 0);
  put_u128(out[n++], 1, 0);
  put_u128(out[n++], max, 0);
  put_u128(out[n++], max - 1, 0);
  /* Negative bounds are passed as magnitudes with a sign. For char, max is 127, so the three lines
     write -1, -128 and -127. A signed type thus fills 7 rows and an unsigned one 4, which the 8
     rows in generate can hold. */
  if (t->is_signed) {
    put_u128(out[n++], 1, 1);
    put_u128(out[n++], max + 1, 1);
    put_u128(out[n++], max, 1);
  }
  return n;
}

/* Keeps the low bits of two draws and reads them as two's complement when the type is signed. For
   char, 200 is at least half = 128, so it is written as -(256 - 200) = -56. */
static void random_value(const struct Ty *t, char *out) {
  u128 v = ((u128)next_rand() << 64) | next_rand();
  /* The mask is skipped at 128 bits, where the shift would be undefined and there is nothing to
     cut off. */
  if (t->bits < 128) v &= (((u128)1 << t->bits) - 1);
  if (t->is_signed) {
    u128 half = (u128)1 << (t->bits - 1);
    if (v >= half) { put_u128(out, (half << 1) - v, 1); return; }
  }
  put_u128(out, v, 0);
}

/* Writes one case per line in the format compute reads. The order depends on nothing but the seed,
   so separate runs of check can split the same list between them. */
static void generate(FILE *f, unsigned seed) {
  static const char *ops[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
  static const char *cmps[] = {"<", ">", "<=", ">=", "==", "!="};
  static const char *uns[] = {"-", "~", "+", "!"};
  char v[8][64], w[8][64];
  rng_state = seed;
  for (size_t k = 0; k < sizeof kTypes / sizeof kTypes[0]; k++) {
    const struct Ty *t = &kTypes[k];
    int n = bounds(t, v);
    for (int i = 0; i < n; i++) {
      /* Every pair of bounds is tried in both orders. For a signed type that is 7 * 7 = 49 pairs
         with 8 operations and 6 comparisons each. */
      for (int j = 0; j < n; j++) {
        for (size_t o = 0; o < 8; o++) fprintf(f, "bin %s %s %s %s\n", ops[o], t->name, v[i], v[j]);
        for (size_t o = 0; o < 6; o++) fprintf(f, "cmp %s %s %s %s\n", cmps[o], t->name, v[i], v[j]);
      }
      for (size_t o = 0; o < 4; o++) fprintf(f, "un %s %s %s\n", uns[o], t->name, v[i]);
      /* 0 and bits - 1 are the smallest and largest counts allowed at this width, -1 and bits the
         first ones outside. For char a count of 8 is still defined in C, because the shift happens
         in a 32-bit int. */
      const int counts[] = {-1, 0, t->bits - 1, t->bits};
      for (int c = 0; c < 4; c++) {
        fprintf(f, "bin << %s %s %d\n", t->name, v[i], counts[c]);
        fprintf(f, "bin >> %s %s %d\n", t->name, v[i], counts[c]);
      }
    }
    /* Random operands add inner values to the bounds. The shift count is reduced modulo the width,
       so it stays within 0 to bits - 1. */
    for (int r = 0; r < 40; r++) {
      char a[64], b[64];
      random_value(t, a);
      random_value(t, b);
      fprintf(f, "bin %s %s %s %s\n", ops[next_rand() % 8], t->name, a, b);
      fprintf(f, "bin << %s %s %d\n", t->name, a, (int)(next_rand() % (unsigned)t->bits));
    }
  }
  /* Each source type is cast to each type, itself included. The values are bounds of the source,
     so they are valid before the conversion. */
  for (size_t i = 0; i < sizeof kCastTypes / sizeof kCastTypes[0]; i++) {
    int n = bounds(&kCastTypes[i], w);
    for (size_t j = 0; j < sizeof kCastTypes / sizeof kCastTypes[0]; j++) {
      for (int k = 0; k < n; k++) fprintf(f, "cast %s %s %s\n", kCastTypes[i].name, kCastTypes[j].name, w[k]);
    }
  }
  /* The list holds both zeros, which compare equal, and nan, for which every comparison but != is
     false. */
  static const char *fps[] = {"0.0", "-0.0", "1.5", "-1.5", "inf", "-inf", "nan"};
  for (int t = 0; t < 2; t++) {
    for (int i = 0; i < 7; i++) {
      for (int j = 0; j < 7; j++) {
        for (int o = 0; o < 6; o++) fprintf(f, "cmp %s %s %s %s\n", cmps[o], t ? "double" : "float", fps[i], fps[j]);
      }
    }
  }
}

/* A signed >> of a negative value: C defines it (implementation-defined), the
 * verifier refuses it. */
static int negative_signed_shift(const char *line) {
  char op[8], T[16], A[64];
  /* Lines of another kind fail at the literal "bin" and give 0. The sign is taken from the text,
     so "bin >> int -1 31" qualifies and "bin >> int 1 31" does not. */
  if (sscanf(line, "bin %7s %15s %63s", op, T, A) != 3) return 0;
  return strcmp(op, ">>") == 0 && is_signed_name(T) && A[0] == '-';
}

/* Searches kTypes alone, so bool, float and double give NULL. */
static const struct Ty *type_named(const char *name) {
  for (size_t k = 0; k < sizeof kTypes / sizeof kTypes[0]; k++) {
    if (strcmp(kTypes[k].name, name) == 0) return &kTypes[k];
  }
  return NULL;
}

/* An operation on char or short that breaks the rules C sets for a signed or
 * shifted type of that width, though C itself computes it in int and defines
 * it: a signed result out of range (also MIN % -1), or a shift count of at
 * least the width. The verifier applies the rules at the operand's width, so
 * it answers ub there. */
static int stricter_at_narrow_width(const char *line) {
  char kind[8], op[8], T[16], A[64], B[64] = "0";
  int n = sscanf(line, "%7s %7s %15s %63s %63s", kind, op, T, A, B);
  if (n < 4 || strcmp(kind, "cmp") == 0 || strcmp(kind, "cast") == 0) return 0;
  const struct Ty *t = type_named(T);
  /* From int upwards C computes at the type's own width, so there is no difference to excuse. */
  if (t == NULL || t->bits > 16) return 0;
  /* The operands have at most 16 bits, so i128 holds the exact result and the range test at the
     end sees it before any wrapping. */
  i128 a = (i128)parse(A), b = (i128)parse(B), r = 0;
  i128 min = t->is_signed ? -((i128)1 << (t->bits - 1)) : 0;
  i128 max = t->is_signed ? ((i128)1 << (t->bits - 1)) - 1 : ((i128)1 << t->bits) - 1;
  if (strcmp(kind, "un") == 0) {
    /* Only negation can leave the range, as -(-128) = 128 does for char; ~, + and ! cannot. */
    if (strcmp(op, "-") != 0) return 0;
    r = -a;
  } else if (strcmp(op, "<<") == 0 || strcmp(op, ">>") == 0) {
    /* Counts from the width up to 31 are defined in C alone: uchar 1 << 8 is 256 in int and 0 once
       stored. Unsigned types are excused here too. */
    if (b >= t->bits && b < 32) return 1;
    /* Counts outside 0 to 31 and left shifts of a negative value are undefined in C as well, so
       they need no excuse. Right shifts of negative values belong to negative_signed_shift. */
    if (op[0] == '>' || b < 0 || b >= 32 || a < 0) return 0;
    /* For char 64 << 1 is 128, above the maximum of 127, so the case is excused. */
    r = a << b;
  } else {
    /* Must come before the switch, which would otherwise divide by zero in this process. Both
       sides call the case undefined anyway. */
    if ((op[0] == '/' || op[0] == '%') && b == 0) return 0;
    switch (op[0]) {
      case '+': r = a + b; break;
      case '-': r = a - b; break;
      case '*': r = a * b; break;
      case '/': r = a / b; break;
      /* The remainder of MIN and -1 is 0, yet the rule forbids it because the quotient does not
         fit. Using max + 1 as the result makes the range test below report it. */
      case '%': r = (a == min && b == -1 && t->is_signed) ? max + 1 : a % b; break;
      default: return 0;
    }
  }
  /* Unsigned results wrap by definition, so leaving the range excuses nothing for them. */
  return t->is_signed && (r < min || r > max);
}

/* A floating comparison with a NaN operand: the entailment service reads no
 * NaN constant, so the tool decides neither case and answers none. */
static int nan_comparison(const char *line) {
  char op[8], T[16], A[64], B[64];
  if (sscanf(line, "cmp %7s %15s %63s %63s", op, T, A, B) != 4) return 0;
  if (strcmp(T, "float") != 0 && strcmp(T, "double") != 0) return 0;
  /* Compares the texts, so NaN is recognised only in the spelling "nan" that generate writes. */
  return strcmp(A, "nan") == 0 || strcmp(B, "nan") == 0;
}

/* Writes this part's cases to a file, collects C's answers, runs the tool on the same file and
   compares line by line. Returns 0 on full agreement, 1 on a disagreement, a refuted answer or a
   failed tool, and 3 when a temporary file cannot be made. */
static int check(const char *tool, unsigned seed, unsigned part, unsigned parts) {
  char cases[] = "/tmp/operators_cases_XXXXXX";
  /* mkstemp fills in the X's and creates the file. The other two names are this name with a
     suffix, so parallel runs do not share files. */
  int fd = mkstemp(cases);
  if (fd < 0) return 3;
  FILE *f = fdopen(fd, "w");
  FILE *all = tmpfile();
  if (all == NULL) return 3;
  /* The full list is generated in each part and then thinned out, so that all parts agree on the
     numbering of the cases. */
  generate(all, seed);
  rewind(all);
  char line[256];
  for (unsigned i = 0; fgets(line, sizeof line, all) != NULL; i++) {
    if (i % parts == part) fputs(line, f);
  }
  fclose(all);
  /* Closing flushes the cases to disk, which has to happen before they are read back and given to
     the tool. */
  fclose(f);
  char outs[sizeof cases + 8], wants[sizeof cases + 8];
  snprintf(outs, sizeof outs, "%s.out", cases);
  snprintf(wants, sizeof wants, "%s.c", cases);
  /* C's answers first: the tool checks them against the entailment service. */
  FILE *in = fopen(cases, "r"), *c_out = fopen(wants, "w");
  char have[256], want[256];
  while (fgets(line, sizeof line, in) != NULL) {
    line[strcspn(line, "\n")] = 0;
    answer(line, want);
    fprintf(c_out, "%s\n", want);
  }
  fclose(in);
  /* The answers must be complete on disk before the tool starts, because it reads them through
     --c-answers. */
  fclose(c_out);
  char cmd[4096];
  snprintf(cmd, sizeof cmd, "'%s' --arch 64 --eval --c-answers '%s' < '%s' > '%s'", tool, wants, cases, outs);
  int rc = system(cmd);
  /* Status 1 means that a C answer was refuted. The tool's output is still compared in that case,
     and the refutation makes the final result a failure; any other nonzero status ends the check
     here. */
  int refuted = WIFEXITED(rc) && WEXITSTATUS(rc) == 1;
  if (rc != 0 && !refuted) {
    fprintf(stderr, "operators_oracle: the tool failed (%d)\n", rc);
    unlink(cases);
    unlink(outs);
    unlink(wants);
    return 1;
  }
  in = fopen(cases, "r");
  FILE *got = fopen(outs, "r"), *c_in = fopen(wants, "r");
  int bad = 0, count = 0;
  /* The three files are read in step, so line k of each belongs to the same case. When one runs
     out, the loop stops instead of comparing answers of different cases. */
  while (fgets(line, sizeof line, in) != NULL) {
    line[strcspn(line, "\n")] = 0;
    if (fgets(have, sizeof have, got) == NULL) { fprintf(stderr, "missing answer for: %s\n", line); bad++; break; }
    if (fgets(want, sizeof want, c_in) == NULL) { fprintf(stderr, "missing C answer for: %s\n", line); bad++; break; }
    have[strcspn(have, "\n")] = 0;
    want[strcspn(want, "\n")] = 0;
    count++;
    if (strcmp(have, want) == 0) continue;
    /* The excuse works in one direction: the tool may say ub where C has a value. A value from the
       tool where C says ub counts as a disagreement. */
    if (strcmp(have, "ub") == 0 && strcmp(want, "ub") != 0 &&
        (negative_signed_shift(line) || stricter_at_narrow_width(line))) {
      continue;
    }
    if (strcmp(have, "none") == 0 && nan_comparison(line)) continue;
    fprintf(stderr, "%s: tool %s, C %s\n", line, have, want);
    bad++;
  }
  fclose(in);
  fclose(got);
  fclose(c_in);
  unlink(cases);
  unlink(outs);
  unlink(wants);
  printf("%d cases, %d disagreements%s\n", count, bad,
         refuted ? ", and the entailment service refutes C's answers (above)" : "");
  return bad == 0 && !refuted ? 0 : 1;
}

int main(int argc, char **argv) {
  if (argc == 3 && strcmp(argv[1], "--gen") == 0) {
    generate(stdout, (unsigned)atoi(argv[2]));
    return 0;
  }
  if (argc >= 4 && strcmp(argv[1], "--check") == 0) {
    unsigned part = 0, parts = 1;
    char end;
    /* The final %c catches trailing text: "1/4" converts two fields and passes, "1/4x" converts
       three and is refused. Requiring part < parts also rules out "0/0", which would make check
       divide by zero. */
    if (argc != 4 && (argc != 6 || strcmp(argv[4], "--shard") != 0 ||
                      sscanf(argv[5], "%u/%u%c", &part, &parts, &end) != 2 || part >= parts)) {
      fprintf(stderr, "usage: operators_oracle --check TOOL SEED [--shard I/N]\n");
      return 2;
    }
    return check(argv[2], (unsigned)atoi(argv[3]), part, parts);
  }
  char line[256], result[160];
  while (fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\n")] = 0;
    /* Skipped lines print nothing, so the answers correspond to the remaining lines in order. */
    if (line[0] == 0 || line[0] == '#') continue;
    answer(line, result);
    printf("%s\n", result);
  }
  return 0;
}
