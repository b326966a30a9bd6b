# cmake -DTOOL= -DFIXER= -DINI= -DARGS=a|b -DWORKDIR= -P fix_passes.cmake
# The lines the preview suggests, pasted in as a player would: the file so
# mended must pass the preview with no warning at all.
string(REPLACE "|" ";" ARGS "${ARGS}")
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${TOOL} ${INI} ${ARGS} RESULT_VARIABLE first_exit OUTPUT_VARIABLE first_out ERROR_VARIABLE err)
string(REPLACE "\r" "" first_out "${first_out}")
file(WRITE ${WORKDIR}/first.txt "${first_out}")
if(NOT first_exit EQUAL 1)
  message(FATAL_ERROR "the preview gave exit status ${first_exit} on ${INI}, not 1:\n${first_out}${err}")
endif()
execute_process(COMMAND ${FIXER} ${WORKDIR}/first.txt ${INI} ${WORKDIR}/Orrivane.ini
  RESULT_VARIABLE fix_exit OUTPUT_VARIABLE fixes ERROR_VARIABLE fix_err)
if(NOT fix_exit EQUAL 0)
  message(FATAL_ERROR "no line to paste in the preview's output:\n${fix_err}\n${first_out}")
endif()
execute_process(COMMAND ${TOOL} ${WORKDIR}/Orrivane.ini ${ARGS}
  RESULT_VARIABLE second_exit OUTPUT_VARIABLE second_out ERROR_VARIABLE err)
if(NOT second_exit EQUAL 0 OR NOT second_out MATCHES "\nNo warnings\\.\n$")
  message(FATAL_ERROR "with the suggested lines pasted in (${fixes}) the file still has warnings "
    "(exit ${second_exit}):\n${second_out}${err}")
endif()
