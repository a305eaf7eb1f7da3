// Names of files (and lines that hold them) as every list and screen line of the batch writes them.
#pragma once

#include <string>
#include <string_view>

// `bytes` as text that is valid UTF-8 and holds no control character, and
// from which the bytes can be read back: each valid UTF-8 character is kept
// as it is, except a backslash, written `\\`, and the control characters
// (U+0000 to U+001F, U+007F and U+0080 to U+009F), whose bytes are written
// as below; every byte that does not begin a valid UTF-8 character (nor
// continues one begun before it) is written as `\x` and two upper-case hex
// digits. Two different names never give the same text.
std::string NameText(std::string_view bytes);

// NameText(bytes) added at the end of `out`.
void AppendNameText(std::string& out, std::string_view bytes);
