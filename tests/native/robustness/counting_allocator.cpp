/*
 * Counts heap requests made anywhere in the program by replacing the global allocation functions,
 * so that a caller can compare two readings of a total that only grows. Each `operator new` form
 * ends in `Allocate`, and frees are not counted.
 */
#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so a malloc during static start-up, before any constructor runs, already
// finds a valid counter.
std::atomic<std::uint64_t> allocations{0};

void* Allocate(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  allocations.fetch_add(1, std::memory_order_relaxed);  // otherwise malloc counts it
#endif
  // Zero bytes become one, because new must return a non-null pointer; null from malloc then means
  // only failure.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

std::uint64_t HeapAllocations() noexcept { return allocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Plain free fits because every new form above gets its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#if !defined(__SANITIZE_ADDRESS__)
// glibc's own entry points, which the program's malloc forwards to. Under ASan
// the sanitizer's allocator stands there instead, and operator new is counted.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Counts each call as one, even when the block shrinks or stays in place.
void* realloc(void* p, std::size_t size) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}
#endif
