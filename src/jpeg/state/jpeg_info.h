// JpegInfo, the decoder of one JPEG: the records of all its stages. It belongs to one thread at a
// time, and everything that it owns goes with it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/dec_info.h"
#include "core/export.h"
#include "core/stream_reader.h"
#include "jpeg/state/coef_controller.h"
#include "jpeg/state/coefficients.h"
#include "jpeg/state/entropy_record.h"
#include "jpeg/state/frame.h"
#include "jpeg/state/output_state.h"
#include "jpeg/state/snapshots.h"

namespace nalvo::jpeg {

struct JpegInfo;

enum class RegionMode : uint8_t {
  None = 0,
  SharedMap = 1,     // parsed its own header, and starts from snapshots
  SharedHeader = 2,  // took the header too from the decoder that the job keeps
};

// The MCU being decoded, from which the MCU decoders find its snapshot.
struct McuPosition {
  uint32_t row = 0;  // in the whole scan
  uint32_t column = 0;
};

// Where the strategies, which live above the stages, step in. Either may be null.
struct DecoderHooks {
  // Runs before a sequential decoder reads, or passes over, the iMCU row `imcuRow`.
  void (*atImcuRowStart)(JpegInfo& jpeg) = nullptr;

  // Asked by the band decoders: true when another decoder has passed this row, so that it is not
  // to be read at all.
  bool (*rowWasHandedOver)(JpegInfo& jpeg) = nullptr;
};

// What a strategy hangs on a decoder to have it freed with the decoder.
struct DecoderAttachment {
  virtual ~DecoderAttachment() = default;
};

struct JpegInfo {
  DecInfo* job = nullptr;
  StreamReader* reader = nullptr;  // null in a decoder that is only kept for its tables
  DecCheckFn checkFn = nullptr;
  bool keepState = false;
  RegionMode regionMode = RegionMode::None;

  // From the markers.
  Frame frame;
  MarkerFlags markers;
  CodingTables tables;
  Scan scan;
  uint32_t restartInterval = 0;  // in MCUs

  uint32_t imcuRow = 0;  // being decoded, or the next to be
  McuPosition mcu;
  EntropyRecord entropy;
  DerivedTableStore derivedTables;
  CoefController coef;
  ProgressiveState progressive;
  Snapshots snapshots;
  ChunkList chunks;
  OutputState output;

  // Decodes the components that the first scan of a sequential image lacks, into this one's rows.
  JpegInfo* second = nullptr;
  DecoderHooks hooks;
  std::unique_ptr<DecoderAttachment> attachment;

  bool startsFromSnapshots() const { return regionMode != RegionMode::None; }

  // Stands in for parsing the header again. What was parsed is copied; derived tables and snapshots
  // are borrowed, so `kept` must outlive this decoder. It is only read.
  void shareHeaderOf(const JpegInfo& kept);
};

using JpegInfoPtr = std::unique_ptr<JpegInfo>;

inline JpegInfo* keptDecoderOf(const DecInfo& job) {
  return static_cast<JpegInfo*>(job.jpeg.keptDecoder);
}

// Makes the table of the current scan and snapshot slot, unless it exists. The decoder owns it, and
// from now on records into it. Null when out of memory.
NALVO_EXPORT SnapshotTable* _createEntropyState(JpegInfo* jpeg);

// Both drop the snapshots: the decoder's own are freed, borrowed ones are left alone.
NALVO_EXPORT void _deleteEntropyState(JpegInfo* jpeg);
NALVO_EXPORT void _deleteEntropyStateForProg(JpegInfo* jpeg);

// Whether a sequential scan left a snapshot at every place where a region may start.
bool snapshotsAreComplete(const JpegInfo& jpeg);

// Both free what the decoder owns and leave it as new, still linked to its job and reader.
NALVO_EXPORT void DRUVJ_DeleteDecoderInfo(JpegInfo* jpeg);
NALVO_EXPORT void DRUVJ_RegionDeleteDecoderInfo(JpegInfo* jpeg);

// Frees the decoder that a job keeps. Returns 1, or 0 for null.
NALVO_EXPORT int DRUVJ_DestroyJpegInfo(DecInfo* job);

}  // namespace nalvo::jpeg
