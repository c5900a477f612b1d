// Scoped owners whose allocations report failure instead of throwing.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "core/checked.h"

namespace nalvo {

// A deleter that calls a function: `std::unique_ptr<FILE, DeleteWith<fclose>>`.
template <auto destroy>
struct DeleteWith {
  template <typename T>
  void operator()(T* object) const {
    destroy(object);
  }
};

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

// Owns a block of the C heap, which is also NALVODRUV_OsMalloc's.
template <typename T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

// A zeroed C record that NALVODRUV_OsFree can free, or null.
template <typename T>
MallocPtr<T> allocateRecord() {
  static_assert(std::is_trivially_copyable_v<T>);
  return MallocPtr<T>(static_cast<T*>(std::calloc(1, sizeof(T))));
}

// As std::make_unique, but null when out of memory.
template <typename T, typename... Args>
std::unique_ptr<T> tryMake(Args&&... args) {
  return std::unique_ptr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// For a large fresh block that is about to be written whole, where faulting in small pages can cost
// several times the work itself. Only a hint; it does nothing for a small block.
void preferHugePages(void* block, size_t bytes);

// An array of plain values on the C heap. Allocating drops what it held.
template <typename T, size_t kAlignment = alignof(T)>
class Buffer {
 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  [[nodiscard]] bool allocate(CheckedSize count) { return acquire(count, false); }
  [[nodiscard]] bool allocateZeroed(CheckedSize count) { return acquire(count, true); }

  void reset() { *this = Buffer(); }

  // Hands the block to someone who will free it with NALVODRUV_OsFree.
  [[nodiscard]] T* release() {
    size_ = 0;
    return data_.release();
  }

  explicit operator bool() const { return data_ != nullptr; }
  T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  T& operator[](size_t index) const { return data()[index]; }
  std::span<T> span() const { return {data(), size_}; }

 private:
  bool acquire(CheckedSize count, bool zeroed) {
    static_assert(std::is_trivially_copyable_v<T>);
    reset();
    const auto total = (count * sizeof(T)).template as<ptrdiff_t>();
    if (!total) return false;
    const size_t bytes = *total > 0 ? *total : 1;
    void* block = nullptr;
    if constexpr (kAlignment <= alignof(std::max_align_t)) {
      block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    } else if (posix_memalign(&block, kAlignment, bytes) == 0 && zeroed) {
      std::memset(block, 0, bytes);
    }
    if (!block) return false;
    data_.reset(static_cast<T*>(block));
    size_ = *total / sizeof(T);
    return true;
  }

  MallocPtr<T> data_;
  size_t size_ = 0;
};

// Starts on a cache line, which suits every vector width.
template <typename T>
using AlignedBuffer = Buffer<T, 64>;

// Runs an action when the scope ends: `const ScopeExit restore([&] { job.mode = mode; });`
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace nalvo
