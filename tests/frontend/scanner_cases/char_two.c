/* Assigns a character constant with two characters between its quotes. */
c = 'ab';
