/*
 * Builds the default settings path from GameFolder() and makes paths absolute, keeping the given
 * path if that fails.
 */
#include "preview_paths.h"

#include <filesystem>
#include <system_error>

#include "config/settings.h"

std::string DefaultIniPath() { return GameFolder() + "Orrivane.ini"; }

std::string AbsoluteIniPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.string();
}
