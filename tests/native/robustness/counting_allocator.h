#pragma once
// Every heap allocation of the test program, counted: operator new in all its
// forms, and malloc, calloc and realloc where no sanitizer owns them.

#include <cstdint>

std::uint64_t HeapAllocations() noexcept;
