# cmake -DNAME= -DSTANDIN= -DPLUGIN= -DWORKDIR= -DWINEPREFIX= -DWINE_RUN=
#       [-DINI=] [-DFILES=a|b] [-DEXPECT_EXIT=] [-DEXPECT_OUTPUT=] -P run_scenario.cmake
# Prepares a game folder for one scenario, clears the old log and runs it under Wine.
foreach(v NAME STANDIN PLUGIN WORKDIR WINEPREFIX WINE_RUN)
  if(NOT ${v})
    message(FATAL_ERROR "run_scenario: ${v} not given")
  endif()
endforeach()
if(NOT DEFINED EXPECT_EXIT OR EXPECT_EXIT STREQUAL "")
  set(EXPECT_EXIT 0)
endif()

file(REMOVE_RECURSE ${WORKDIR})
set(plugins ${WORKDIR}/data/SKSE/Plugins)
file(MAKE_DIRECTORY ${plugins})
file(COPY ${STANDIN} DESTINATION ${WORKDIR})
file(COPY_FILE ${PLUGIN} ${plugins}/Orrivane.dll)
if(INI)
  file(COPY_FILE ${INI} ${plugins}/Orrivane.ini)
endif()
if(FILES)
  string(REPLACE "|" ";" files "${FILES}")
  file(COPY ${files} DESTINATION ${WORKDIR})
endif()

# The log of an earlier run, under every user of the prefix.
file(GLOB old_logs ${WINEPREFIX}/drive_c/users/*/Documents/My\ Games/Skyrim\ Special\ Edition/SKSE/Orrivane.log*)
if(old_logs)
  file(REMOVE ${old_logs})
endif()

get_filename_component(exe_name ${STANDIN} NAME)
# Output goes to files, not pipes: a wineserver that this run happens to
# start would inherit a pipe and keep us waiting until it exits. The stand-in
# writes its transcript unbuffered, line by line, so a crash leaves every step
# up to it; Wine's own messages (and its exit status, said by wine-run) go to
# a file of their own, so that they never mix into the transcript a test reads.
set(transcript ${WORKDIR}/transcript.txt)
set(wine_log ${WORKDIR}/wine.txt)
# Said first: a run that ctest itself has to end still says where its
# transcript is. The time limit is for a hung run, not a slow one: under a
# fully loaded machine a scenario that measures reloads of a 16 MB file took
# 48 s. Ours (280 s) ends a hung run and reports it before ctest's (300 s).
message("run_scenario: ${exe_name} ${NAME}: transcript ${transcript}, Wine's messages ${wine_log}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} ${WINE_RUN} ${WORKDIR}/${exe_name} ${NAME}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE exit_code
  OUTPUT_FILE ${transcript}
  ERROR_FILE ${wine_log}
  TIMEOUT 280)
file(READ ${transcript} out)
string(REPLACE "\r" "" out "${out}")
file(WRITE ${transcript} "${out}")
execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${transcript})

set(failed "")
if(NOT "${exit_code}" STREQUAL "${EXPECT_EXIT}")
  string(APPEND failed "exit code ${exit_code}, expected ${EXPECT_EXIT}\n")
endif()
if(EXPECT_OUTPUT AND NOT out MATCHES "${EXPECT_OUTPUT}")
  string(APPEND failed "output does not match: ${EXPECT_OUTPUT}\n")
endif()
if(failed)
  file(READ ${wine_log} wine_said)
  if(NOT wine_said STREQUAL "")
    message("--- Wine's error stream (${wine_log}):\n${wine_said}")
  endif()
  if(out STREQUAL "")
    string(APPEND failed "The stand-in printed nothing: it never got to its first step. ")
    if(wine_said STREQUAL "")
      string(APPEND failed "Wine said nothing either.\n")
    else()
      string(APPEND failed "Wine's error stream above tells why.\n")
    endif()
  else()
    string(REGEX MATCH "[^\n]*[^\n ][^\n]*[\n ]*$" last "${out}")
    string(STRIP "${last}" last)
    string(APPEND failed "Its last line that is not blank: ${last}\n")
  endif()
  message(FATAL_ERROR "scenario ${NAME}: ${failed}")
endif()
