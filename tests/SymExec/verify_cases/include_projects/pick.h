/* Sits beside angle_unit.h as the wrong choice for <pick.h>: PICK would be 1, not 2. */
#define PICK 1
