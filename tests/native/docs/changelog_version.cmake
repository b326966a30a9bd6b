# cmake -DCHANGELOG=CHANGELOG.md -DVERSION=x.y.z -P changelog_version.cmake
# The changelog's top entry ("## x.y.z - date", the first heading of that
# level) is the project's version: a release never ships with its entry
# missing, or under an older one.
file(STRINGS ${CHANGELOG} headings REGEX "^## ")
if(NOT headings)
  message(FATAL_ERROR "${CHANGELOG} has no entry (a line \"## ${VERSION} - <date>\")")
endif()
list(GET headings 0 top)
if(NOT top MATCHES "^## ([0-9][0-9.]*[0-9]) - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "${CHANGELOG}'s top entry \"${top}\" is not \"## <version> - <yyyy-mm-dd>\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}'s top entry is version ${CMAKE_MATCH_1}, CMakeLists.txt says ${VERSION}")
endif()
