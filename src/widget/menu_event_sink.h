#pragma once
// The game's sink interface for menu open/close events. The game is built with
// MSVC and calls the table by position: entry 0 is MSVC's deleting destructor
// (this, flags), entry 1 the handler. No C++ virtual destructor is declared,
// since GCC would give it two entries and move the handler to entry 2.

#include <cstdint>

struct MenuEventSource;
struct MenuOpenCloseEvent;  // never read: every menu event is handled alike

template <class Event>
class BSTEventSink;

template <>
class BSTEventSink<MenuOpenCloseEvent> {
 public:
  // 00: destruction; bit 0 of `flags` asks for the object to be freed as well.
  // The plug-in's sinks live in static storage, which no heap handed out, so
  // that request is refused rather than corrupting the game's heap.
  virtual BSTEventSink* Destroy(std::uint32_t /*flags*/) noexcept { return this; }
  // 01: returns the dispatcher's result code; 0 lets the event go on.
  virtual std::int32_t HandleMenuEvent(const MenuOpenCloseEvent* /*event*/, MenuEventSource* /*source*/) noexcept {
    return 0;
  }

 protected:
  constexpr BSTEventSink() noexcept = default;
  ~BSTEventSink() = default;
};
