/* Of the two objects, nil has a name that annotations use too. */
int ok;
int nil;
