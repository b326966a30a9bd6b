# Other plug-ins and HUD mods: Neighbour.dll, a plug-in that redirects sites C
# and D before Orrivane does; sites holding another patcher's jump; a HUD
# movie without the widget.
add_library(Neighbour SHARED ${CMAKE_CURRENT_LIST_DIR}/neighbour/neighbour.cpp)
set_target_properties(Neighbour PROPERTIES PREFIX "" OUTPUT_NAME Neighbour)
target_compile_options(Neighbour PRIVATE -Wall -Wextra)
add_dependencies(standin Neighbour)

standin_scenario(NAME compat_other_plugin_first FILES $<TARGET_FILE:Neighbour>)
standin_scenario(NAME compat_site_holds_a_jump)
standin_scenario(NAME compat_widget_site_holds_a_jump)
standin_scenario(NAME compat_widget_missing_from_hud)
standin_scenario(NAME compat_other_plugin_name_replaced FILES $<TARGET_FILE:Neighbour>)
