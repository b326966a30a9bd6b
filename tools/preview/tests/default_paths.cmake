# cmake -DTOOL= -DWORKDIR= -P default_paths.cmake
# The Linux preview given no path: it reads Orrivane.ini beside itself, else
# the one in ../Data/SKSE/Plugins/ seen from its folder, and when neither is
# there it names both places. A FIFO given as the file is refused at once
# (reading one would wait for a writer that never comes).
file(REMOVE_RECURSE ${WORKDIR})
set(tools ${WORKDIR}/game/tools)
set(plugins ${WORKDIR}/game/Data/SKSE/Plugins)
file(MAKE_DIRECTORY ${tools} ${plugins})
file(COPY ${TOOL} DESTINATION ${tools})
get_filename_component(name ${TOOL} NAME)
set(copy ${tools}/${name})

function(run out_var code_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  set(${out_var} "${out}${err}" PARENT_SCOPE)
  set(${code_var} "${code}" PARENT_SCOPE)
endfunction()

set(failed "")
run(out code ${copy})
if(NOT code EQUAL 1 OR NOT out MATCHES "Not found: there is no Orrivane.ini beside the tool, in ${tools}/, nor in ${plugins}/")
  string(APPEND failed "without any file (exit ${code}):\n${out}\n")
endif()

file(WRITE ${plugins}/Orrivane.ini "[Main]\nDisplayCombatTarget=true\n[EnemyNameText]\n\${name}\n")
run(out code ${copy})
if(NOT code EQUAL 0 OR NOT out MATCHES "Settings file: ${plugins}/Orrivane.ini\n" OR NOT out MATCHES "DisplayCombatTarget  =  1")
  string(APPEND failed "with the file in Data/SKSE/Plugins (exit ${code}):\n${out}\n")
endif()

file(WRITE ${tools}/Orrivane.ini "[EnemyNameText]\n\${name}\n")
run(out code ${copy})
if(NOT code EQUAL 0 OR NOT out MATCHES "Settings file: ${tools}/Orrivane.ini\n" OR NOT out MATCHES "DisplayCombatTarget  =  0")
  string(APPEND failed "with a file beside the tool too (exit ${code}):\n${out}\n")
endif()

execute_process(COMMAND mkfifo ${WORKDIR}/fifo.ini RESULT_VARIABLE made)
if(made EQUAL 0)
  run(out code ${copy} ${WORKDIR}/fifo.ini)
  if(NOT code EQUAL 2 OR NOT out MATCHES "is not an ordinary file")
    string(APPEND failed "a FIFO as the file (exit ${code}):\n${out}\n")
  endif()
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
