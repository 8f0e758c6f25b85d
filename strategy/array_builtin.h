// The ten array element types of the built-in array strategies, indexed 0-9:
// Bool, Char, UChar, Short, UShort, Int, UInt, Int64, UInt64, Ptr.
#pragma once

#include <cstdint>

struct CType;

// The element index of a C type (aliases resolved; long by the data model;
// pointers 9, enums 5), else -1.
int32_t arrayBuiltinIndexOfCType(CType *ctype);
