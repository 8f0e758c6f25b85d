// Command-line arguments: the bytes of argv, accepted only as UTF-8.
//
// Every name the program handles is a UTF-8 string, so an argument that is
// not well-formed UTF-8 is refused before anything else runs, the way a
// failed conversion of a wide command line would be.
#pragma once

// Whether argv[0] .. argv[argc - 1] are all valid UTF-8.
bool ArgsAreUtf8(int argc, char **argv);
