# The stand-in as the plug-in's build sees it: the target "standin", which
# configures and builds standin/ as a project of its own with MinGW-w64 g++
# (in build/<preset>/standin), and standin_scenario() for the tests.
include(ExternalProject)
set(ORRIVANE_STANDIN_EXE ${CMAKE_BINARY_DIR}/standin/standin.exe CACHE INTERNAL "")
ExternalProject_Add(standin
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/standin
  PREFIX ${CMAKE_BINARY_DIR}/standin-project
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-posix.cmake
             -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DORRIVANE_WERROR=${ORRIVANE_WERROR}
  # Its own build decides what is out of date (the scenario sources are globbed).
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ORRIVANE_STANDIN_EXE}
  INSTALL_COMMAND "")

set(STANDIN_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run_scenario.cmake CACHE INTERNAL "")

# standin_scenario(NAME <n> [INI <file>] [EXPECT_EXIT <code>] [EXPECT_OUTPUT <regex>] [FILES <file>...])
# One ctest test standin.<n>: runs `standin.exe <n>` in its own game folder;
# FILES (other modules, say) are copied next to standin.exe.
function(standin_scenario)
  cmake_parse_arguments(S "" "NAME;INI;EXPECT_EXIT;EXPECT_OUTPUT" "FILES" ${ARGN})
  string(REPLACE ";" "|" files "${S_FILES}")
  if(NOT S_NAME)
    message(FATAL_ERROR "standin_scenario: NAME missing")
  endif()
  if(NOT DEFINED S_EXPECT_EXIT)
    set(S_EXPECT_EXIT 0)
  endif()
  add_test(NAME standin.${S_NAME}
    COMMAND ${CMAKE_COMMAND}
      -DNAME=${S_NAME}
      -DSTANDIN=${ORRIVANE_STANDIN_EXE}
      -DPLUGIN=$<TARGET_FILE:Orrivane>
      -DWORKDIR=${CMAKE_BINARY_DIR}/scenarios/${S_NAME}
      -DWINEPREFIX=${ORRIVANE_WINEPREFIX}
      -DWINE_RUN=${PROJECT_SOURCE_DIR}/cmake/wine-run
      "-DINI=${S_INI}"
      "-DFILES=${files}"
      -DEXPECT_EXIT=${S_EXPECT_EXIT}
      "-DEXPECT_OUTPUT=${S_EXPECT_OUTPUT}"
      -P ${STANDIN_RUNNER})
  set_tests_properties(standin.${S_NAME} PROPERTIES
    FIXTURES_REQUIRED wine RESOURCE_LOCK documents TIMEOUT 300)
endfunction()
