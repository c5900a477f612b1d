// Running a piece of a test apart.
#include "support/processes.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace nalvo::test {

// Runs a function in a forked child or on a thread with a chosen stack size, and can detach the
// process's mounts. The child answers through its exit code, the thread through a struct on the
// caller's stack.
int exitCodeOf(const std::function<int()>& run) {
  std::fflush(nullptr);
  const pid_t child = fork();
  // _Exit skips the exit handlers and static destructors that the child inherited.
  if (child == 0) std::_Exit(run());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int onAStackOf(size_t bytes, const std::function<int()>& run) {
  struct Call {
    const std::function<int()>& run;
    int result = -1;
  } call{run};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, bytes);
  pthread_t thread;
  const auto body = [](void* argument) -> void* {
    auto& call = *static_cast<Call*>(argument);
    call.result = call.run();
    return nullptr;
  };
  // Joining before returning keeps `call` alive for the thread.
  if (pthread_create(&thread, &attributes, body, &call) == 0) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return call.result;
}

bool mountsOfItsOwn() {
  // Without MS_PRIVATE, later mounts could still spread to the original namespace.
  return unshare(CLONE_NEWNS) == 0 &&
         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace nalvo::test
