// Listing file in, movie file out, with no partial movie left on failure.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "avm1asm/assembler.h"

namespace avm1asm {

// Reads the whole listing, assembles it in memory, then writes a temporary file and renames it
// over the output.
void AssembleFile(const std::string& input, const std::string& output) {
  std::ifstream in(input, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + input);
  std::ostringstream text;
  text << in.rdbuf();
  std::string name = input;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  // Runs before any file is created, so a listing error leaves the disk untouched.
  std::vector<std::uint8_t> movie = Assemble(text.str(), name);

  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    // Closing flushes the buffered bytes, so a late write failure is seen by the check below and
    // not lost in the destructor.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      throw std::runtime_error("cannot write " + temp);
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    // Copied first because the remove below may overwrite errno.
    std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    throw std::runtime_error("cannot rename " + temp + " to " + output + ": " + why);
  }
}

}  // namespace avm1asm
