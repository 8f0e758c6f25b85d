/* Its own folder holds a pick.h too; the <...> form searches -I only. */
#include <pick.h>
