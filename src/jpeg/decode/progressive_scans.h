// Finding the scans of a progressive image, which happens before its first row is decoded.
#pragma once

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

inline constexpr uint32_t kLargestPointTransform = 13;

enum class ScanSearch {
  More,
  Done,
  NoMemory,
  BadParameters,  // of the decoder's current scan
  BadMarkers,
  SetupFailed,
  MissingTables,  // the scans are recorded, but the last one lacks a Huffman table
};

// At 1/8 only DC terms matter, so a first scan that holds them all is decoded like a sequential
// image, and the others are never looked at.
bool decodesFirstScanOnly(const JpegInfo& jpeg);

// Whether rows come from replaying recorded scans.
inline bool replaysScans(const JpegInfo& jpeg) {
  return jpeg.frame.isProgressive() && !decodesFirstScanOnly(jpeg);
}

bool hasValidParameters(const Scan& scan);

// Records the current scan and sets the next one up. A reduced decode is done as soon as it has
// the coefficients that its transform reads. The coefficient rows must have been allocated.
ScanSearch recordScan(JpegInfo& jpeg);

// Whatever is still to do before the first row of any image. Never gives ScanSearch::More.
ScanSearch prepareScans(JpegInfo& jpeg);

}  // namespace nalvo::jpeg
