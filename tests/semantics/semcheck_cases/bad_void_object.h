/* An object cannot have type void, which can never be completed. */
void v;
