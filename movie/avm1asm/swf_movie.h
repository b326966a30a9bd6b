// The SWF 8 container around the assembled actions: header, frame RECT,
// FileAttributes, an optional background, one DoAction and one frame.
#pragma once

#include "avm1asm/bytes.h"

namespace avm1asm {

struct Stage {
  int width = 640;   // pixels
  int height = 360;  // pixels
  int fps = 30;
  long background = -1;  // 0xRRGGBB, or -1 for no SetBackgroundColor
};

// The uncompressed movie playing `actions` (which end with ActionEndFlag).
Bytes WrapInMovie(const Stage& stage, const Bytes& actions);

}  // namespace avm1asm
