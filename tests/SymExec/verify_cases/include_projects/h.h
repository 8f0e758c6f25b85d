/* Marks the quote form's search beside the including header: HPICK is 1 here, 3 in sub. */
#define HPICK 1
