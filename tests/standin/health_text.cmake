# The health figures' template: SetHealthFormat after each Setup when the file
# has one, nothing more without; a live save that changes only the template;
# saves of templates too large to apply while the game runs.
standin_scenario(NAME health_text_without_template INI ${PROJECT_SOURCE_DIR}/packaging/Orrivane.ini)
standin_scenario(NAME health_text_after_setup INI ${CMAKE_CURRENT_LIST_DIR}/health_text.ini)
standin_scenario(NAME health_text_live_save INI ${CMAKE_CURRENT_LIST_DIR}/health_text.ini)
standin_scenario(NAME health_text_huge_live_save INI ${CMAKE_CURRENT_LIST_DIR}/health_text.ini)
