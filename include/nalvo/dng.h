/* DNG raw images. Two families of functions share one decoder:
 *
 *   nalvo/dng/functions.h     sampled and RGB565 decodes, region instances, quick metadata
 *   nalvo/dng/entry_points.h  decodes steered by a decInfo record, and the full metadata
 *
 * Each call stands alone and may run beside any other. Source buffers are only read.
 */
#pragma once

#include "nalvo/dng/entry_points.h"
#include "nalvo/dng/functions.h"
#include "nalvo/dng/metadata.h"
#include "nalvo/dng/request.h"
