#include "support/log_format.h"

#include <cstdio>
#include <cstring>

#if !defined(_WIN32)
namespace {
// glibc does not know the Microsoft "I64" size prefix: spell it "ll", which
// means the same 64-bit argument there. Formats are the plug-in's own, short.
void TranslateFormat(const char* format, char* out, std::size_t size) noexcept {
  std::size_t o = 0;
  for (const char* p = format; *p != '\0' && o + 1 < size; ++p) {
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4' && o + 2 < size) {
      out[o++] = 'l';
      out[o++] = 'l';
      p += 2;
    } else {
      out[o++] = *p;
    }
  }
  out[o] = '\0';
}
}  // namespace
#endif

void FormatLogMessage(char* buffer, std::size_t size, const char* format, std::va_list args) noexcept {
  if (size == 0) return;
  if (format == nullptr) {
    buffer[0] = '\0';
    return;
  }
#if defined(_WIN32)
  int n = std::vsnprintf(buffer, size, format, args);
#else
  char translated[1024];
  const char* used = format;
  if (std::strstr(format, "I64") != nullptr && std::strlen(format) < sizeof translated) {
    TranslateFormat(format, translated, sizeof translated);
    used = translated;
  }
  int n = std::vsnprintf(buffer, size, used, args);
#endif
  if (n < 0) buffer[0] = '\0';
  buffer[size - 1] = '\0';
}
