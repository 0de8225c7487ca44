#pragma once

// Hands the memory the allocator holds free back to the system. After a full scan the allocator
// keeps the pages its worker threads used while the scan ran; without this the resident size
// stays at its highest point between scans.
namespace FreeMemoryRelease {

// Whether any memory was handed back; false where the allocator offers no way to do it.
bool release();

} // namespace FreeMemoryRelease
