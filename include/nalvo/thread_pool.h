/* A fixed set of worker threads over a queue of tasks. Queuing never allocates. */
#pragma once

#include <pthread.h>

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

enum { NX_THREADPOOL_CAPACITY = 2000 };

/** Results of nx_threadpool_add_task. */
enum { NX_THREADPOOL_QUEUED = 1, NX_THREADPOOL_ERROR = -1, NX_THREADPOOL_FULL = -2 };

typedef void (*nx_threadpool_fn)(void* argument);

typedef struct nx_threadpool_task {
  nx_threadpool_fn function;
  void* argument;
} nx_threadpool_task;

/** A ring of tasks. Its functions take no lock: the caller holds the ring's mutex. */
typedef struct nx_threadpool_queue {
  uint32_t head, tail, count;
  nx_threadpool_task* slots[NX_THREADPOOL_CAPACITY];
} nx_threadpool_queue;

typedef struct nx_threadpool {
  nx_threadpool_queue pending;
  nx_threadpool_queue unused;
  nx_threadpool_task tasks[NX_THREADPOOL_CAPACITY];
  uint16_t threadCount;
  uint16_t stopping; /**< guarded by pendingMutex */
  pthread_t* threads;
  pthread_mutex_t unusedMutex, pendingMutex;
  pthread_cond_t taskReturned, taskPending;
} nx_threadpool;

/** A pool of `workers` threads, or null. Below 1 there are none: tasks wait for a caller. */
NALVO_API nx_threadpool* nx_threadpool_init(int32_t workers);

/** Queues function(argument), to run exactly once. When all task records are in use it waits for
 * one if `wait` is not 0, and otherwise returns NX_THREADPOOL_FULL. */
NALVO_API int nx_threadpool_add_task(nx_threadpool* pool, nx_threadpool_fn function, void* argument,
                                     int32_t wait);

/** Lets the workers finish every queued task, then frees the pool: before returning if `sync` is
 * not 0, else on a thread of its own. Returns 0, or the error that kept that thread from starting;
 * the pool is then freed before returning. */
NALVO_API int nx_threadpool_free(nx_threadpool* pool, int32_t sync);

/** The synchronous form of nx_threadpool_free as a thread routine. Returns null. */
NALVO_API void* nx_threadpool_shutdown(void* pool);

/** The workers' thread routine. Returns null. */
NALVO_API void* nx_threadpool_worker(void* pool);

/** Waits for a pending task and takes it. Null once the pool stops and none is left. */
NALVO_API nx_threadpool_task* nx_threadpool_task_get_task(nx_threadpool* pool);

/** Clears a task record. */
NALVO_API void nx_threadpool_task_init(nx_threadpool_task* task);

/** Appends a task. Returns 0, or -1 when the ring is full. */
NALVO_API int nx_threadpool_queue_enqueue(nx_threadpool_queue* queue, nx_threadpool_task* task);

/** Takes the oldest task, or null. */
NALVO_API nx_threadpool_task* nx_threadpool_queue_dequeue(nx_threadpool_queue* queue);

/** 1 when the ring holds nothing. */
NALVO_API int nx_threadpool_queue_is_empty(const nx_threadpool_queue* queue);

/** How many tasks the ring holds. */
NALVO_API uint32_t nx_threadpool_queue_getsize(const nx_threadpool_queue* queue);

NALVO_END_DECLS
