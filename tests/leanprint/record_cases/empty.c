/* A struct without fields, which GNU C accepts as an extension. */
struct E { };
