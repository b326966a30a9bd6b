# The settings file read at data ready and the dump that follows it.
standin_scenario(NAME settings_every_section INI ${CMAKE_CURRENT_LIST_DIR}/settings_every_section.ini)
standin_scenario(NAME settings_no_file)
standin_scenario(NAME settings_read_once_at_start INI ${PROJECT_SOURCE_DIR}/packaging/Orrivane.ini)
