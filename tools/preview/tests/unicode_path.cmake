# cmake -DPREVIEW= -DWINE_RUN= -DINI= -DEXPECTED= -DARGS=a|b -DWORKDIR= -P unicode_path.cmake
# OrrivanePreview.exe in a folder whose name has blanks and letters beyond the
# ANSI code page (Cyrillic, on a Western language setting): given the file's
# path, and started with no argument as a double-click starts it, it reads the
# file beside itself, names the path as it stands, and says the rest as it
# does for any path: the native expectations (made with ARGS), from their
# second line on; with no argument, up to the bar's table of enemies.
string(REPLACE "|" ";" ARGS "${ARGS}")
set(folder "${WORKDIR}/Моды и настройки Ö")
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE ${INI} "${folder}/Orrivane.ini")
file(COPY_FILE ${PREVIEW} "${folder}/OrrivanePreview.exe")
file(READ ${EXPECTED} expected)
string(FIND "${expected}" "\n" first_line_end)
string(SUBSTRING "${expected}" ${first_line_end} -1 expected_rest)
string(REPLACE "/" "\\" windows_folder "Z:${folder}")
set(expected_head "Settings file: ${windows_folder}\\Orrivane.ini\nNote: the plug-in names its settings file in the \
code page of the Windows language setting, which cannot spell this path: in the game it would not find a file here. \
The preview reads a copy.")

set(failed "")
foreach(way argument double_click)
  set(args "")
  set(want "${expected_head}${expected_rest}")
  if(way STREQUAL "argument")
    set(args "${folder}/Orrivane.ini" ${ARGS})
  endif()
  execute_process(COMMAND ${WINE_RUN} "${folder}/OrrivanePreview.exe" ${args}
    WORKING_DIRECTORY ${WORKDIR}
    RESULT_VARIABLE exit_code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r" "" out "${out}")
  file(WRITE "${WORKDIR}/${way}.txt" "${out}")
  if(way STREQUAL "double_click")
    foreach(text want out)
      string(FIND "${${text}}" "\nThe enemy health bar" table)
      string(SUBSTRING "${${text}}" 0 ${table} ${text})
    endforeach()
  endif()
  if(NOT exit_code EQUAL 1)
    string(APPEND failed "${way}: exit status ${exit_code}, expected 1\n${out}${err}\n")
  elseif(NOT out STREQUAL want)
    string(APPEND failed "${way}: the output differs (${WORKDIR}/${way}.txt); expected:\n"
      "${want}\nactual:\n${out}${err}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
