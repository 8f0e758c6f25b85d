/* A struct without members, so a heap model built from it has no fields. */
struct E { };
