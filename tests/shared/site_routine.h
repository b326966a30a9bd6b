#pragma once
// The game's routine around a hooked call, as the tests build it in their
// own code: sub rsp,28h / call rel32 / add rsp,28h / ret, the call 4 bytes in.

#include <array>
#include <cstddef>
#include <cstdint>

namespace fixture {

inline constexpr std::size_t kSiteRoutineSize = 14;
inline constexpr std::size_t kSiteInRoutine = 4;  // where the call starts

// The routine's bytes; its call's `displacement` counts from the end of the
// call, as the processor does.
inline std::array<std::uint8_t, kSiteRoutineSize> SiteRoutineBytes(std::int32_t displacement) {
  const auto d = static_cast<std::uint32_t>(displacement);
  return {
      0x48, 0x83, 0xEC, 0x28, 0xE8, std::uint8_t(d), std::uint8_t(d >> 8), std::uint8_t(d >> 16), std::uint8_t(d >> 24),
      0x48, 0x83, 0xC4, 0x28, 0xC3};
}

}  // namespace fixture
