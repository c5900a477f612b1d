// Reads the markers of a JPEG into a decoder: the frame, the tables and the scan headers.
#pragma once

#include "core/marker_walker.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// From the start of the image through the first scan header. It also decides the colour space. On
// failure the decoder is left empty.
NALVO_EXPORT Status DRUVJ_ParseHeader(JpegInfo* jpeg);

// From the reader's position through the next scan header. Returns the last marker code that it
// read. The end of the image gives Status::Error too, but without a log line.
NALVO_EXPORT int32_t DRUVJ_ParseNextMarker(JpegInfo* jpeg, Status* status);

// The same after the data of a scan. Many files end there without an end marker, so the end of the
// data ends the image as that marker would, without a log line. So does a marker beyond the end of
// an image that another one holds (ProgressiveState::dataEnd).
int32_t parseMarkersAfterScan(JpegInfo& jpeg, Status& status);

// The quality setting, 0 to 100, that would scale the standard luminance table to these 64 values
// in natural order.
NALVO_EXPORT double NxGetQuality(const uint16_t* table);

}  // namespace nalvo::jpeg
