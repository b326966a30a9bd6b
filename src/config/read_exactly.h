#pragma once
// The read of a settings file whose size is known, shared by the platforms'
// readers: all of it, then one byte more to see that the file ends there.

#include "config/settings_watch.h"

#include <cstddef>
#include <string>

// Reads `size` bytes into `bytes` through `readSome(into, want)`, which reads
// up to `want` bytes and gives how many (0 at the end of the file), or a
// negative number when the read failed. kChanged when the file ended sooner
// or is longer; kHeldShut when a read failed or there is no memory for it now
// (the next look tries again).
template <class ReadSome>
WholeFileRead ReadExactly(std::string& bytes, std::size_t size, ReadSome readSome) noexcept {
  try {
    bytes.resize(size);
  } catch (...) {
    return WholeFileRead::kHeldShut;
  }
  std::size_t done = 0;
  for (;;) {
    char probe;
    char* const into = done < size ? bytes.data() + done : &probe;
    const std::size_t want = done < size ? size - done : 1;
    const long long got = readSome(into, want);
    if (got < 0) return WholeFileRead::kHeldShut;
    if (done == size) return got == 0 ? WholeFileRead::kRead : WholeFileRead::kChanged;
    if (got == 0) return WholeFileRead::kChanged;
    done += static_cast<std::size_t>(got);
  }
}
