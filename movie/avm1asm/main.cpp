// avm1asm LISTING OUTPUT.swf — assembles one listing into a SWF 8 movie.
#include <cstdio>
#include <exception>

#include "avm1asm/assembler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: avm1asm LISTING.asm OUTPUT.swf\n");
    return 2;
  }
  try {
    avm1asm::AssembleFile(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "avm1asm: %s\n", e.what());
    return 1;
  }
  return 0;
}
