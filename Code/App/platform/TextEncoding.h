#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace velmora::platform {

// Names on Linux are bytes and need not be UTF-8. These two functions convert losslessly:
// valid UTF-8 decodes as usual, and each byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80 + byte; encoding turns exactly those surrogates back into their bytes. Any
// other lone surrogate encodes as U+FFFD. So toFileSystemBytes(fromFileSystemBytes(b)) == b.
icu::UnicodeString fromFileSystemBytes(std::string_view bytes);
std::string toFileSystemBytes(const icu::UnicodeString& text);

// True when the bytes are valid UTF-8 (what strict decoders accept).
bool isValidUtf8(std::string_view bytes);

}  // namespace velmora::platform
