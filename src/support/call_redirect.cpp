// The checks and the writing of one redirected call: what the site holds,
// where its call went, whether its page opens, and the bytes of the slot and
// of the new call.
#include "support/call_redirect.h"

#include "support/covering_jump.h"
#include "support/log.h"

#include <atomic>
#include <cstring>

namespace {

constexpr std::size_t kModuleNameSize = 260;

// Fixed text: the slot-in-reach assertion's expression as its line quotes it.
constexpr char kSlotInReach[] = "(trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX)";

unsigned SiteOffset(ProcessCode& process, std::uint64_t address) noexcept {
  return static_cast<unsigned>(address - process.ImageBase());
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
// Returns an address inside the module named, or 0.
std::uint64_t NameRedirector(ProcessCode& process, std::uint64_t former, char (&who)[kModuleNameSize]) noexcept {
  if (process.ModuleNameAt(former, who, sizeof who)) return former;
  const std::uint64_t onward = JumpSlotTarget(process, former);
  if (onward != 0 && process.ModuleNameAt(onward, who, sizeof who)) return onward;
  static const char kPrefix[] = "code outside any module at ";
  static const char kDigits[] = "0123456789ABCDEF";
  std::memcpy(who, kPrefix, sizeof kPrefix - 1);
  char* digits = who + sizeof kPrefix - 1;
  for (unsigned i = 0; i < 16; ++i) digits[i] = kDigits[(former >> (60 - 4 * i)) & 0xF];
  digits[16] = '\0';
  return 0;
}

// Stores `desired` over `count` bytes of the aligned word at `word`, from its
// byte `from` on, in one compare-exchange, if those bytes still hold
// `expected`. The word's other bytes (the game's neighbouring code) stay as
// they are at that moment: a change to them only means trying again. False,
// with nothing stored, once the bytes themselves hold anything else.
bool ExchangeInWord(ProcessCode& process, std::uint64_t word, unsigned from, unsigned count,
                    const std::uint8_t* expected, const std::uint8_t* desired) noexcept {
  std::uint64_t mask = 0;
  std::uint64_t checked = 0;
  std::uint64_t value = 0;
  for (unsigned i = 0; i < count; ++i) {
    mask |= std::uint64_t{0xFF} << (8 * (from + i));
    checked |= std::uint64_t{expected[i]} << (8 * (from + i));
    value |= std::uint64_t{desired[i]} << (8 * (from + i));
  }
  std::uint64_t now = __atomic_load_n(reinterpret_cast<const std::uint64_t*>(word), __ATOMIC_ACQUIRE);
  while ((now & mask) == checked) {
    if (process.ExchangeCodeWord(word, now, (now & ~mask) | value)) return true;
  }
  return false;
}

// Writes the five bytes of `call` over the five of `found` at `site`, which
// another thread may be running and another plug-in may rewrite at any
// moment. Only the displacement differs: the opcode stays E8. True when the
// site now holds `call`; false when it no longer held `found`, and then what
// the other writer put there stays as it wrote it.
bool WriteCall(ProcessCode& process, std::uint64_t site, const std::uint8_t (&found)[kCallSize],
               const std::uint8_t (&call)[kCallSize]) noexcept {
  const std::uint64_t word = site & ~(kCodeWordSize - 1);
  const auto at = static_cast<unsigned>(site - word);
  if (at + kCallSize <= kCodeWordSize) {
    // One aligned word holds the whole call: one store, which checks all five
    // bytes. A thread running the site fetches either the old call or the new
    // one, never a mix of them.
    return ExchangeInWord(process, word, at, kCallSize, found, call);
  }
  if (at == kCodeWordSize - 1) {
    // The E8 ends the first word and stays; the displacement, the one part
    // that changes, fills the start of the next word: one store, and a
    // thread running the site calls either the old target or the new one.
    if (!ExchangeInWord(process, word + kCodeWordSize, 0, kCallSize - 1, found + 1, call + 1)) return false;
    // That store could not check the E8. Replaced meanwhile (a jump to the
    // same target), it gets its displacement back.
    const auto opcode = __atomic_load_n(reinterpret_cast<const std::uint8_t*>(site), __ATOMIC_ACQUIRE);
    if (opcode == kCallOpcode) return true;
    ExchangeInWord(process, word + kCodeWordSize, 0, kCallSize - 1, call + 1, found + 1);
    return false;
  }
  // The displacement straddles two words, and no one store changes it. A
  // thread must never run the old call's first half with the new call's
  // second, which calls neither target. So:
  // 1. `jmp $` (EB FE) over the first two bytes, in one store that checks the
  //    first word's bytes of the call: from here on, a thread that reaches the
  //    site jumps to itself, over and over, and runs none of the other three
  //    bytes. Once every processor has been interrupted, none still holds
  //    half of the old call to finish.
  const unsigned first = static_cast<unsigned>(kCodeWordSize) - at;  // 2 to 4 bytes in the first word
  const unsigned second = static_cast<unsigned>(kCallSize) - first;
  std::uint8_t waiting[kCallSize];
  std::memcpy(waiting, found, sizeof waiting);
  waiting[0] = 0xEB;
  waiting[1] = 0xFE;
  if (!ExchangeInWord(process, word, at, first, found, waiting)) return false;
  process.SynchronizeThreads();
  // 2. The bytes in the second word, which nothing runs now, if the jump is
  //    still in place (another plug-in writing over it meanwhile did not
  //    check what it wrote over) and they are still the ones checked. If
  //    another plug-in rewrote them since the check, the first word's bytes
  //    go back, and the site holds that plug-in's code whole.
  const auto firstWord = __atomic_load_n(reinterpret_cast<const std::uint64_t*>(word), __ATOMIC_ACQUIRE);
  if (((firstWord >> (8 * at)) & 0xFFFF) != 0xFEEB) return false;
  if (!ExchangeInWord(process, word + kCodeWordSize, 0, second, found + first, call + first)) {
    ExchangeInWord(process, word, at, first, waiting, found);
    return false;
  }
  process.SynchronizeThreads();
  // 3. The bytes in the first word, the E8 in place of the jump, in one
  //    store: a waiting thread goes on into the new call, whole. Written over
  //    while threads waited, the site holds what the other plug-in wrote.
  return ExchangeInWord(process, word, at, first, waiting, call);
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
bool BranchTrampoline::RedirectCall(ProcessCode& process, const CallSite& site, std::uintptr_t target) noexcept {
  ORRIVANE_ASSERT(m_base);

  const auto* code = reinterpret_cast<const std::uint8_t*>(site.address);
  const auto blockStart = reinterpret_cast<std::uintptr_t>(m_base);
  const std::uint64_t imageBase = process.ImageBase();
  // Set once the page is open and the slot written: from then on a site
  // left as it is gets its protection back, and the slot and *site.goesOnTo
  // are as they were.
  bool opened = false;
  std::uint32_t formerProtection = 0;
  const std::uintptr_t handedBefore = site.goesOnTo != nullptr ? site.goesOnTo->load(std::memory_order_relaxed) : 0;
  std::uint8_t* slot = nullptr;
  std::uint8_t call[kCallSize] = {};
  const auto leave = [&]() noexcept {
    if (!opened) return false;
    std::memset(slot, kUnusedCodeByte, kJumpSlotSize);
    if (site.goesOnTo != nullptr) site.goesOnTo->store(handedBefore, std::memory_order_release);
    process.RestoreProtection(site.address, kCallSize, formerProtection);
    process.FlushInstructions(site.address, kCallSize);
    return false;
  };

  // Each pass decodes what the site holds and writes over exactly those
  // bytes; another plug-in that rewrote the site in between sends it round
  // again, to go on to that plug-in's call or to leave its jump alone.
  for (;;) {
    // Another plug-in's jump from in front of the site runs in place of its
    // call: a patch of the call would never run, or would cut that jump.
    CoveringJump cover;
    if (FindCoveringJump(process, site.address, cover)) {
      char who[kModuleNameSize];
      NameRedirector(process, cover.target, who);
      LogWarning("%s call at +0x%X is covered by a jump at +0x%X into %s: left as it is", site.name,
                 SiteOffset(process, site.address), SiteOffset(process, cover.at), who);
      return leave();
    }
    // A site that holds anything but a call (a jump or a longer patch of
    // another plug-in) would be cut in the middle of its instruction.
    std::uint8_t found[kCallSize];
    std::memcpy(found, code, sizeof found);
    if (found[0] != kCallOpcode) {
      LogWarning("%s call at +0x%X holds %02X %02X %02X %02X %02X, not a call: left as it is", site.name,
                 SiteOffset(process, site.address), found[0], found[1], found[2], found[3], found[4]);
      return leave();
    }
    const std::uint64_t former = DecodeCall(found, site.address);
    const bool formerIsOurs = former >= blockStart && former - blockStart < m_used;
    const bool formerInImage = former >= imageBase && former - imageBase < process.ImageSize();
    // A call that goes on must reach what the game called: elsewhere in the
    // image it would reach a function of another build of the game, whose
    // arguments may be anything.
    if (site.goesOnTo != nullptr && site.gameCallee != 0 && !formerIsOurs && formerInImage &&
        former != site.gameCallee) {
      LogWarning("%s call at +0x%X calls +0x%X, not the game's +0x%X: left as it is", site.name,
                 SiteOffset(process, site.address), SiteOffset(process, former), SiteOffset(process, site.gameCallee));
      return leave();
    }
    std::uint64_t redirector = 0;  // in the module of another plug-in's redirection, when one holds it
    if (!formerIsOurs && !formerInImage) {
      char who[kModuleNameSize];
      redirector = NameRedirector(process, former, who);
      if (site.goesOnTo != nullptr) {
        LogWarning("%s call at +0x%X was already redirected by %s: calls go on to it", site.name,
                   SiteOffset(process, site.address), who);
      } else {
        LogWarning("%s call at +0x%X was already redirected by %s: that redirection is replaced", site.name,
                   SiteOffset(process, site.address), who);
      }
    }

    if (!opened) {
      const bool result = m_capacity - m_used >= kJumpSlotSize;
      ORRIVANE_ASSERT(result);
      slot = static_cast<std::uint8_t*>(m_base) + m_used;
      const std::int64_t trampolineDispl =
          static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(slot) - site.address - kCallSize);
      ORRIVANE_ASSERT_QUOTING(trampolineDispl >= INT32_MIN && trampolineDispl <= INT32_MAX, kSlotInReach);

      // The game's code is read-only: open the five bytes for the write, or
      // leave them alone.
      if (!process.MakeWritable(site.address, kCallSize, formerProtection)) {
        LogWarning("%s call at +0x%X: VirtualProtect failed (%08X): left as it is", site.name,
                   SiteOffset(process, site.address), static_cast<unsigned>(process.LastError()));
        return false;
      }
      opened = true;

      // jmp qword ptr [rip+0], followed by the absolute address it jumps to.
      const std::uint8_t jump[6] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
      const std::uint64_t absolute = target;
      std::memcpy(slot, jump, sizeof jump);
      std::memcpy(slot + sizeof jump, &absolute, sizeof absolute);
      process.FlushInstructions(reinterpret_cast<std::uintptr_t>(slot), kJumpSlotSize);

      const auto displacement = static_cast<std::uint32_t>(trampolineDispl);
      call[0] = kCallOpcode;
      for (unsigned i = 0; i < 4; ++i) call[1 + i] = static_cast<std::uint8_t>(displacement >> (8 * i));
    }

    // The replacement may run as soon as the site is written: it must find
    // the call it goes on to already in place, in a module that stays loaded
    // while the game runs (its plug-in may be unloaded; its code must not).
    if (site.goesOnTo != nullptr) {
      if (!formerIsOurs) {
        if (redirector != 0) process.PinModuleAt(redirector);
        site.goesOnTo->store(former, std::memory_order_release);
      } else {
        site.goesOnTo->store(handedBefore, std::memory_order_release);
      }
    }
    std::atomic_thread_fence(std::memory_order_release);

    if (WriteCall(process, site.address, found, call)) break;
  }
  m_used += kJumpSlotSize;
  process.RestoreProtection(site.address, kCallSize, formerProtection);
  process.FlushInstructions(site.address, kCallSize);
  return true;
}
