// The search for a trampoline block, over scripted address spaces: each case
// lists the regions below the image, which allocations fail, and what the
// search must query, allocate and log.
#include "support/trampoline_search.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The scripts give every occupied region this one state; the expected results have the search step
// over such a region and allocate only where the state is kRegionFree.
constexpr std::uint32_t kUsed = 0x1000;  // MEM_COMMIT
constexpr std::uint64_t kImage = 0x7FF700000000;

// One stretch of the scripted address space, from base up to but not including base + size. Query
// hands the search the first three fields; allocError stays hidden until an allocation lands in
// the region.
struct ScriptedRegion {
  std::uint64_t base;
  std::uint64_t size;
  std::uint32_t state;
  std::uint32_t allocError = 0;  // nonzero: allocation in this region fails with it
};

// Stands in for the process's address space: answers come from the region list, and the addresses
// asked for are kept in order, so a test can check the path of the search as well as its result.
class ScriptedSpace final : public AddressSpace {
 public:
  ScriptedSpace(std::uint64_t image, std::vector<ScriptedRegion> regions, std::uint32_t queryError)
      : image_(image), regions_(std::move(regions)), queryError_(queryError) {}

  std::uint64_t ImageBase() noexcept override { return image_; }
  // Recorded before the lookup, so a query that fails is in the list too.
  bool Query(std::uint64_t address, AddressRegion& region) noexcept override {
    queries.push_back(address);
    for (const ScriptedRegion& r : regions_) {
      // The subtraction runs only once address >= base holds, so it cannot wrap, and comparing an
      // offset with the size avoids computing base + size.
      if (address >= r.base && address - r.base < r.size) {
        region = {r.base, r.size, r.state};
        return true;
      }
    }
    lastError_ = queryError_;
    return false;
  }
  // Fails only inside a region with an allocError. The region's state is not checked here, so an
  // attempt in a used region shows up as a mismatch in the recorded allocations.
  void* Allocate(std::uint64_t address, std::uint64_t size) noexcept override {
    allocations.push_back(address);
    EXPECT_EQ(size, 0x10000u);
    for (const ScriptedRegion& r : regions_) {
      if (address >= r.base && address - r.base < r.size && r.allocError != 0) {
        lastError_ = r.allocError;
        return nullptr;
      }
    }
    // The address itself comes back as the block. No memory stands behind it, so code run on this
    // space must not read or write through the pointer.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
  }
  std::uint32_t LastError() noexcept override { return lastError_; }

  std::vector<std::uint64_t> queries;
  std::vector<std::uint64_t> allocations;

 private:
  std::uint64_t image_;
  std::vector<ScriptedRegion> regions_;
  std::uint32_t queryError_;
  // Set by a failing Query or Allocate and left alone by a success, so it holds the latest
  // failure's code.
  std::uint32_t lastError_ = 0;
};

struct SearchCase {
  const char* name;
  std::uint64_t image;
  std::uint64_t heldBlock;  // nonzero: the instance already holds this block
  std::vector<ScriptedRegion> regions;
  // A search that strays outside the listed regions gets this code, and the failed query then
  // shows in its result and log.
  std::uint32_t queryError;  // reported for an address outside every region
  bool result;
  std::uint64_t block;  // m_base afterwards
  // Exact addresses in call order; an empty list means the call must not be made at all.
  std::vector<std::uint64_t> queries;
  std::vector<std::uint64_t> allocations;
  std::vector<CapturedLogLine> log;
};

const char kNoSpace[] = "couldn't allocate trampoline, no free space before image";
// 0x7FF688000000, the lowest address the search may reach for kImage; the cases around that limit
// are built from it.
constexpr std::uint64_t kLowest = kImage - 0x78000000;

// Each search starts at image - 1 and goes on at the region's base - 1. In the case with small
// free regions, the region at kImage - 0x10000 holds only 0xF000 bytes, so the next query is
// kImage - 0x10001. The last region ends at kImage - 0x30000, and its top 0x10000 bytes give the
// block at kImage - 0x40000. A step that would fall below the lowest address, or below 0, ends the
// search without another query.
const std::vector<SearchCase>& Cases() {
  // clang-format off
  static const std::vector<SearchCase> cases = {
      {"block already held: no query, no allocation", kImage, 0x7FF6FFFF0000,
       {{0, kImage, kRegionFree}}, 87, true, 0x7FF6FFFF0000, {}, {}, {}},
      {"free space right below the image: its top 64 KB", kImage, 0,
       {{kImage - 0x200000, 0x200000, kRegionFree}}, 87, true, kImage - 0x10000,
       {kImage - 1}, {kImage - 0x10000}, {}},
      {"used and small free regions stepped over", kImage, 0,
       {{kImage - 0x1000, 0x1000, kUsed},
        {kImage - 0x10000, 0xF000, kRegionFree},  // 60 KB: too small
        {kImage - 0x30000, 0x20000, kUsed},
        {kImage - 0x130000, 0x100000, kRegionFree}},
       87, true, kImage - 0x40000,
       {kImage - 1, kImage - 0x1001, kImage - 0x10001, kImage - 0x30001}, {kImage - 0x40000}, {}},
      {"exactly 64 KB free is enough", kImage, 0,
       {{kImage - 0x10000, 0x10000, kUsed}, {kImage - 0x20000, 0x10000, kRegionFree}}, 87, true,
       kImage - 0x20000, {kImage - 1, kImage - 0x10001}, {kImage - 0x20000}, {}},
      {"failed allocation: one warning, then on below that region", kImage, 0,
       {{kImage - 0x400000, 0x400000, kRegionFree, 0x1E7},
        {kImage - 0x410000, 0x10000, kUsed},
        {kImage - 0x500000, 0xF0000, kRegionFree}},
       87, true, kImage - 0x420000, {kImage - 1, kImage - 0x400001, kImage - 0x410001},
       {kImage - 0x10000, kImage - 0x420000},
       {{2, "trampoline alloc 00007FF6FFFF0000x0000000000010000 failed (000001E7)"}}},
      {"query failure", kImage, 0,
       {{kImage - 0x1000, 0x1000, kUsed}}, 0x3E6, false, 0, {kImage - 1, kImage - 0x1001}, {},
       {{1, "VirtualQuery failed: 000003E6"}}},
      {"everything in reach used: ends at the lowest allowed address", kImage, 0,
       {{kImage - 0x10000, 0x10000, kUsed}, {kLowest - 0x1000, 0x78000000 - 0x10000 + 0x1000, kUsed}},
       87, false, 0, {kImage - 1, kImage - 0x10001}, {}, {{1, kNoSpace}}},
      {"a region starting exactly at the lowest allowed address is the last one", kImage, 0,
       {{kLowest, 0x78000000, kUsed}}, 87, false, 0, {kImage - 1}, {}, {{1, kNoSpace}}},
      {"free region across the lowest allowed address: tried, then the search ends", kImage, 0,
       {{kImage - 0x10000, 0x10000, kUsed}, {kLowest - 0x100000, 0x78000000 - 0x10000 + 0x100000, kRegionFree, 8}},
       87, false, 0, {kImage - 1, kImage - 0x10001}, {kImage - 0x20000},
       {{2, "trampoline alloc 00007FF6FFFE0000x0000000000010000 failed (00000008)"}, {1, kNoSpace}}},
      {"image below 0x78000000: free space found low down", 0x400000, 0,
       {{0x30000, 0x3D0000, kUsed}, {0x20000, 0x10000, kRegionFree}}, 87, true, 0x20000,
       {0x3FFFFF, 0x2FFFF}, {0x20000}, {}},
      {"image below 0x78000000: the region at 0 ends the search, no wrap to the top", 0x400000, 0,
       {{0x10000, 0x3F0000, kUsed}, {0, 0x10000, kUsed}}, 87, false, 0,
       {0x3FFFFF, 0xFFFF}, {}, {{1, kNoSpace}}},
      // Allocating at address 0 would let the system place the block anywhere.
      {"the free 64 KB at address 0 is never asked for", 0x400000, 0,
       {{0x10000, 0x3F0000, kUsed}, {0, 0x10000, kRegionFree}}, 87, false, 0,
       {0x3FFFFF, 0xFFFF}, {}, {{1, kNoSpace}}},
      {"image exactly at 0x78000000: lowest allowed address 0", 0x78000000, 0,
       {{0, 0x78000000, kUsed}}, 87, false, 0, {0x77FFFFFF}, {}, {{1, kNoSpace}}},
  };
  // clang-format on
  return cases;
}

// Every case gets a fresh space, a fresh block and an emptied log, so nothing carries over from
// the case before.
TEST(TrampolineSearch, ScriptedAddressSpaces) {
  SetLogEcho(false);
  for (const SearchCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ClearCapturedLog();
    ScriptedSpace space(c.image, c.regions, c.queryError);
    // A held block starts with 28 bytes used, a nonzero count that would reveal a reset; otherwise
    // base, capacity and use all start at zero.
    BranchTrampoline block{reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.heldBlock)),
                           c.heldBlock ? 0x10000u : 0u, c.heldBlock ? 28u : 0u};

    EXPECT_EQ(AllocateBlockBelowImage(block, space), c.result);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.m_base), c.block);
    if (c.heldBlock) {
      EXPECT_EQ(block.m_used, 28u);  // a held block is left as it is
    } else if (c.result) {
      EXPECT_EQ(block.m_capacity, 0x10000u);
      EXPECT_EQ(block.m_used, 0u);
    } else {
      // After a failed search the block must still look empty: capacity 0 here, and a null base
      // through c.block above.
      EXPECT_EQ(block.m_capacity, 0u);
    }
    EXPECT_EQ(space.queries, c.queries);
    EXPECT_EQ(space.allocations, c.allocations);
    const std::vector<CapturedLogLine>& log = CapturedLog();
    // Has to be an ASSERT: the loop below indexes both lists by the same i, and a shorter expected
    // list would be read past its end.
    ASSERT_EQ(log.size(), c.log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].severity, c.log[i].severity);
      EXPECT_EQ(log[i].text, c.log[i].text);
    }
  }
}

TEST(TrampolineSearch, LowestAllowedAddress) {
  // The limit is image - 0x78000000, held at 0 for lower images: 0x77FFFFFF would otherwise wrap
  // round to the top of the 64-bit range.
  EXPECT_EQ(LowestTrampolineAddress(0x7FF700000000), 0x7FF688000000u);
  EXPECT_EQ(LowestTrampolineAddress(0x78000000), 0u);
  EXPECT_EQ(LowestTrampolineAddress(0x77FFFFFF), 0u);
  EXPECT_EQ(LowestTrampolineAddress(0x140000000), 0xC8000000u);
}

}  // namespace
