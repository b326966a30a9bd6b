# cmake -DTOOL= -DFIXER= -DINI= -DARGS=a|b -DWORKDIR= -P fix_passes.cmake
# The lines the preview suggests, pasted in as a player would, and the preview
# run again, until it has no warning left; each round must offer a line to
# paste. A line with several faults may take a round for each.
string(REPLACE "|" ";" ARGS "${ARGS}")
file(MAKE_DIRECTORY ${WORKDIR})
set(kMaxRounds 3)
set(current ${INI})
set(history "")
foreach(round RANGE 1 ${kMaxRounds})
  execute_process(COMMAND ${TOOL} ${current} ${ARGS} RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  file(WRITE ${WORKDIR}/round${round}.txt "${out}")
  if(round GREATER 1 AND exit_code EQUAL 0 AND out MATCHES "\nNo warnings\\.\n$")
    return()
  endif()
  if(NOT exit_code EQUAL 1)
    message(FATAL_ERROR "round ${round}: the preview gave exit status ${exit_code} on ${current}, not 1:\n${out}${err}")
  endif()
  set(next ${WORKDIR}/Orrivane.${round}.ini)
  execute_process(COMMAND ${FIXER} ${WORKDIR}/round${round}.txt ${current} ${next}
    RESULT_VARIABLE fix_exit OUTPUT_VARIABLE fixes ERROR_VARIABLE fix_err)
  if(NOT fix_exit EQUAL 0)
    message(FATAL_ERROR "round ${round}: no line to paste in the preview's output (pasted so far: ${history}):\n"
      "${fix_err}\n${out}")
  endif()
  string(APPEND history "${fixes}")
  set(current ${next})
endforeach()
execute_process(COMMAND ${TOOL} ${current} ${ARGS} RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(FATAL_ERROR "with the suggested lines pasted in over ${kMaxRounds} rounds (${history}) the file still has "
  "warnings (exit ${exit_code}):\n${out}${err}")
