#pragma once
// What Neighbour.dll records of the calls that reach it.
#include <cstdint>

struct NeighbourRecord {
  int siteCCalls;
  std::uint64_t siteCArgs[3];  // of the last call
  bool siteCHtml;              // its fourth argument
  int lookups;                 // site D calls
  int nameCalls;               // site A calls
};

// Exports, found with GetProcAddress.
using NeighbourRedirectFn = bool (*)(std::uintptr_t siteC, std::uintptr_t siteD);
using NeighbourRedirectNameFn = bool (*)(std::uintptr_t siteA);
using NeighbourCallsFn = const NeighbourRecord* (*)();
