/*
 * Checks a movie by walking it twice nested: Run goes through the header and the tags, and hands
 * the body of each DoAction tag to DoAction, which goes through the actions. Both append to the
 * same report. Damage that leaves the next position unknown ends the current walk, while other
 * problems are noted and the walk goes on, so one run can report several. Bounds are tested before
 * bytes are read, since the read helpers do no checking themselves.
 */
#include "swf_check.h"

#include <set>
#include <sstream>

namespace swfcheck {
namespace {

std::string Hex(std::size_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

struct Walker {
  const std::vector<std::uint8_t>& b;
  Report& r;

  void Problem(const std::string& p) { r.problems.push_back(p); }
  // Little-endian; the caller must have made sure that both bytes exist.
  unsigned U16(std::size_t at) const { return b[at] | b[at + 1] << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }

  // Reads a NUL-terminated text inside [at, end); returns the position after the NUL or 0.
  std::size_t Text(std::size_t at, std::size_t end, std::string* out = nullptr) const {
    // A success returns at least 1, which leaves 0 free to mean failure. The search stops at
    // `end`, so a NUL belonging to a later field is not taken for this text's.
    for (std::size_t i = at; i < end; ++i)
      if (b[i] == 0) {
        if (out) out->assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(i));
        return i + 1;
      }
    return 0;
  }

  // A block that branches must stay in: the whole tag (id 0) or one function body. The id is its
  // index in `regions`.
  struct Region {
    std::size_t start, end;  // end = one past the last byte
    int id;
  };
  struct Branch {
    std::size_t at, target;
    int region;
  };

  // Open blocks sit on `stack`, innermost last, and are popped as the walk passes their end.
  // `regions` keeps them all, because branches are judged after the walk, when forward targets
  // have been recorded as boundaries too.
  void DoAction(std::size_t start, std::size_t end) {
    ++r.doActions;
    std::set<std::size_t> boundaries;
    std::vector<Region> stack = {{start, end, 0}};
    std::vector<Region> regions = {{start, end, 0}};
    std::vector<Branch> branches;
    long poolSize = -1;
    std::size_t p = start;
    bool ended = false;
    // Nested bodies can end on the same byte, and a body can be empty, so closing them is a loop.
    // It runs before the action at p is read, so that the action counts for the block it really
    // belongs to.
    while (p < end) {
      while (stack.size() > 1 && p == stack.back().end) stack.pop_back();
      if (p > stack.back().end) {
        Problem("function body ending at " + Hex(stack.back().end) + " cuts the action before " + Hex(p));
        return;
      }
      boundaries.insert(p);
      std::size_t at = p;
      unsigned code = b[p++];
      if (code == 0) {
        if (stack.size() > 1) Problem("End action at " + Hex(at) + " inside a function body");
        if (p != end) Problem("End action at " + Hex(at) + " before the end of the DoAction tag");
        ended = true;
        break;
      }
      // These actions are a single byte, already consumed.
      if (code < 0x80) continue;
      if (p + 2 > end) {
        Problem("action at " + Hex(at) + ": length runs past the tag");
        return;
      }
      unsigned len = U16(p);
      p += 2;
      std::size_t pend = p + len;
      // Testing against the innermost block also covers the tag, since bodies are nested inside
      // it. From here on, bytes up to `pend` can be read.
      if (pend > stack.back().end) {
        Problem("action at " + Hex(at) + ": payload of " + std::to_string(len) + " bytes runs past its block");
        return;
      }
      switch (code) {
        case 0x96: {  // Push
          std::size_t q = p;
          while (q < pend) {
            unsigned type = b[q++];
            // Bytes taken by each value type. Type 0 is a text that carries its own end, so its -1
            // is never used. The range test below must come before the table is indexed.
            static const int fixed[] = {-1, 4, 0, 0, 1, 1, 8, 4, 1, 2};
            if (type > 9 || type == 1) {
              Problem("push at " + Hex(at) + ": unknown value type " + std::to_string(type));
              return;
            }
            if (type == 0) {
              q = Text(q, pend);
              if (!q) {
                Problem("push at " + Hex(at) + ": text not terminated inside the action");
                return;
              }
              continue;
            }
            if (q + static_cast<std::size_t>(fixed[type]) > pend) {
              Problem("push at " + Hex(at) + ": value runs past the action");
              return;
            }
            // Before the first pool `poolSize` is -1, so any constant index is reported. With a
            // pool of 2, indexes 0 and 1 pass.
            if (type == 8 || type == 9) {
              unsigned idx = type == 8 ? b[q] : U16(q);
              if (static_cast<long>(idx) >= poolSize)
                Problem("push at " + Hex(at) + ": constant " + std::to_string(idx) + " is not in the pool");
            }
            q += static_cast<std::size_t>(fixed[type]);
          }
          break;
        }
        case 0x88: {  // ConstantPool
          if (len < 2) {
            Problem("constant pool at " + Hex(at) + " too short");
            return;
          }
          unsigned count = U16(p);
          std::size_t q = p + 2;
          for (unsigned i = 0; i < count; ++i) {
            q = Text(q, pend);
            if (!q) {
              Problem("constant pool at " + Hex(at) + ": entry " + std::to_string(i) + " runs past the action");
              return;
            }
          }
          if (q != pend) Problem("constant pool at " + Hex(at) + ": " + std::to_string(pend - q) + " stray bytes");
          // A later pool replaces the earlier one for the pushes that follow.
          poolSize = count;
          break;
        }
        case 0x99:
        case 0x9D: {  // Jump, If
          ++r.branches;
          if (len != 2) {
            Problem("branch at " + Hex(at) + " has length " + std::to_string(len));
            return;
          }
          // The offset is signed and counts from the end of the branch: an action at 0x20 ends at
          // 0x25, so 0xFFFB (-5) leads back to 0x20. A target before the file's start wraps to a
          // huge value and fails the block test.
          auto off = static_cast<std::int16_t>(U16(p));
          branches.push_back({at, static_cast<std::size_t>(static_cast<long long>(pend) + off), stack.back().id});
          break;
        }
        case 0x87:
          if (len != 1) Problem("StoreRegister at " + Hex(at) + " has length " + std::to_string(len));
          break;
        case 0x8E: {  // DefineFunction2
          ++r.functions;
          std::string name;
          std::size_t q = Text(p, pend, &name);
          // Five bytes follow the name: parameter count (2), register count (1) and flags (2).
          if (!q || q + 5 > pend) {
            Problem("function at " + Hex(at) + ": header runs past the action");
            return;
          }
          unsigned params = U16(q);
          unsigned regs = b[q + 2];
          q += 5;
          for (unsigned i = 0; i < params; ++i) {
            if (q >= pend) {
              Problem("function at " + Hex(at) + ": parameters run past the action");
              return;
            }
            unsigned reg = b[q++];
            // Register 0 means the parameter is not kept in a register. Otherwise numbers run
            // below the count, so with 2 registers only 1 is valid.
            if (reg != 0 && reg >= regs)
              Problem("function at " + Hex(at) + ": parameter register " + std::to_string(reg) +
                      " not below register count " + std::to_string(regs));
            q = Text(q, pend);
            if (!q) {
              Problem("function at " + Hex(at) + ": parameter name runs past the action");
              return;
            }
          }
          // The action's length covers its header up to the two-byte body size, but not the body.
          if (q + 2 != pend) {
            Problem("function at " + Hex(at) + ": action length " + std::to_string(len) + " does not match its fields");
            return;
          }
          unsigned size = U16(q);
          if (pend + size > stack.back().end) {
            Problem("function at " + Hex(at) + ": body of " + std::to_string(size) + " bytes runs past its block");
            return;
          }
          r.functionNames.push_back(name);
          // The id is taken before the push, so it equals the body's index. The walk then
          // continues at `pend`, inside the body, and checks its actions like any others.
          Region body{pend, pend + size, static_cast<int>(regions.size())};
          regions.push_back(body);
          stack.push_back(body);
          break;
        }
        default: break;
      }
      p = pend;
    }
    while (stack.size() > 1 && p == stack.back().end) stack.pop_back();
    if (!ended) Problem("DoAction at " + Hex(start) + " has no End action");
    // A body is still open here only if an End action stopped the walk inside it.
    if (stack.size() > 1)
      Problem("function body ending at " + Hex(stack.back().end) + " is not closed by an action boundary");
    for (const Branch& br : branches) {
      const Region& reg = regions[static_cast<std::size_t>(br.region)];
      // The block's end is a valid target, as with a jump to a function's end label. It is exempt
      // from the boundary lookup because no action of this block starts there.
      bool inside = br.target >= reg.start && br.target <= reg.end;
      if (!inside) {
        Problem("branch at " + Hex(br.at) + " leaves its block (target " + Hex(br.target) + ")");
      } else if (br.target != reg.end && !boundaries.count(br.target)) {
        Problem("branch at " + Hex(br.at) + " lands inside an action (target " + Hex(br.target) + ")");
      }
    }
  }

  void Run() {
    if (b.size() < 8) {
      Problem("shorter than the SWF header");
      return;
    }
    if (b[0] != 'F' || b[1] != 'W' || b[2] != 'S') {
      Problem("not an uncompressed SWF");
      return;
    }
    r.version = b[3];
    // A wrong length field does not stop the walk; the tags are measured against the real size.
    if (U32(4) != b.size())
      Problem("file length field " + std::to_string(U32(4)) + " but the file has " + std::to_string(b.size()) +
              " bytes");
    if (b.size() < 9) {
      Problem("no frame rectangle");
      return;
    }
    unsigned nbits = b[8] >> 3;
    // The rectangle is 5 bits plus four fields, rounded up to bytes: with 15-bit fields, 65 bits
    // take 9 bytes and p becomes 17.
    std::size_t p = 8 + (5 + 4 * nbits + 7) / 8;
    // Two bytes of frame rate and two of frame count must follow.
    if (p + 4 > b.size()) {
      Problem("header cut short");
      return;
    }
    r.frameCount = static_cast<int>(U16(p + 2));
    p += 4;
    bool first = true, end = false;
    while (p < b.size()) {
      if (p + 2 > b.size()) {
        Problem("tag header cut short at " + Hex(p));
        return;
      }
      unsigned head = U16(p);
      unsigned code = head >> 6;
      std::size_t len = head & 0x3F;
      p += 2;
      // 0x3F is no length but the sign that a 32-bit one follows.
      if (len == 0x3F) {
        if (p + 4 > b.size()) {
          Problem("long tag header cut short at " + Hex(p));
          return;
        }
        len = U32(p);
        p += 4;
      }
      if (p + len > b.size()) {
        Problem("tag " + std::to_string(code) + " at " + Hex(p) + " runs past the file");
        return;
      }
      if (code == 69) {
        if (len != 4)
          Problem("FileAttributes has length " + std::to_string(len));
        else
          r.fileAttributes = U32(p);
        r.fileAttributesFirst = first;
      } else if (code == 12) {
        // The tag is known to fit in the file. If its walk stops early, the remaining tags are
        // still checked.
        DoAction(p, p + len);
      } else if (code == 1) {
        ++r.showFrames;
      } else if (code == 0) {
        if (len != 0) Problem("End tag with a body");
        if (p + len != b.size()) Problem("bytes after the End tag");
        end = true;
      }
      first = false;
      p += len;
      if (end) break;
    }
    if (!end) Problem("no End tag");
    if (r.showFrames != r.frameCount)
      Problem("header says " + std::to_string(r.frameCount) + " frames, found " + std::to_string(r.showFrames));
  }
};

}  // namespace

Report Check(const std::vector<std::uint8_t>& swf) {
  Report r;
  // The walker fills `r` by reference, so problems found before an early return are kept.
  Walker{swf, r}.Run();
  return r;
}

}  // namespace swfcheck
