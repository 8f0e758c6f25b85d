/* Enum fields, single and in an array; AHEAD follows -1 and is 0. */
enum color { RED, GREEN };
enum step { BACK = -1, AHEAD };
struct E { enum color c; enum step s; enum color cs[2]; };
