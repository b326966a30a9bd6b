# cmake -DNAME= -DINI= -DPREVIEW= -DSTANDIN= -DPLUGIN= -DRUNNER= -DWORKDIR= -DWINEPREFIX= -DWINE_RUN=
#       [-DEXPECTED=file] [-DBESIDE=file] -P compare_with_plugin.cmake
# The plug-in's own log for a settings file against the preview's: the
# stand-in runs the real DLL up to data ready on the file and saves what it
# logged; OrrivanePreview.exe then runs from the same Data\SKSE\Plugins folder
# with no argument (so it finds the file beside itself) and its log part must
# be the same lines. EXPECTED, the native tool's expected output for the file,
# must hold the same log lines too, which ties the native tool to the plug-in.
# BESIDE, a file put in the plug-in folder for the preview only, must be named
# by its "Not found".
execute_process(
  COMMAND ${CMAKE_COMMAND} -DNAME=preview_settings_log -DSTANDIN=${STANDIN} -DPLUGIN=${PLUGIN}
    -DWORKDIR=${WORKDIR} -DWINEPREFIX=${WINEPREFIX} -DWINE_RUN=${WINE_RUN} "-DINI=${INI}" -DEXPECT_EXIT=0
    -P ${RUNNER}
  RESULT_VARIABLE scenario_result OUTPUT_VARIABLE scenario_out ERROR_VARIABLE scenario_out)
if(NOT scenario_result EQUAL 0)
  message(FATAL_ERROR "stand-in scenario failed:\n${scenario_out}")
endif()
file(READ ${WORKDIR}/settings_log.txt plugin_log)

set(plugins ${WORKDIR}/data/SKSE/Plugins)
file(COPY_FILE ${PREVIEW} ${plugins}/OrrivanePreview.exe)
if(BESIDE)
  file(COPY ${BESIDE} DESTINATION ${plugins})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} ${WINE_RUN} ${plugins}/OrrivanePreview.exe
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE preview_result OUTPUT_VARIABLE preview_out ERROR_VARIABLE preview_err)
string(REPLACE "\r" "" preview_out "${preview_out}")
file(WRITE ${WORKDIR}/preview.txt "${preview_out}")

# The lines between the log markers of a preview's output.
function(log_part text out_var)
  string(FIND "${text}" "----- log -----\n" begin)
  string(FIND "${text}" "----- end of log -----\n" end)
  if(begin EQUAL -1 OR end EQUAL -1)
    set(${out_var} "<no log part>" PARENT_SCOPE)
    return()
  endif()
  math(EXPR begin "${begin} + 16")
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${text}" ${begin} ${length} part)
  set(${out_var} "${part}" PARENT_SCOPE)
endfunction()

set(failed "")
if(NOT preview_result MATCHES "^[01]$")
  string(APPEND failed "OrrivanePreview.exe exit status ${preview_result}\n${preview_err}\n")
endif()
if(NOT preview_out MATCHES "Settings file: [^\n]*data\\\\SKSE\\\\Plugins\\\\Orrivane.ini\n")
  string(APPEND failed "OrrivanePreview.exe did not read Orrivane.ini beside itself\n")
endif()
if(NOT INI AND NOT preview_out MATCHES "Not found")
  string(APPEND failed "OrrivanePreview.exe did not report the missing file\n")
endif()
if(BESIDE)
  get_filename_component(beside_name ${BESIDE} NAME)
  if(NOT preview_out MATCHES "lies \"${beside_name}\"")
    string(APPEND failed "OrrivanePreview.exe did not name ${beside_name} beside the missing file\n")
  endif()
endif()
log_part("${preview_out}" preview_log)
if(NOT preview_log STREQUAL plugin_log)
  string(APPEND failed "OrrivanePreview.exe's log differs from the plug-in's:\n--- plug-in\n${plugin_log}--- preview\n${preview_log}\n")
endif()
if(EXPECTED)
  file(READ ${EXPECTED} expected)
  log_part("${expected}" expected_log)
  # The native expectations write the file's path as <ini>.
  set(plugin_log_ini "${plugin_log}")
  if(preview_out MATCHES "Settings file: ([^\n]*)\n")
    string(REPLACE "${CMAKE_MATCH_1}" "<ini>" plugin_log_ini "${plugin_log}")
  endif()
  if(NOT expected_log STREQUAL plugin_log_ini)
    string(APPEND failed "${EXPECTED}: the native tool's log differs from the plug-in's:\n--- plug-in\n${plugin_log_ini}--- native\n${expected_log}\n")
  endif()
endif()
if(failed)
  # Wine's own messages and exit status, when it said anything.
  if(NOT preview_err STREQUAL "")
    string(APPEND failed "--- OrrivanePreview.exe's error stream:\n${preview_err}\n")
  endif()
  message(FATAL_ERROR "${failed}")
endif()
