// The three kinds of text field. Each is read from the stream's position; trailing blanks stay.
#pragma once

#include <cstdint>
#include <string>

#include "dng/base/stream.h"

namespace nalvo::dng {

// The bytes before the first NUL.
void ParseStringTag(NalvoDngStream& stream, uint32_t count, std::string& text);

// Two texts with a NUL between them. Without a second one, `second` keeps its value.
void ParseDualStringTag(NalvoDngStream& stream, uint32_t count, std::string& first,
                        std::string& second);

// An EXIF text behind its 8-byte character code. "UNICODE" texts are left unread, and one of an
// unknown code is kept only when it is printable ASCII.
void ParseEncodedStringTag(NalvoDngStream& stream, uint32_t count, std::string& text);

// Copies the text with its NUL into `destination`, which must have the room, and returns that.
char* convertString2Char(char* destination, const std::string* text);

}  // namespace nalvo::dng
