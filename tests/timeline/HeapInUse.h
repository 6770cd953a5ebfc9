// Bytes held through C++ allocation (operator new, all but the over-aligned
// forms) by this test program at the moment: the program replaces the global
// operator new for this (HeapInUse.cpp). Portable, unlike the C library's
// own figures; the GL driver's C allocations are not in it.
#pragma once

#include <cstdint>

namespace timelinetest {
// -1 where the count is not kept (sanitizer builds bring their own
// operator new; on Windows the C++ runtime DLL allocates with its own).
std::int64_t heapBytesInUse();
}  // namespace timelinetest
