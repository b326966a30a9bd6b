# cmake -DREADME=README.md -DFILES=a|b|c -P binary_sizes.cmake
# Each row "| `name` | under ... (N bytes) |" of the README's size table names
# a bound; each file of FILES that the table names must be smaller, and every
# file of FILES must have its row.
file(READ ${README} text)
string(REPLACE "|" ";" files "${FILES}")
set(failed "")
foreach(path IN LISTS files)
  get_filename_component(name ${path} NAME)
  string(REPLACE "." "\\." pattern "${name}")
  if(NOT text MATCHES "\\| `${pattern}` \\| under [^|(]*\\(([0-9,]+) bytes\\)")
    string(APPEND failed "${README} gives no bound for ${name} (a row \"| `${name}` | under ... (N bytes) |\")\n")
    continue()
  endif()
  string(REPLACE "," "" bound "${CMAKE_MATCH_1}")
  file(SIZE ${path} size)
  if(NOT size LESS bound)
    string(APPEND failed "${name} has ${size} bytes, not under the README's ${bound}: the build grew, or the bound is old\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
