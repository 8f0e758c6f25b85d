#if 1
#include
