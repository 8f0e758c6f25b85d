#if 1
int x; // no newline at the end