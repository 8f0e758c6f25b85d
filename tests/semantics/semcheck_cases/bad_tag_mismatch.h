/* Struct and union tags share one name space, so s cannot be both. */
struct s;
struct s { int a; };
union s { int b; };
