# Orrivane.ini rewritten while the game runs, on a clock the scenario drives.
standin_scenario(NAME live_tuning INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_unpatched INI ${CMAKE_CURRENT_LIST_DIR}/nametext_all_off.ini)
standin_scenario(NAME live_tuning_pieces INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_file_held INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_hard_saves INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_huge_files INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_unload INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_unload_slow_read INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
# On the real clock, with the folder's own change notices.
standin_scenario(NAME live_tuning_notices INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
# On the real clock: the library unloaded in the middle of a 16 MB reload.
foreach(after 380 400 420 440)
  standin_scenario(NAME live_tuning_unload_reload_${after} INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
endforeach()
# On the real clock: the file linked from a mod manager's folder, and the
# settings folder deleted and made again.
standin_scenario(NAME live_tuning_hard_link INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_symbolic_link INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
standin_scenario(NAME live_tuning_folder_made_again INI ${CMAKE_CURRENT_LIST_DIR}/live_tuning.ini)
