/* A struct whose only field is another struct by value. */
struct A { int a; };
struct B { struct A a; };
