/* Here a function, not an object, takes a name of the prelude. */
int rev(int);
