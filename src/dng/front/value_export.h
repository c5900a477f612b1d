// Single values of the models as plain records and as texts.
#pragma once

#include <string_view>

#include "core/export.h"
#include "dng/base/fingerprint.h"
#include "dng/base/rational.h"
#include "dng/container/date_time.h"
#include "nalvo/dng/metadata.h"

namespace nalvo::dng {

// Every `text` is a slot of NALVO_DNG_TEXT_SIZE bytes, and is left zero-terminated.
void exportText(char* text, std::string_view value);

NALVO_EXPORT void convertDateTimeInfoClass2Struct(CPNalvoDngDateTimeInfo* record,
                                                  const NalvoDngDateTimeInfo* info);
NALVO_EXPORT void convertDateTimeInfoClass2Char(char* text, const NalvoDngDateTimeInfo* info);

NALVO_EXPORT void convertDateTimeStroageInfoClass2Struct(CPNalvoDngDateTimeStorageInfo* record,
                                                         const NalvoDngDateTimeStorageInfo* info);
NALVO_EXPORT void convertDateTimeStroageInfoClass2Char(char* text,
                                                       const NalvoDngDateTimeStorageInfo* info);

NALVO_EXPORT void convertUrationalClass2Struct(CPNalvoDngUrational* record,
                                               const NalvoDngUrational* value);
NALVO_EXPORT void convertUrationalClass2Char(char* text, const NalvoDngUrational* value);

NALVO_EXPORT void convertSrationalClass2Struct(CPNalvoDngSrational* record,
                                               const NalvoDngSrational* value);
NALVO_EXPORT void convertSrationalClass2Char(char* text, const NalvoDngSrational* value);

NALVO_EXPORT void convertFingerPrintClass2Struct(CPNalvoDngFingerPrint* record,
                                                 const NalvoDngFingerPrint* value);
// Unlike the others this writes no text, but the 16 bytes as they are.
NALVO_EXPORT void convertFingerPrintClass2Char(uint8_t* bytes, const NalvoDngFingerPrint* value);

}  // namespace nalvo::dng
