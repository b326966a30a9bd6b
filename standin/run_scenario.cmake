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
# Output goes to a file, not a pipe: a wineserver that this run happens to
# start would inherit the pipe and keep us waiting until it exits.
set(transcript ${WORKDIR}/transcript.txt)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} ${WINE_RUN} ${WORKDIR}/${exe_name} ${NAME}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE exit_code
  OUTPUT_FILE ${transcript}
  ERROR_FILE ${transcript}
  TIMEOUT 50)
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
  message(FATAL_ERROR "scenario ${NAME}: ${failed}")
endif()
