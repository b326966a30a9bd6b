# The preview's hints, the text helpers and the bar page: the sources the tool,
# the fuzz target and the benchmark share, so a new rule file is listed once.
set(preview_hint_sources
  ${CMAKE_CURRENT_LIST_DIR}/preview_hints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_fates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_entry_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_switch_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_widget_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_band_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_twice_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_template_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_template_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_health.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_lookalike_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_html_text.cpp)
# The report on a file that the tool prints and the settings page shows: the
# log, the bars and their page.
set(preview_report_sources
  ${CMAKE_CURRENT_LIST_DIR}/preview_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_html.cpp)
