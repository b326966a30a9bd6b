# Cross build for 64-bit Windows with clang and lld, on Debian's MinGW-w64
# runtime: the headers and import libraries of mingw-w64, and libstdc++,
# libgcc and winpthread of the posix MinGW-w64 g++ (GoogleTest needs
# std::mutex, which the win32 thread model lacks). clang writes CodeView, lld
# a PDB from it, which Windows' debuggers and crash loggers read.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORRIVANE_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(ORRIVANE_CLANG NAMES clang-14 clang REQUIRED)
find_program(ORRIVANE_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER ${ORRIVANE_CLANG})
set(CMAKE_CXX_COMPILER ${ORRIVANE_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${ORRIVANE_MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ORRIVANE_MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${ORRIVANE_MINGW_TRIPLE}-windres)
set(CMAKE_SYSROOT /usr/${ORRIVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ORRIVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The posix g++'s own folder (Debian names it <version>-posix, which clang 14
# does not recognise as a GCC installation): its libstdc++ headers and its
# libraries, asked of that g++ so that a newer Debian's version follows.
execute_process(COMMAND ${ORRIVANE_MINGW_TRIPLE}-g++-posix -print-libgcc-file-name
  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT EXISTS "${libgcc}")
  message(FATAL_ERROR "mingw-w64-clang: no ${ORRIVANE_MINGW_TRIPLE}-g++-posix (scripts/deps.sh installs it)")
endif()
get_filename_component(ORRIVANE_MINGW_GCC_DIR ${libgcc} DIRECTORY)
set(cxx ${ORRIVANE_MINGW_GCC_DIR}/include/c++)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${cxx} -isystem ${cxx}/${ORRIVANE_MINGW_TRIPLE} -isystem ${cxx}/backward")
# CodeView only (no DWARF) in every object; a binary gets a PDB where its link
# asks for one (orrivane_pdb).
# Each function and datum in a section of its own, so that a link can drop
# what nothing uses (orrivane_shipped_binary).
string(APPEND CMAKE_C_FLAGS_INIT " -g -gcodeview -ffunction-sections -fdata-sections")
string(APPEND CMAKE_CXX_FLAGS_INIT " -g -gcodeview -ffunction-sections -fdata-sections")
# A link sees the compile flags too: -nostdinc++ and -gcodeview are no news there.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -L${ORRIVANE_MINGW_GCC_DIR} -pthread -Wno-unused-command-line-argument")
endforeach()

# Every Windows program of the build runs under Wine, with the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
