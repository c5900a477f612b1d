// A handle ended while other threads decode through it, as a gallery ends one when the user leaves
// a picture.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace nalvo::test {

// Once an end has begun, each decoder thread decodes at most this many more tiles, so that an end
// that waits for the decodes without stopping them fails the test rather than hanging it. Before
// then there is no limit: a loaded machine may keep the ending threads waiting for a long time.
inline constexpr int kMostTilesAfterTheEndBegan = 20000;

struct HandleRace {
  // What each ending thread's call returned.
  std::vector<int> endResults;
  // How many decoder threads decoded their first tile, before any end began.
  int startedDecoders = 0;
  // How many decoder threads saw a decode fail, rather than run out of tiles after an end began.
  int stoppedDecoders = 0;
  // Decodes that began after an end had returned, and succeeded all the same.
  int lateDecodes = 0;
};

// `decoders` threads call `decode(thread, tile)` (true for a decoded tile) until it fails. Once
// each has finished one tile, so that all are decoding, `enders` threads call `end()` at once.
// Under AddressSanitizer a handle that is freed under a decode shows as a use after free, under
// ThreadSanitizer as a race.
template <typename Decode, typename End>
HandleRace endWhileDecoding(Decode decode, End end, int decoders = 3, int enders = 2) {
  std::latch decoding(decoders);
  std::atomic<bool> endBegun{false}, ended{false};
  std::vector<int> started(decoders, 0), stopped(decoders, 0), late(decoders, 0);
  std::vector<int> endResults(enders, 0);
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < decoders; ++thread) {
      threads.emplace_back([&, thread] {
        for (int tile = 0, sinceEndBegan = 0;
             sinceEndBegan < kMostTilesAfterTheEndBegan && !late[thread]; ++tile) {
          sinceEndBegan += endBegun.load();
          const bool afterEnd = ended.load();
          const bool decoded = decode(thread, tile);
          // None goes on before all have decoded a tile: decodes that take turns on one reader
          // could otherwise keep a thread from its first tile until the others run out of tiles.
          if (tile == 0) {
            started[thread] = decoded;
            decoding.arrive_and_wait();
          }
          stopped[thread] = !decoded;
          late[thread] = decoded && afterEnd;
          if (!decoded) return;
        }
      });
    }
    for (int ender = 0; ender < enders; ++ender) {
      threads.emplace_back([&, ender] {
        decoding.wait();
        endBegun.store(true);
        endResults[ender] = end();
        ended.store(true);
      });
    }
  }
  HandleRace race{endResults};
  for (int thread = 0; thread < decoders; ++thread) {
    race.startedDecoders += started[thread];
    race.stoppedDecoders += stopped[thread];
    race.lateDecodes += late[thread];
  }
  return race;
}

}  // namespace nalvo::test
