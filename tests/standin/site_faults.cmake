# Sites the plug-in must leave alone (another patcher's jump, a page that will
# not open, a call elsewhere in the image, a jump over the site from in front
# of it) and what the bar then shows; a
# forwarded-to plug-in unloaded while the game runs.
foreach(name none a_holds_a_jump a_page_shut b_holds_a_jump b_page_shut c_holds_a_jump c_page_shut
        c_calls_into_image d_calls_into_image d_covered_by_a_jump a_covered_by_a_jump
        b_covered_by_an_indirect_jump c_covered_by_an_indirect_jump)
  standin_scenario(NAME site_faults_${name} INI ${CMAKE_CURRENT_LIST_DIR}/site_faults.ini)
endforeach()
standin_scenario(NAME site_faults_forwarded_module_unloaded INI ${CMAKE_CURRENT_LIST_DIR}/site_faults.ini
  FILES $<TARGET_FILE:Neighbour>)
