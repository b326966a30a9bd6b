# The health widget: its loader (the menu sink and the UI tasks) and its driver
# (site D), through the real sink, task slots and patched site.
standin_scenario(NAME widget_loader)
standin_scenario(NAME widget_loader_any_menu)
standin_scenario(NAME widget_loader_without_string_table)
standin_scenario(NAME widget_sink_destructor_slot)
standin_scenario(NAME widget_task_without_hud)
standin_scenario(NAME widget_task_without_movie)
standin_scenario(NAME widget_driver)
standin_scenario(NAME widget_setup_waits_for_movie)
standin_scenario(NAME widget_combat_target INI ${CMAKE_CURRENT_LIST_DIR}/widget_combat.ini)
standin_scenario(NAME widget_site_d_first_slot INI ${CMAKE_CURRENT_LIST_DIR}/widget_numbers_only.ini)
standin_scenario(NAME widget_no_registry INI ${CMAKE_CURRENT_LIST_DIR}/widget_combat.ini)
