// Hints for large bodies: have the system map a range of fresh memory in one call before it is
// written, instead of taking one page fault per page as the bytes land, and give back the pages
// of storage whose bytes have been copied away before the storage itself is freed.
#pragma once

#include <cstddef>

namespace web {

// Asks for the whole pages inside [begin, begin + size) to be mapped for writing now. Leaves the
// bytes as they are. Does nothing for small ranges, on systems without such a call, or when the
// call fails: the pages are then mapped as they are first written, as usual.
void mapPagesForWriting(char* begin, std::size_t size);

// Gives the whole pages inside [begin, begin + size) back to the system; their bytes are lost
// (they read as zeros or as before) but the range stays usable. Returns how many bytes from
// `begin` are done with: up to the end of the last page given back, 0 when none was. A caller
// walking through a range passes the rest again from there. Does nothing on systems without such
// a call.
std::size_t releasePages(char* begin, std::size_t size);

} // namespace web
