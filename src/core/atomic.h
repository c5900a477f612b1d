// Atomic access to the plain fields of C records, and a scoped lock for their mutexes.
#pragma once

#include <pthread.h>

#include <type_traits>

namespace nalvo {

template <typename T>
T loadRelaxed(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

template <typename T>
void storeRelaxed(T& field, std::type_identity_t<T> value) {
  __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

class MutexLock {
 public:
  explicit MutexLock(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
  ~MutexLock() { pthread_mutex_unlock(&mutex_); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Sleeps on `condition`, without the lock, until `ready()`.
  template <typename Predicate>
  void waitUntil(pthread_cond_t& condition, Predicate ready) {
    while (!ready()) pthread_cond_wait(&condition, &mutex_);
  }

 private:
  pthread_mutex_t& mutex_;
};

}  // namespace nalvo
