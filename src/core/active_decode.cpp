// The list of running decodes that can be cancelled.
#include "core/active_decode.h"

#include <mutex>
#include <utility>

#include "core/image_types.h"

namespace nalvo {
namespace {

constinit std::mutex listMutex;
constinit ActiveDecode* newest = nullptr;

}  // namespace

ActiveDecode::ActiveDecode(DecodeRequest& request, void* handle, Cancel cancel)
    : request_(request), cancel_(cancel) {
  const std::lock_guard lock(listMutex);
  request.activeHandle = handle;
  next_ = std::exchange(newest, this);
}

ActiveDecode::~ActiveDecode() { (void)end(); }

bool ActiveDecode::end() {
  const std::lock_guard lock(listMutex);
  if (std::exchange(published_, false)) {
    request_.activeHandle = nullptr;
    ActiveDecode** link = &newest;
    while (*link != this) link = &(*link)->next_;
    *link = next_;
  }
  return cancelled_;
}

// The request's image type is the caller's to set, so it cannot say what kind the handle is.
int ActiveDecode::cancel(const DecodeRequest& request) {
  const std::lock_guard lock(listMutex);
  ActiveDecode* decode = newest;
  while (decode && &decode->request_ != &request) decode = decode->next_;
  if (!decode) return 0;
  const ImageType type{request.imageType};
  const bool cancellable = type == ImageType::Jpeg || type == ImageType::Unknown;
  const int cancelled = cancellable ? decode->cancel_(request.activeHandle) : 0;
  if (cancelled != 0) decode->cancelled_ = true;
  return cancelled;
}

}  // namespace nalvo
