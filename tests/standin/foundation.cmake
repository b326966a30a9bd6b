# The handshake with the host, and the demo of ./build.sh.
foreach(name refusal_editor refusal_runtime_above refusal_runtime_hex_case refusal_messaging_missing
             refusal_messaging_v0 refusal_task_missing refusal_task_v1 query_accepted query_accepts_high_versions
             load_and_messages
             unload_releases_blocks_then_closes_log game_unpatched)
  standin_scenario(NAME ${name})
endforeach()
standin_scenario(NAME demo INI ${PROJECT_SOURCE_DIR}/packaging/Orrivane.ini EXPECT_OUTPUT "scenario demo: passed")
standin_scenario(NAME release_ref_frees_at_low_ten_bits INI ${CMAKE_CURRENT_LIST_DIR}/widget_combat.ini)
