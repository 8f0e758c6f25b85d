/* Puts a single quote at the end of and inside names. */
x' it's
