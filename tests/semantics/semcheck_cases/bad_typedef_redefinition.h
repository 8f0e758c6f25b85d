/* C11 lets a typedef be repeated only with the same type, not int and then long. */
typedef int T;
typedef long T;
