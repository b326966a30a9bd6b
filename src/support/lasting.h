#pragma once
// State that must outlive the library's teardown: an unload runs the exit
// handlers only after the globals built after them are destroyed, and a
// thread of the plug-in (the settings watcher) may still be finishing a look
// then. Such state is built in place on first use and never destroyed.

#include <new>

// The one object of type T, built by its default constructor on the first
// call (thread-safe) in storage of its own, and never destroyed. Each T names
// one piece of state: give it a struct of its own rather than a shared type.
template <class T>
T& Lasting() noexcept {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const object = ::new (static_cast<void*>(storage)) T();
  return *object;
}
