/* The decode job: one source, what the caller wants of it, and what decoders keep between calls. */
#pragma once

#include <pthread.h>

#include "nalvo/common.h"
#include "nalvo/io.h"

NALVO_BEGIN_DECLS

/** DecOption bits. */
enum {
  NALVO_OPTION_THUMBNAIL_MASK = 0x3,
  NALVO_OPTION_THUMBNAIL = 0x2, /**< decode the embedded thumbnail when there is one */
  NALVO_OPTION_ROTATE_MASK = 0xC,
  NALVO_OPTION_ROTATE_90 = 0x4,
  NALVO_OPTION_ROTATE_180 = 0x8,
  NALVO_OPTION_ROTATE_270 = 0xC,
  NALVO_OPTION_FIT_MASK = 0x700,       /**< other values centre the picture inside the target */
  NALVO_OPTION_FIT_PACKED = 0x100,     /**< the buffer is exactly as large as the fitted picture */
  NALVO_OPTION_FIT_TOP_LEFT = 0x200,   /**< fit inside the target, at its top left */
  NALVO_OPTION_FIT_CROP = 0x300,       /**< cover the target and crop centrally */
  NALVO_OPTION_FIT_STRETCH = 0x700,    /**< fill the target whatever the aspect ratio */
  NALVO_OPTION_EXIF_ROTATE = 0x1000,   /**< apply the EXIF orientation */
  NALVO_OPTION_NARROW_CHROMA = 0x2000, /**< pull chroma samples towards gray */
  NALVO_OPTION_BANDS = 0x4000,         /**< the image is decoded band by band */
  NALVO_OPTION_KEEP_STATE = 0x10000,   /**< build a region map and keep it in the job */
  NALVO_OPTION_HANDLE = 0x20000        /**< marks a job that Java holds; changes no output */
};

enum {
  NALVO_CANCELLED = 6, /**< store this in DecInfo.cancelState to stop a decode */
  NALVO_MAX_CHILDREN = 32,
  NALVO_MAX_MID_POINTS = 4
};

typedef struct DecInfo DecInfo;
typedef struct MidPoint MidPoint;

/** Asked once for each row of blocks whether to go on (1) or abort (0). */
typedef int (*DecCheckFn)(DecInfo* job, uint32_t outputRow);

/** A caller's progress function, which returns 0 to abort. */
typedef struct ProgressInfo {
  void* context;
  int (*function)(void* context, uint32_t percent);
} ProgressInfo;

/** The rectangle to decode, in output pixels. */
typedef struct DecRegion {
  uint32_t enabled;
  uint32_t x, y, width, height;
} DecRegion;

/** What the probe and the header parse found out. */
typedef struct DecHeader {
  uint32_t jpegStart; /**< offset of the JPEG data in the source */
  uint32_t progressive;
  uint32_t restartInterval;
  uint32_t maxVerticalSampling;
  uint32_t maxHorizontalSampling;
  uint32_t componentCount;
  uint32_t hasIccProfile;
  double quality; /**< estimated from the luminance quantisation table */
} DecHeader;

/** What the JPEG decoders keep between calls. The decoders are private records. */
typedef struct DecJpegState {
  void* keptDecoder; /**< holds the region map; see NALVODRUV_DestroyJpegInfo */
  int (*releaseKeptDecoder)(DecInfo* job);
  void* bandDecoder; /**< of a band-by-band decode; see NALVODRUV_AbortJPEGIter */
  void* midPointDecoders[NALVO_MAX_MID_POINTS];
  int (*releaseBandDecoders)(DecInfo* job);
  uint32_t* regionMap;    /**< non-zero once the map is complete; freed with the job */
  uint32_t secondDecoder; /**< this job reads the second scan of a split sequential image */
  void* cropEncoder;      /**< set by the caller: blocks go there, and no pixels are written */
} DecJpegState;

/** Saved decoder states from which bands start. The slots' records are freed with the job. */
typedef struct DecMidPoints {
  MidPoint* slots[NALVO_MAX_MID_POINTS];
  int32_t count;       /**< how many were asked for or loaded */
  int32_t index;       /**< the next slot to fill */
  uint32_t recording;  /**< 0 off, 1 recording, 2 all recorded */
  uint32_t processing; /**< the decoder hands out, or starts from, `current` */
  uint32_t startRow;
  MidPoint* current;
} DecMidPoints;

/** The jobs made for the bands and regions of a job. */
typedef struct DecFamily {
  DecInfo* children[NALVO_MAX_CHILDREN];
  uint32_t childCount;
  uint32_t childrenMade; /**< since the job was created */
  DecInfo* parent;
  uint32_t indexInParent;
  /** Guards these, and what threads share in DecParallel. Zero-filled is unlocked. */
  pthread_mutex_t mutex;
} DecFamily;

/** The state of a parallel JPEG decode. */
typedef struct DecParallel {
  uint32_t active;            /**< scanners may help a decode at 1/8 and below */
  uint32_t placeBand;         /**< the region is a band, written at its place in the whole output */
  uint32_t largeSource;       /**< a source so large that it is decoded from mid-points */
  void* strategy;             /**< private to the strategy that is running */
  struct nx_threadpool* pool; /**< that strategy's */
  int32_t scanInterval;       /**< the spacing of the scanners' chunks, in units of 16 KB */
  uint64_t mergedMcus;        /**< how many MCUs the last such decode took over from scanners */
  void* regionJobs;           /**< the stripes of a region; freed with the job */
  uint32_t handOverMode;      /**< of a child: 1 hands its state over, 2 takes it */
  const uint32_t* handOverLink; /**< of a child: non-zero there ends the hand-over */
  void* handOver;               /**< the state being handed over; freed with the job */
} DecParallel;

/** What the GIF and BMP decoders keep. */
typedef struct DecFormatState {
  void* decoder;
  uint32_t gifDelay;       /**< milliseconds: all frames after a probe, else the next frame */
  uint32_t gifTransparent; /**< 1 when the decoded image has a transparent colour */
} DecFormatState;

/** What callers hang on a job. Only `iccRecord` is freed with it. */
typedef struct DecAttachments {
  void* fileCopy;
  void* arrayCopy;
  uint32_t ownsSourceCopy;
  void* iccRecord;
  uint32_t hasIccRecord;
  void* colorSpace;      /**< a JNI global reference */
  void* platformDecoder; /**< a JNI global reference */
} DecAttachments;

struct DecInfo {
  IOHandle* io;
  uint32_t colorType; /**< one of NALVO_COLOR_* */
  uint32_t options;   /**< the DecOption word: NALVO_OPTION_* bits */
  int32_t mode;       /**< the DecMode; see NALVODRUV_SetDecMode */
  int32_t sampleSize; /**< 0 when the output size alone says what is wanted */
  uint32_t imageType; /**< one of NALVO_IMAGE_* */
  uint32_t imageWidth, imageHeight;
  uint32_t outputWidth, outputHeight;
  DecRegion region;
  /** Another thread may store NALVO_CANCELLED here, atomically. A decode call drops a cancel stored
   * before it began, unless the job keeps state or is a child; one stored later stops it. */
  uint32_t cancelState;
  int32_t result; /**< of the last decode; -1 before the first */
  DecCheckFn checkFn;
  ProgressInfo* progress; /**< optional, from NALVODRUV_OsMalloc; freed with the job */
  DecHeader header;
  DecJpegState jpeg;
  DecMidPoints midPoints;
  DecFamily family;
  DecParallel parallel;
  DecFormatState format;
  DecAttachments attached;
  /** Set for good once whoever holds the job ends it. Unlike cancelState, which a decode's start
   * may clear, it stops every decode of the job from then on. */
  uint32_t ending;
};

/** Makes a job over a source opened as by NALVODRUV_Open_IO. Null, with gNALVODRUV_Error set, on
 * failure; the caller then still owns the source. */
NALVO_API DecInfo* NALVODRUV_CreateDecInfo(uint32_t kind, const void* source, uint32_t size,
                                           uint32_t colorType, uint32_t options);

/** Makes a job over stream callbacks. Null when out of memory. */
NALVO_API DecInfo* NALVODRUV_CreateDecInfoWithStream(void* context, int32_t size, IOReadFn read,
                                                     IOSkipFn skip, IORewindFn rewind,
                                                     uint32_t colorType, uint32_t options);

/** Frees the job, its handle and a NALVO_IO_OWNED_MEMORY buffer, and any JPEG decoder that it still
 * keeps. Children are left to whoever made them. Returns 1, or 0 for null. */
NALVO_API int NALVODRUV_DestroyDecInfo(DecInfo* job);

/** Frees the NALVO_IO_MEMORY buffer of `*job` for a caller who hands it over. Returns 1, or 0 when
 * there is no such buffer. */
NALVO_API int NALVODRUV_DestroyInputBuffer(DecInfo** job);

/** Replaces the option bits. Returns 1, or 0 for null. */
NALVO_API int NALVODRUV_SetDecOption(DecInfo* job, uint32_t options);

/** Stores the mode, clamped to 0..4: 0 normal, 1 compare with quality 85, 2 and 3 one scale step
 * coarser, 4 the 1/8 scale. Returns 1, or 0 for null. */
NALVO_API int NALVODRUV_SetDecMode(DecInfo* job, int32_t mode);

/** The check function of a new job: reports to its progress function on every third call. */
NALVO_API int NALVODRUV_CheckFn(DecInfo* job, uint32_t outputRow);

/** A check function that always goes on. */
NALVO_API int NALVODRUV_ZoomCheckFn(DecInfo* job, uint32_t outputRow);

NALVO_END_DECLS
