# The enemy bar's name through the patched sites A, B and C.
standin_scenario(NAME name_sites INI ${CMAKE_CURRENT_LIST_DIR}/nametext_colors.ini)
standin_scenario(NAME name_all_switches_off INI ${CMAKE_CURRENT_LIST_DIR}/nametext_all_off.ini)
standin_scenario(NAME name_orrivane_off INI ${CMAKE_CURRENT_LIST_DIR}/nametext_orrivane_off.ini)
standin_scenario(NAME name_no_room_below_image INI ${CMAKE_CURRENT_LIST_DIR}/nametext_colors.ini)
standin_scenario(NAME name_huge_texts)
standin_scenario(NAME name_sites_kept INI ${CMAKE_CURRENT_LIST_DIR}/nametext_colors.ini)
