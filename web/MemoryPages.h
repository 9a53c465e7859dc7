// A hint for large bodies: have the system map a range of fresh memory in one call before it is
// written, instead of taking one page fault per page as the bytes land.
#pragma once

#include <cstddef>

namespace web {

// Asks for the whole pages inside [begin, begin + size) to be mapped for writing now. Leaves the
// bytes as they are. Does nothing for small ranges, on systems without such a call, or when the
// call fails: the pages are then mapped as they are first written, as usual.
void mapPagesForWriting(char* begin, std::size_t size);

} // namespace web
