// The stand-in's own report of a crash: the transcript keeps every step up to
// it and ends with the exception, where it happened and what it touched.
#include "standin.h"

using namespace standin;

STANDIN_SCENARIO(crash_is_reported) {
  Say("crash", "writing through a null pointer");
  *static_cast<volatile int*>(nullptr) = 1;
  Say("crash", "still running");
}
