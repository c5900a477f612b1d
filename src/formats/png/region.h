// The release of a PNG that is open for regions.
#pragma once

#include <cstdio>
#include <memory>

#include "core/export.h"
#include "core/memory.h"
#include "nalvo/npng.h"

namespace nalvo::formats::png {

// Frees the handle and its reader, but not the source bytes. Does nothing for null.
void destroyTileIndex(TileIndexHandle* handle);

using TileIndexPtr = std::unique_ptr<TileIndexHandle, DeleteWith<destroyTileIndex>>;

// For whoever ends the handle, from any thread while it lives: its region decodes fail from now on,
// a running one before its next row.
void stopRegionDecodes(TileIndexHandle* handle);

// onBuildTileIndexNPNG over a file that is open already, which it takes whether or not it is
// indexed: the handle reads that file for good, whatever its name leads to later.
TileIndexHandle* buildTileIndexOverFile(FILE* file, uint32_t colorType);

}  // namespace nalvo::formats::png

// Does nothing and returns 1: a region needs no buffer but the caller's.
NALVO_EXPORT int getSubImageBufferForNPNG();
