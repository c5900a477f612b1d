// How a cancel on one thread reaches the decode that a DecodeRequest is running on another.
#pragma once

#include "nalvo/decode_request.h"

namespace nalvo {

// Publishes `handle` as the request's active handle while it lives. One lock covers publishing,
// clearing and cancelling, so a cancel never meets a handle that has ended.
class ActiveDecode {
 public:
  using Cancel = int (*)(void* handle);

  ActiveDecode(DecodeRequest& request, void* handle, Cancel cancel);
  ~ActiveDecode();
  ActiveDecode(const ActiveDecode&) = delete;
  ActiveDecode& operator=(const ActiveDecode&) = delete;

  // Cancels the request's JPEG or DNG decode. Returns 0 when none is running.
  static int cancel(const DecodeRequest& request);

 private:
  DecodeRequest& request_;
  Cancel cancel_;
  ActiveDecode* next_;
};

}  // namespace nalvo
