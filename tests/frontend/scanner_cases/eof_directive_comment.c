#define A /* never
closed
