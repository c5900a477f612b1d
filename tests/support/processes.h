// Running a piece of a test apart: in a child process, or on a thread with a stack of its own size.
#pragma once

#include <cstddef>
#include <functional>

namespace nalvo::test {

// Runs `run` in a child process and gives its exit code, or -1 where the child was killed, as by a
// stack that ran out.
int exitCodeOf(const std::function<int()>& run);

// Runs `run` on a thread with a stack of `bytes`, as small as a caller's thread may have, and gives
// what it returned, or -1 where no such thread could start.
int onAStackOf(size_t bytes, const std::function<int()>& run);

// Gives this process mounts of its own, which no other process sees and which end with it: for a
// child that mounts what a case needs. False where it may not.
bool mountsOfItsOwn();

}  // namespace nalvo::test
