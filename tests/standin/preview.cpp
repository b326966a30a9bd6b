// The plug-in's own log for a settings file, as the settings preview must
// reproduce it: every line the plug-in logs at data ready (the values it cannot
// convert, then the settings dump), saved to settings_log.txt in the game
// folder for the preview's comparison test.
#include <cstdio>
#include <string>
#include <vector>

#include "standin.h"

using namespace standin;

STANDIN_SCENARIO(preview_settings_log) {
  REQUIRE(Query());
  REQUIRE(Load());
  const std::size_t before = LogLines().size();
  DataReady();
  const std::vector<std::string> lines = LogLines();
  const std::string path = GameFolder() + "\\settings_log.txt";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  REQUIRE(out != nullptr);
  for (std::size_t i = before; i < lines.size(); ++i) std::fprintf(out, "%s\n", lines[i].c_str());
  std::fclose(out);
}
