#if 1
#if 2
#else
# elif 3
