#include "platform/FreeMemoryRelease.h"

// Any C library header defines __GLIBC__ on glibc; without one the check below is always false.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace FreeMemoryRelease {

bool release()
{
#if defined(__GLIBC__)
    // Every arena, not only the main one: worker threads allocate from arenas of their own.
    return malloc_trim(0) == 1;
#else
    return false;
#endif
}

} // namespace FreeMemoryRelease
