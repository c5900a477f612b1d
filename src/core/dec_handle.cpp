// The table of numbered decoder handles.
#include "nalvo/dec_handle.h"

#include <algorithm>
#include <array>

#include "core/dec_info.h"
#include "nalvo/probe.h"

using namespace nalvo;

namespace {

// Keeps decoder records in a fixed table and gives out their indices, 1 to 255, as handles.
// Opening takes a slot, attaches the source, then builds the info, job and IOHandle that hang from
// the record; closing takes down the info, then the file, then the slot. In between, the set and
// get functions point the job's IOHandle back at the record's source and parse the image until its
// type is known. The record keeps the caller's source pointer without copying what it points to,
// so that has to stay valid while the handle is in use.
constinit std::array<ruv_dec_handle*, 256> records{};  // Number 0 means failure, so it stays empty.

bool isNumber(int32_t handle) { return handle >= 1 && handle < std::ssize(records); }

DecInfo* jobOf(const ruv_dec_handle* record) {
  return record && record->info ? record->info->job : nullptr;
}

// The kind is stored before anything can fail, because closing a half-opened record reads it to
// decide whether a file is involved.
bool attachSource(ruv_dec_handle& record, const void* source, int64_t size, IOKind kind) {
  record.kind = static_cast<uint32_t>(kind);
  record.source = const_cast<void*>(source);
  if (kind == IOKind::Path) {
    record.file = NALVODRUV_OsFopen(static_cast<const char*>(source), kReadingMode);
    if (!record.file) return false;
    // A size of 0 for a path means that the caller does not know it.
    if (size == 0) size = measureFile(record.file);
  }
  record.size = static_cast<uint32_t>(size);
  // A failed check makes the open fail, so a size cut to 32 bits above never reaches a job.
  return size >= 0 && size <= UINT32_MAX;
}

// Points the job's IOHandle at the start of the record's source. The file stays the record's.
bool rebuildSource(const ruv_dec_handle& record, IOHandle& io) {
  // A progressive decode may have turned a stream into memory.
  if (kindOf(io) == IOKind::OwnedMemory && io.source != record.source) NALVODRUV_OsFree(io.source);
  // The new value is complete before it is assigned, so the old pathCopy is carried over and one
  // copy serves every rebuild.
  io = {.kind = record.kind,
        .source = record.source,
        .file = record.file,
        .size = record.size,
        .position = 0,
        .startOffset = 0,
        .blockSize = kWindowSize,
        .read = record.read,
        .skip = record.skip,
        .rewind = record.rewind,
        .pathCopy = io.pathCopy};
  if (kindOf(io) != IOKind::Path) return true;
  if (!io.file) return false;
  if (!io.pathCopy) io.pathCopy = duplicateText(static_cast<const char*>(record.source));
  // The job shares the record's FILE, whose position is wherever the last reader left it.
  return io.pathCopy && NALVODRUV_Seek_IO(&io, 0, SEEK_SET) == 0;
}

// Colour type and options change only once the source is ready; on null the job keeps its old
// ones.
DecInfo* prepareJob(ruv_dec_handle* record, uint32_t colorType, uint32_t options) {
  DecInfo* job = jobOf(record);
  if (!job || !rebuildSource(*record, *job->io)) return nullptr;
  job->colorType = colorType;
  job->options = options;
  return job;
}

// A non-zero image type stops later calls from parsing again; while it is 0, they try again.
void probe(ruv_dec_handle& record, DecInfo& job) {
  ImageInfo info{};
  record.imageType = NALVODRUV_Parser(&job, &info);
  record.width = info.width;
  record.height = info.height;
}

}  // namespace

// Takes the lowest free number, so a closed handle's number is soon reused: with 1, 2 and 3 open,
// closing 2 makes the next handle 2. Returns 0 when the table is full or the allocation fails, and
// the slot then stays empty.
int32_t ruv_dec_handle_create() {
  const auto slot = std::find(records.begin() + 1, records.end(), nullptr);
  if (slot == records.end()) return 0;
  *slot = allocateRecord<ruv_dec_handle>().release();
  return *slot ? static_cast<int32_t>(slot - records.begin()) : 0;
}

ruv_dec_handle* ruv_dec_handle_get_struct(int32_t handle) {
  return isNumber(handle) ? records[handle] : nullptr;
}

// Frees the record alone. An opened handle goes through `ruv_dec_handle_close`, which first
// releases the info and the file.
int ruv_dec_handle_destory(int32_t handle) {
  if (!ruv_dec_handle_get_struct(handle)) return 0;
  NALVODRUV_OsFree(std::exchange(records[handle], nullptr));
  return 1;
}

int __ruv_dec_handle_contorl(int32_t handle, int32_t* created, ruv_dec_handle** record,
                             int32_t operation) {
  if (operation == RUV_HANDLE_CREATE && created) {
    *created = ruv_dec_handle_create();
    return *created != 0;
  }
  // Succeeds for a number in range even when its slot is empty, so the caller has to check the
  // stored record for null.
  if (operation == RUV_HANDLE_GET && record && isNumber(handle)) {
    *record = records[handle];
    return 1;
  }
  return operation == RUV_HANDLE_DESTROY ? ruv_dec_handle_destory(handle) : 0;
}

ruv_dec_info* ruv_create_dec_info() {
  auto info = allocateRecord<ruv_dec_info>();
  auto job = allocateRecord<DecInfo>();
  auto io = allocateRecord<IOHandle>();
  if (!info || !job || !io) return nullptr;
  // Ownership is given up only after all three allocations succeeded; before that, the owners free
  // whatever was made.
  job->io = io.release();
  info->job = job.release();
  return info.release();
}

void ruv_destroy_dec_info(ruv_dec_info* info) {
  if (!info) return;
  if (DecInfo* job = info->job) {
    releaseKeptDecoder(*job);
    // The file belongs to the record, which closes it later, so it is detached before the job is
    // destroyed.
    job->io->file = nullptr;
    NALVODRUV_DestroyDecInfo(job);
  }
  NALVODRUV_OsFree(info);
}

int32_t ruv_dec_handle_open(const void* source, int32_t size, uint32_t kind) {
  // A path may come with size 0, to be measured on opening, but memory needs a positive size.
  // Other kinds are refused.
  const bool acceptable =
      IOKind{kind} == IOKind::Path ? size >= 0 : IOKind{kind} == IOKind::Memory && size > 0;
  const int32_t handle = source && acceptable ? ruv_dec_handle_create() : 0;
  if (handle == 0) return 0;
  ruv_dec_handle& record = *records[handle];
  if (attachSource(record, source, size, IOKind{kind})) record.info = ruv_create_dec_info();
  // The info is still null if either attaching or allocating failed, so one test covers both.
  if (record.info) return handle;
  ruv_dec_handle_close(handle);
  return 0;
}

int ruv_dec_handle_close(int32_t handle) {
  const ruv_dec_handle* record = ruv_dec_handle_get_struct(handle);
  if (!record) return 0;
  ruv_destroy_dec_info(record->info);
  if (IOKind{record->kind} == IOKind::Path) NALVODRUV_CloseFile(record->file);
  return ruv_dec_handle_destory(handle);
}

DecInfo* ruv_set_decinfo_from_handle(ruv_dec_handle* record, uint32_t colorType) {
  // The job is checked first because the options are read through `record->info`.
  DecInfo* job = jobOf(record) ? prepareJob(record, colorType, record->info->options) : nullptr;
  if (job && record->imageType == 0 && kindOf(*job->io) != IOKind::Stream) probe(*record, *job);
  return job;
}

// Unlike the set function, this leaves the IOHandle's position alone once the type is known or the
// source has become owned memory.
DecInfo* ruv_get_decinfo_from_handle(ruv_dec_handle* record) {
  DecInfo* job = jobOf(record);
  if (!job) return nullptr;
  job->colorType = record->colorType;
  if (record->imageType != 0 || kindOf(*job->io) == IOKind::OwnedMemory) return job;
  if (!rebuildSource(*record, *job->io)) return nullptr;
  probe(*record, *job);
  return job;
}

ruv_dec_handle* __ruv_codec_ctrl_set_dec_info(ruv_dec_handle* record, uint32_t colorType,
                                              uint32_t options) {
  prepareJob(record, colorType, options);
  return record;
}

int32_t NALVODRUV_OpenDecHandle(const void* source, int32_t size, uint32_t kind) {
  return ruv_dec_handle_open(source, size, kind);
}

DecInfo* NALVODRUV_SetDecInfoFromHandle(int32_t handle, uint32_t colorType) {
  ruv_dec_handle* record = ruv_dec_handle_get_struct(handle);
  if (!record) return nullptr;
  // Kept in the record because the get function copies it into the job on later calls.
  record->colorType = colorType;
  return ruv_set_decinfo_from_handle(record, colorType);
}

DecInfo* NALVODRUV_GetDecInfoFromHandle(int32_t handle) {
  return ruv_get_decinfo_from_handle(ruv_dec_handle_get_struct(handle));
}

int NALVODRUV_CloseDecHandle(int32_t handle) {
  NALVODRUV_GetDecInfoFromHandle(handle);
  return ruv_dec_handle_close(handle);
}
