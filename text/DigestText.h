// Cutting the MD5 digest out of the digest page's reply.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Returns the bytes that the add-ons window shows for a reply: the content of the first element
// opened by "<textarea" (case-sensitive), after the reply's line ends have become CR LF and a
// zero byte has cut it short. Without such an element the same rule runs over the whole text,
// so the result may be empty or may be text that is no digest.
std::string digestText(std::string_view reply);

} // namespace text
