struct P /*@ field_strategy update */ { int x; int *next; };
struct Q /*@ field_strategy update */ { unsigned short only; };
