# cmake -DREADME=README.md -DVERSION=x.y.z -P readme_version.cmake
# The README's "This is version x.y.z" line and every archive name it spells
# out (Orrivane-x.y.z.zip) must carry the project's version.
file(READ ${README} text)
if(NOT text MATCHES "This is version ([0-9][0-9.]*[0-9])")
  message(FATAL_ERROR "${README} has no line \"This is version ${VERSION}\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${README} says version ${CMAKE_MATCH_1}, CMakeLists.txt says ${VERSION}")
endif()
string(REGEX MATCHALL "Orrivane-[0-9][0-9.]*[0-9]\\.zip" archives "${text}")
foreach(archive IN LISTS archives)
  if(NOT archive STREQUAL "Orrivane-${VERSION}.zip")
    message(FATAL_ERROR "${README} names ${archive}; this version's archive is Orrivane-${VERSION}.zip")
  endif()
endforeach()
