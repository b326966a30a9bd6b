/*
 * Builds the movie from the inside out: the frame header and tags are collected in one buffer
 * first, because the file header in front of them needs their total length.
 */
#include "avm1asm/swf_movie.h"

#include <cstdint>

namespace avm1asm {

namespace {

void Tag(Bytes& out, unsigned code, const Bytes& body) {
  // 0x3F in the low six bits announces a 32-bit length, so a body of exactly 63 bytes already
  // takes the long form.
  if (body.size() < 0x3F) {
    U16(out, code << 6 | static_cast<unsigned>(body.size()));
  } else {
    U16(out, code << 6 | 0x3F);
    U32(out, static_cast<std::uint32_t>(body.size()));
  }
  out.insert(out.end(), body.begin(), body.end());
}

// Frame RECT in twips: Nbits counts the sign bit, so a positive value v
// needs floor(log2 v) + 2 bits.
Bytes FrameRect(int width, int height) {
  std::int32_t xmax = width * 20, ymax = height * 20;
  unsigned nbits = 1;
  // Both maxima share one width, so the larger decides: 640 pixels are 12800 twips, which need 14
  // bits plus the sign, giving 15.
  for (std::int32_t v : {xmax, ymax})
    while ((v >> (nbits - 1)) != 0) ++nbits;
  Bytes rect;
  std::uint64_t acc = 0;
  int accBits = 0;
  auto bits = [&](std::uint32_t v, unsigned n) {
    for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
      acc = acc << 1 | ((v >> i) & 1);
      if (++accBits == 8) {
        rect.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        accBits = 0;
      }
    }
  };
  bits(nbits, 5);
  bits(0, nbits);
  bits(static_cast<std::uint32_t>(xmax), nbits);
  bits(0, nbits);
  bits(static_cast<std::uint32_t>(ymax), nbits);
  // The next field starts on a byte boundary: 5 + 4 * 15 = 65 bits are padded to 9 bytes.
  if (accBits) bits(0, 8 - accBits);
  return rect;
}

}  // namespace

Bytes WrapInMovie(const Stage& stage, const Bytes& actions) {
  Bytes body = FrameRect(stage.width, stage.height);
  U16(body, static_cast<unsigned>(stage.fps) << 8);  // 8.8 fixed point
  U16(body, 1);                                      // one frame
  Bytes attrs;
  U32(attrs, 0);  // no AS3, no network flag, no metadata
  Tag(body, 69, attrs);
  if (stage.background >= 0)
    Tag(body, 9,
        {static_cast<std::uint8_t>(stage.background >> 16), static_cast<std::uint8_t>(stage.background >> 8),
         static_cast<std::uint8_t>(stage.background)});
  Tag(body, 12, actions);
  Tag(body, 1, {});
  Tag(body, 0, {});

  Bytes out = {'F', 'W', 'S', 8};
  // The length counts the whole file, including the four bytes before it and its own four.
  U32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace avm1asm
