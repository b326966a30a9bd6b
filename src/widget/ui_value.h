#pragma once
// The value record of the game's Flash UI runtime. Arguments of an ActionScript
// call travel as consecutive records of this layout.

#include <cstddef>
#include <cstdint>

struct UIValue {
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kNumber = 3;
  static constexpr std::uint32_t kText = 4;
  static constexpr std::uint32_t kManaged = 0x40;  // held by the runtime object in `owner`

  // Empty; the payload keeps whatever the storage held.
  UIValue() noexcept : owner(nullptr), typeCode(kEmpty) {}
  // Copies type and payload; a managed value also gets the owner and a new hold.
  UIValue(const UIValue& other) noexcept;
  UIValue& operator=(const UIValue&) = delete;
  ~UIValue() { Release(); }

  // Drops the hold of a managed value and empties it; other values stay as they are.
  void Release() noexcept;
  void MakeNumber(double number) noexcept;
  // The text is not copied: it must outlive every use of the value.
  void MakeText(const char* text) noexcept;

  void* owner;             // 00: null in every value the plug-in builds
  std::uint32_t typeCode;  // 08
  std::uint32_t unused;    // 0C
  union {
    double number;
    const char* text;
    std::uint64_t bits;
  } payload;  // 10

 private:
  // The game's UIValueAddRef and UIValueRelease on this record.
  void TakeHold() noexcept;
  void DropHold() noexcept;
};
static_assert(sizeof(UIValue) == 24);
static_assert(offsetof(UIValue, owner) == 0);
static_assert(offsetof(UIValue, typeCode) == 8);
static_assert(offsetof(UIValue, payload) == 16);
