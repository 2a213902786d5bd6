#pragma once
// ldns for C++: its C header defines bool, true and false as macros.
#include <ldns/ldns.h>
#undef bool
#undef true
#undef false
