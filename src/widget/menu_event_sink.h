#pragma once
// The game's sink interface for menu open/close events. The game is built with
// MSVC and calls the table by position: entry 0 is MSVC's deleting destructor
// (this, flags), entry 1 the handler. No C++ virtual destructor is declared,
// since GCC would give it two entries and move the handler to entry 2.

#include <cstdint>

struct MenuEventSource;
struct MenuOpenCloseEvent;  // never read: every menu event is handled alike

// What a sink's handler tells the game's event dispatcher, in the 32-bit
// result register.
enum class EventResult : std::int32_t {
  kContinue = 0,  // the event goes on to the other sinks
};

template <class Event>
class BSTEventSink;

template <>
class BSTEventSink<MenuOpenCloseEvent> {
 public:
  // 00: destruction; bit 0 of `flags` asks for the object to be freed as well.
  // The plug-in's sinks live in static storage, which no heap handed out, so
  // that request is refused rather than corrupting the game's heap.
  virtual BSTEventSink* Destroy(std::uint32_t /*flags*/) noexcept { return this; }
  // 01: the handler.
  virtual EventResult HandleMenuEvent(const MenuOpenCloseEvent* /*event*/, MenuEventSource* /*source*/) noexcept {
    return EventResult::kContinue;
  }

 protected:
  constexpr BSTEventSink() noexcept = default;
  ~BSTEventSink() = default;
};
