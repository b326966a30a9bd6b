// The checks and the writing of one redirected call: what the site holds,
// where its call went, whether its page opens, and the bytes of the slot and
// of the new call.
#include "support/call_redirect.h"

#include "support/log.h"

#include <atomic>
#include <cstring>

#if !defined(_I32_MIN)
#define _I32_MIN (-2147483647 - 1)
#endif
#if !defined(_I32_MAX)
#define _I32_MAX 2147483647
#endif

namespace {

// A site is not aligned: its first four bytes are stored as one unaligned word.
typedef std::uint32_t __attribute__((aligned(1), may_alias)) UnalignedWord;

constexpr std::size_t kModuleNameSize = 260;

unsigned SiteOffset(ProcessCode& process, const CallSite& site) noexcept {
  return static_cast<unsigned>(site.address - process.ImageBase());
}

// Where a jump slot at `address` leads, when it is one: `jmp qword ptr
// [rip+disp32]`, the 14-byte slot of the common trampolines (disp32 0, the
// address right behind) among them. 0 otherwise.
std::uint64_t JumpSlotTarget(ProcessCode& process, std::uint64_t address) noexcept {
  std::uint8_t head[6];
  if (!process.Read(address, head, sizeof head) || head[0] != 0xFF || head[1] != 0x25) return 0;
  std::int32_t displacement;
  std::memcpy(&displacement, head + 2, sizeof displacement);
  std::uint64_t to = 0;
  const std::uint64_t pointer = address + sizeof head + static_cast<std::uint64_t>(std::int64_t{displacement});
  return process.Read(pointer, &to, sizeof to) ? to : 0;
}

// Names whoever redirected the site before: the module that holds the
// displaced target, or the one its jump slot leads to (another plug-in's
// trampoline block belongs to no module). Without one, the address itself.
void NameRedirector(ProcessCode& process, std::uint64_t former, char (&who)[kModuleNameSize]) noexcept {
  if (process.ModuleNameAt(former, who, sizeof who)) return;
  const std::uint64_t onward = JumpSlotTarget(process, former);
  if (onward != 0 && process.ModuleNameAt(onward, who, sizeof who)) return;
  static const char kPrefix[] = "code outside any module at ";
  static const char kDigits[] = "0123456789ABCDEF";
  std::memcpy(who, kPrefix, sizeof kPrefix - 1);
  char* digits = who + sizeof kPrefix - 1;
  for (int i = 0; i < 16; ++i) digits[i] = kDigits[(former >> (60 - 4 * i)) & 0xF];
  digits[16] = '\0';
}

}  // namespace

std::uint64_t DecodeCall(const std::uint8_t (&bytes)[kCallSize], std::uint64_t site) noexcept {
  if (bytes[0] != kCallOpcode) return 0;
  std::int32_t displacement;
  std::memcpy(&displacement, bytes + 1, sizeof displacement);
  return site + kCallSize + static_cast<std::uint64_t>(std::int64_t{displacement});  // wraps as the CPU does
}

// Fixed text: every log line below, and the three assertions' expressions,
// which are part of their log lines and by which a test finds each of them.
bool BranchTrampoline::RedirectCall(ProcessCode& process, const CallSite& site, std::uintptr_t target,
                                    std::uintptr_t* displaced) noexcept {
  ORRIVANE_ASSERT(m_base);

  // A site that holds anything but a call (a jump or a longer patch of
  // another plug-in) would be cut in the middle of its instruction.
  auto* code = reinterpret_cast<std::uint8_t*>(site.address);
  std::uint8_t found[kCallSize];
  std::memcpy(found, code, sizeof found);
  if (found[0] != kCallOpcode) {
    LogWarning("%s call at +0x%X holds %02X %02X %02X %02X %02X, not a call: left as it is", site.name,
               SiteOffset(process, site), found[0], found[1], found[2], found[3], found[4]);
    return false;
  }
  const std::uint64_t former = DecodeCall(found, site.address);
  const auto blockStart = reinterpret_cast<std::uintptr_t>(m_base);
  const bool formerIsOurs = former >= blockStart && former - blockStart < m_used;
  const std::uint64_t imageBase = process.ImageBase();
  if (!formerIsOurs && (former < imageBase || former - imageBase >= process.ImageSize())) {
    char who[kModuleNameSize];
    NameRedirector(process, former, who);
    if (site.forwards) {
      LogWarning("%s call at +0x%X was already redirected by %s: calls go on to it", site.name,
                 SiteOffset(process, site), who);
    } else {
      LogWarning("%s call at +0x%X was already redirected by %s: that redirection is replaced", site.name,
                 SiteOffset(process, site), who);
    }
  }

  const bool result = m_capacity - m_used >= kJumpSlotSize;
  ORRIVANE_ASSERT(result);
  auto* slot = static_cast<std::uint8_t*>(m_base) + m_used;
  const std::int64_t trampolineDispl =
      static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(slot) - site.address - kCallSize);
  ORRIVANE_ASSERT((trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX));

  // The game's code is read-only: open the five bytes for the write, or leave
  // them alone.
  std::uint32_t formerProtection = 0;
  if (!process.MakeWritable(site.address, kCallSize, formerProtection)) {
    LogWarning("%s call at +0x%X: VirtualProtect failed (%08X): left as it is", site.name, SiteOffset(process, site),
               static_cast<unsigned>(process.LastError()));
    return false;
  }

  // jmp qword ptr [rip+0], followed by the absolute address it jumps to.
  const std::uint8_t jump[6] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
  const std::uint64_t absolute = target;
  std::memcpy(slot, jump, sizeof jump);
  std::memcpy(slot + sizeof jump, &absolute, sizeof absolute);
  m_used += kJumpSlotSize;
  process.FlushInstructions(reinterpret_cast<std::uintptr_t>(slot), kJumpSlotSize);

  // The replacement may run as soon as the site is written: it must find the
  // call it goes on to already in place.
  if (displaced != nullptr && !formerIsOurs) *displaced = former;
  std::atomic_thread_fence(std::memory_order_release);

  const auto displacement = static_cast<std::uint32_t>(trampolineDispl);
  // E8 and the low three displacement bytes in one 4-byte store, then the top byte.
  *reinterpret_cast<volatile UnalignedWord*>(code) = kCallOpcode | (displacement << 8);
  *reinterpret_cast<volatile std::uint8_t*>(code + 4) = static_cast<std::uint8_t>(displacement >> 24);
  process.RestoreProtection(site.address, kCallSize, formerProtection);
  process.FlushInstructions(site.address, kCallSize);
  return true;
}
