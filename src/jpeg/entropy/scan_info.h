// The records through which the scans of a progressive image take turns over each iMCU row.
#pragma once

#include <memory>

#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {

// Records the scan that has just been set up. The slot is left empty when out of memory.
NALVO_EXPORT void DRUVJ_SetupScanInfo(JpegInfo* jpeg, std::unique_ptr<ScanInfo>* slot);

// Notes how far the current scan has been read.
NALVO_EXPORT void DRUVJ_SaveScanInfo(JpegInfo* jpeg, ScanInfo* record);

// Makes a recorded scan the current one. Returns 1, or 0 for no record or an unreadable source.
NALVO_EXPORT int DRUVJ_LoadScanInfo(JpegInfo* jpeg, const ScanInfo* record);

// False when out of memory.
[[nodiscard]] bool allocateCoefficientRows(JpegInfo& jpeg);

// Stands in for recording the scans of a region decoder: copies the first `count` records of the
// kept decoder, which must outlive it. False when out of memory.
[[nodiscard]] bool adoptScans(JpegInfo& jpeg, const JpegInfo& kept, uint32_t count);

// Gives the inverse DCTs the quantisers of every component that has had a scan.
void loadMultipliers(JpegInfo& jpeg);

// Whether every block of the current scan's MCU has a DC and an AC table, or the one kind named.
bool scanHasAllTables(const JpegInfo& jpeg);
bool everyBlockHas(const JpegInfo& jpeg, const DerivedTbl* BlockCoding::*table);

}  // namespace nalvo::jpeg
