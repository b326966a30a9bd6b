# Shared settings and helpers for every target of the project.

# The warnings of every target of our own (third-party code such as GoogleTest
# keeps its own). The presets, and so test.sh and CI, turn them into errors.
option(ORRIVANE_WERROR "Treat compiler warnings as errors" OFF)
add_library(orrivane_warnings INTERFACE)
target_compile_options(orrivane_warnings INTERFACE -Wall -Wextra -Wshadow -Wcast-qual
  -Wmissing-declarations -Wno-missing-field-initializers $<$<BOOL:${ORRIVANE_WERROR}>:-Werror>)
# The plug-in's own code (every target built from src/, in every preset) also
# keeps its integer conversions explicit; src/CMakeLists.txt applies these.
set(ORRIVANE_CONVERSION_WARNINGS -Wconversion -Wsign-conversion)

# Everything includes from src/: #include "config/settings.h".
add_library(orrivane_headers INTERFACE)
target_include_directories(orrivane_headers INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(orrivane_headers INTERFACE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
target_link_libraries(orrivane_headers INTERFACE orrivane_warnings)
# The one version of the mod is the project's (CMakeLists.txt): the archive's
# name, the version resources, the preview's --version and the README follow it.
target_compile_definitions(orrivane_headers INTERFACE ORRIVANE_VERSION_TEXT="${PROJECT_VERSION}")

# The licence (LICENSE): its name on its first line, the copyright line below.
# The version resources' LegalCopyright says both.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ORRIVANE_LICENSE_NAME LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ORRIVANE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ORRIVANE_LICENSE_NAME OR NOT ORRIVANE_COPYRIGHT)
  message(FATAL_ERROR "LICENSE: no licence name on its first line or no line \"Copyright ...\"")
endif()
set(ORRIVANE_LEGAL_COPYRIGHT "${ORRIVANE_COPYRIGHT}; ${ORRIVANE_LICENSE_NAME}")

# orrivane_version_resource(TARGET DESCRIPTION)
# Gives a Windows DLL or program the version resource that Windows' file
# properties and mod managers show: the project's version, the file's own
# description.
function(orrivane_version_resource target description)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(ORRIVANE_RC_FILETYPE VFT_DLL)
    set(ORRIVANE_RC_FILENAME ${name}.dll)
  else()
    set(ORRIVANE_RC_FILETYPE VFT_APP)
    set(ORRIVANE_RC_FILENAME ${name}.exe)
  endif()
  set(ORRIVANE_RC_NAME ${name})
  set(ORRIVANE_RC_DESCRIPTION ${description})
  set(ORRIVANE_VERSION_TWEAK 0)
  if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
    set(ORRIVANE_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

if(WIN32)
  # A build folder keeps the compiler it was first configured with, whatever
  # the toolchain file says later.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "${CMAKE_BINARY_DIR} was configured with ${CMAKE_CXX_COMPILER}; the Windows build is "
      "clang's now (cmake/mingw-w64-clang.cmake): configure it afresh, e.g. cmake --preset windows --fresh")
  endif()
  # One self-contained binary: libstdc++, libgcc and winpthread inside.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The same commit gives the same binaries and PDBs in any folder: the
  # compiles and links name the source folder relatively (the command lines
  # are kept in the debug info), the compilation folder is ".", and the link
  # of a shipped binary makes the paths absolute under one fixed name.
  set(launcher ${PROJECT_SOURCE_DIR}/cmake/relative-source-paths ${PROJECT_SOURCE_DIR})
  foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_${lang}_LINKER_LAUNCHER ${launcher})
  endforeach()
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-compilation-dir=.>)
  file(RELATIVE_PATH build_folder ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set(ORRIVANE_FIXED_BUILD_FOLDER /orrivane/${build_folder})
  # GoogleTest from Debian's sources, built with the cross compiler.
  if(NOT TARGET gtest)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  endif()
  set(ORRIVANE_GTEST gtest gtest_main)

  # orrivane_shipped_binary(TARGET)
  # A binary that players get (the plug-in DLL, the preview): a PDB beside it
  # (<name>.pdb), which crash loggers and debuggers on Windows read, named in
  # the binary's debug directory by its file name alone, so that it is found
  # beside the binary on any machine. The binary keeps no symbol table and no
  # DWARF (the MinGW-w64 runtime's libraries bring some): the PDB has them.
  # The build's binary is the one that ships.
  find_program(ORRIVANE_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
  function(orrivane_shipped_binary target)
    target_link_options(${target} PRIVATE -Wl,--pdb= -Wl,--Xlink=-pdbaltpath:%_PDB% -Wl,--gc-sections
      -Wl,--Xlink=-Brepro -Wl,--Xlink=-pdbsourcepath:${ORRIVANE_FIXED_BUILD_FOLDER})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${ORRIVANE_OBJCOPY} --strip-all $<TARGET_FILE:${target}>
      VERBATIM)
  endfunction()

  # One Wine prefix per build folder and one wineserver per test run.
  set(ORRIVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  add_test(NAME wine.start COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix start ${ORRIVANE_WINEPREFIX})
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  add_test(NAME wine.stop COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine-prefix stop ${ORRIVANE_WINEPREFIX})
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
elseif(NOT ORRIVANE_WASM)
  find_package(GTest REQUIRED)
  set(ORRIVANE_GTEST GTest::gtest GTest::gtest_main)
  if(ORRIVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
  endif()
  if(ORRIVANE_SANITIZE_THREAD)
    # Fences (the patch writes) are beyond its model: the thread tests use none.
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    add_link_options(-fsanitize=thread)
  endif()
endif()

# orrivane_test(NAME SOURCES ... LIBS ... [DOCUMENTS])
# A GoogleTest program run as one ctest test. In the cross build it runs under
# Wine; DOCUMENTS marks tests that use the prefix's documents folder (the log
# lands there), which run one at a time.
function(orrivane_test name)
  cmake_parse_arguments(T "DOCUMENTS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE orrivane_headers ${T_LIBS} ${ORRIVANE_GTEST})
  add_test(NAME ${name} COMMAND ${name})
  if(WIN32)
    # A hung Wine program fails its test instead of holding the whole run.
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300
      ENVIRONMENT "WINEPREFIX=${ORRIVANE_WINEPREFIX}")
    if(T_DOCUMENTS)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK documents)
    endif()
  endif()
endfunction()
