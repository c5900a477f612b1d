// Pixels whose progress another thread can follow while a decode writes them, without reading
// what it writes: the kernel tells which of their pages have been touched.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace nalvo::test {

// Rows of `rowSize` bytes in pages of their own, all 0 and none in memory until written. A decode
// that writes its rows from the top has written no row below rowsReached().
class WrittenPages {
 public:
  WrittenPages(size_t rows, size_t rowSize)
      : rows_(rows), rowSize_(rowSize), size_(rows * rowSize), pageSize_(sysconf(_SC_PAGESIZE)) {
    void* pages = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    // A huge page would come into memory whole at the first byte written.
    madvise(pages, size_, MADV_NOHUGEPAGE);
    data_ = static_cast<uint8_t*>(pages);
  }
  ~WrittenPages() { munmap(data_, size_); }
  WrittenPages(const WrittenPages&) = delete;
  WrittenPages& operator=(const WrittenPages&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

  // From any thread: the rows down to the lowest page touched so far, the row that it cuts
  // included. Never fewer than the rows written.
  size_t rowsReached() const {
    std::vector<unsigned char> inMemory((size_ + pageSize_ - 1) / pageSize_);
    if (mincore(data_, size_, inMemory.data()) != 0) return rows_;
    size_t pages = inMemory.size();
    while (pages > 0 && (inMemory[pages - 1] & 1) == 0) --pages;
    const size_t rows = (pages * pageSize_ + rowSize_ - 1) / rowSize_;
    return rows < rows_ ? rows : rows_;
  }

  // From any thread: the rows with a page that nothing has touched yet, wherever they lie, as
  // decodes that write bands side by side leave them. Never more than the rows not written.
  size_t rowsUntouched() const {
    std::vector<unsigned char> inMemory((size_ + pageSize_ - 1) / pageSize_);
    if (mincore(data_, size_, inMemory.data()) != 0) return 0;
    size_t rows = 0;
    for (size_t row = 0; row < rows_; ++row) {
      const size_t first = row * rowSize_ / pageSize_,
                   last = ((row + 1) * rowSize_ - 1) / pageSize_;
      for (size_t page = first; page <= last; ++page) {
        if ((inMemory[page] & 1) == 0) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  }

 private:
  size_t rows_, rowSize_, size_, pageSize_;
  uint8_t* data_ = nullptr;
};

}  // namespace nalvo::test
