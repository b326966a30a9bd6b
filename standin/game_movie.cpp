// The HUD movie's ActionScript calls (its table's Invoke entry) and the holds
// on managed UI values.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game_internal.h"
#include "internal.h"

namespace standin {

namespace {

// The layout in which the caller passes arguments. The type decides how payload is read: for 3 it
// holds the bits of a double, for 4 a pointer to text.
struct UIValueRecord {    // 24 bytes
  void* owner;            // 00
  std::uint32_t type;     // 08
  std::uint32_t pad0C;    // 0C
  std::uint64_t payload;  // 10
};
// MovieInvoke steps through the caller's array by this size, so a different one would misread the
// arguments from the second on.
static_assert(sizeof(UIValueRecord) == 24);

std::vector<Invoke> invokes;
// Running totals for the whole program; ClearInvokes does not reset them.
int addRefs = 0, releases = 0;
bool widgetInMovie = true;
const char kWidgetMethods[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.";

}  // namespace

const std::vector<Invoke>& Invokes() { return invokes; }
void ClearInvokes() { invokes.clear(); }
std::vector<std::string> InvokedPaths() {
  std::vector<std::string> paths;
  for (const Invoke& i : invokes) paths.push_back(i.path);
  return paths;
}
// Arguments of other types are dropped, so positions can shift: (12, "x", 30) gives {12, 30}.
std::vector<double> InvokeNumbers(const Invoke& call) {
  std::vector<double> numbers;
  for (const UIArg& a : call.args)
    if (a.type == 3) numbers.push_back(a.number);
  return numbers;
}
void SetWidgetInMovie(bool present) { widgetInMovie = present; }
int UIValueAddRefs() { return addRefs; }
int UIValueReleases() { return releases; }

}  // namespace standin

using namespace standin;

extern "C" {

// Just counts and logs. No value is kept alive here, so a test compares the two totals to see
// whether holds and releases balance.
void standin_game_UIValueAddRef(void* owner, void* value, std::uint64_t payload) {
  ++addRefs;
  Say("game", "UIValueAddRef(%p, %p, %016llX)", owner, value, static_cast<unsigned long long>(payload));
}

void standin_game_UIValueRelease(void* owner, void* value, std::uint64_t payload) {
  ++releases;
  Say("game", "UIValueRelease(%p, %p, %016llX)", owner, value, static_cast<unsigned long long>(payload));
}

// Records the call and answers whether the method exists. A wrong movie, a wanted result or a
// missing argument array is reported as a fault, yet the call is still recorded.
int standin_game_MovieInvoke(void* movie, const char* path, void* result, const void* args, std::uint32_t count) {
  if (movie != Layout().hudMovie) GameFault("MovieInvoke on %p, which is not the HUD movie", movie);
  Invoke call{path ? path : "(null)", result == nullptr, args == nullptr, count, {}};
  std::string shown;
  const auto* values = static_cast<const UIValueRecord*>(args);
  // A null array skips the loop whatever count says; the mismatch is reported after it.
  for (std::uint32_t i = 0; values != nullptr && i < count; ++i) {
    UIArg a{values[i].type};
    a.ownerNull = values[i].owner == nullptr;
    if (!shown.empty()) shown += ", ";
    char buf[64];
    if (a.type == 3) {
      // Copies the bits without converting: a payload of 4059000000000000 is the number 100.
      std::memcpy(&a.number, &values[i].payload, 8);
      std::snprintf(buf, sizeof buf, "%.15g", a.number);
      shown += buf;
    } else if (a.type == 4) {
      const char* t = reinterpret_cast<const char*>(values[i].payload);
      a.text = t ? t : "(null)";
      shown += ShowText(t);
    } else {
      std::snprintf(buf, sizeof buf, "<type %u>", a.type);
      shown += buf;
    }
    call.args.push_back(a);
  }
  if (count != 0 && values == nullptr)
    GameFault("MovieInvoke %s: count %u with no arguments", call.path.c_str(), count);
  if (!call.resultNull) GameFault("MovieInvoke %s: a result was asked for", call.path.c_str());
  // The game's Invoke reports whether the movie had the method.
  const bool found = widgetInMovie || call.path.rfind(kWidgetMethods, 0) != 0;
  // The method is missing just when the widget is switched off and the path begins with
  // kWidgetMethods; rfind with position 0 tests the start alone. Other paths are still found.
  Say("movie", "%s(%s)%s", call.path.c_str(), shown.c_str(), found ? "" : ": no such method");
  // Moved last, because the lines above still read call.path.
  invokes.push_back(std::move(call));
  return found;
}

}  // extern "C"
