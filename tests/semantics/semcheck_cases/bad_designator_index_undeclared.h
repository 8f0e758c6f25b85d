/* The designator's index is an identifier that nothing declares. */
int arr[4] = { [missing] = 1 };
