// The texts of the error codes, and the lines that report them.
#include "dng/base/errors.h"

namespace nalvo::dng {
namespace {

// One row per listed code; textOf hands the text column on as it stands, null included.
struct ErrorText {
  DngErrorCode code;
  const char* text;  // null for a code that is never logged
};

// Rows are found by comparing codes, so their order is free. DngErrorCode::Unknown has no row and
// gets the fallback text.
constexpr ErrorText kErrorTexts[] = {
    {DngErrorCode::None, nullptr},
    {DngErrorCode::NotYetImplemented, "Not yet implemented"},
    {DngErrorCode::Silent, nullptr},
    {DngErrorCode::UserCanceled, nullptr},
    {DngErrorCode::HostInsufficient, "Host insufficient"},
    {DngErrorCode::Memory, "Unable to allocate memory"},
    {DngErrorCode::BadFormat, "File format is invalid"},
    {DngErrorCode::MatrixMath, "Matrix math error"},
    {DngErrorCode::OpenFile, "Unable to open file"},
    {DngErrorCode::ReadFile, "File read error"},
    {DngErrorCode::WriteFile, "File write error"},
    {DngErrorCode::EndOfFile, "Unexpected end-of-file"},
    {DngErrorCode::FileIsDamaged, "File is damaged"},
    {DngErrorCode::ImageTooBigForDng, "Image is too big to save as DNG"},
    {DngErrorCode::ImageTooBigForTiff, "Image is too big to save as TIFF"},
    {DngErrorCode::UnsupportedVersion, "DNG version is unsupported"},
    {DngErrorCode::Overflow, "Arithmetic overflow/underflow"},
    {DngErrorCode::WarpInRegionDecode, "DNG file has opcode for Warping, when Region Decoding"},
};

// Null and the fallback mean different things: a row with null text keeps the code out of the log,
// while a code without a row is logged as "Unknown error".
const char* textOf(DngErrorCode code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return "Unknown error";
}

void report(LogPriority priority, const char* kind, const char* message, const char* detail) {
  // A code such as UserCanceled, thrown without a message of its own, ends here even when the
  // throw is not silent.
  if (message == nullptr) return;
  const Logger log{kDngLog.tag, priority};
  if (detail != nullptr) {
    log.print("*** %s: %s (%s) ***\n", kind, message, detail);
  } else {
    log.print("*** %s: %s ***\n", kind, message);
  }
}

}  // namespace

// The caller's message takes the place of the code's text, so even a code with null text is logged
// if a message comes with it. The exception carries the code alone; message and detail go no
// further than the log.
void Throw_dng_error(DngErrorCode code, const char* message, const char* detail, bool silent) {
  if (!silent) ReportError(message != nullptr ? message : textOf(code), detail);
  throw NalvoDngException(code);
}

void ReportWarning(const char* message, const char* detail) {
  report(LogPriority::Warning, "Warning", message, detail);
}

void ReportError(const char* message, const char* detail) {
  report(LogPriority::Error, "Error", message, detail);
}

}  // namespace nalvo::dng
