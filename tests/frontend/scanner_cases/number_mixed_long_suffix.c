/* Spells the long long suffix as lL, which C forbids. */
x = 1lL;
