// The parsers of single marker segments. Each starts at the length field and logs its own failure.
#pragma once

#include "core/log.h"
#include "core/marker_walker.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

inline constexpr const char* kParserName = "DRUVJ_ParseNextMarker";

inline bool parseFailure(int site) { return kJpegLog.fail(false, kParserName, site); }

inline bool parseFailure(int site, const char* valueName, int value) {
  return kJpegLog.failPrinting(false, "[%s:%d, %s : %d]", kParserName, site, valueName, value);
}

[[nodiscard]] bool parseFrameHeader(JpegInfo& jpeg, FrameKind kind);
[[nodiscard]] bool parseScanHeader(JpegInfo& jpeg, uint32_t length, uint32_t componentCount);
[[nodiscard]] bool parseHuffmanTables(JpegInfo& jpeg);
[[nodiscard]] bool parseQuantTables(JpegInfo& jpeg);
[[nodiscard]] bool parseRestartInterval(JpegInfo& jpeg);

// Turns a stream source into memory that the job owns, keeping the reader's place.
[[nodiscard]] bool bufferStreamSource(StreamReader& reader);

}  // namespace nalvo::jpeg
