/* A struct without fields and one nothing uses. */

struct lone { };

struct solo { int a; };
