// How a cancel on one thread reaches the decode that a DecodeRequest is running on another.
#pragma once

#include "nalvo/decode_request.h"

namespace nalvo {

// Publishes `handle` as the request's active handle until it ends. One lock covers publishing,
// clearing and cancelling, so a cancel never meets a handle that has ended.
class ActiveDecode {
 public:
  using Cancel = int (*)(void* handle);

  ActiveDecode(DecodeRequest& request, void* handle, Cancel cancel);
  ~ActiveDecode();
  ActiveDecode(const ActiveDecode&) = delete;
  ActiveDecode& operator=(const ActiveDecode&) = delete;

  // Ends the publishing, and tells whether a cancel reached the handle meanwhile. A cancel may come
  // once the decode has finished and still be told that it stopped one, so a decode whose cancel
  // was accepted fails however far it got.
  [[nodiscard]] bool end();

  // Cancels the request's JPEG or DNG decode. Returns 0 when none is running.
  static int cancel(const DecodeRequest& request);

 private:
  DecodeRequest& request_;
  Cancel cancel_;
  ActiveDecode* next_;
  bool published_ = true;
  bool cancelled_ = false;
};

}  // namespace nalvo
