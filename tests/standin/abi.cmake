# The MSVC-ABI game side checks itself: the checked call catches a broken
# non-volatile register or stack pointer, and a result read wider than the
# game defines it goes wrong. The four *_fails_* scenarios are expected to fail, in exactly
# the way their output shows.
standin_scenario(NAME abi_checked_call_self_test)
standin_scenario(NAME abi_narrow_results_have_garbage_above)
standin_scenario(NAME abi_clobber_fails_the_scenario EXPECT_EXIT 1
  EXPECT_OUTPUT "\\[game\\] FAULT self-test routine: R12 not preserved \\(was 0x5E47000000001212, now 0x0000000000000000\\)\n\\[standin\\] scenario abi_clobber_fails_the_scenario: FAILED \\(1 checks\\)")
standin_scenario(NAME abi_misaligned_game_call_fails_the_scenario EXPECT_EXIT 1
  EXPECT_OUTPUT "\\[game\\] FAULT self-test routine: SetEnemyBarText was called with a misaligned stack from 0x[0-9A-F]+\n\\[standin\\] scenario abi_misaligned_game_call_fails_the_scenario: FAILED \\(1 checks\\)")
standin_scenario(NAME abi_sink_clobber_fails_the_scenario EXPECT_EXIT 1
  EXPECT_OUTPUT "\\[game\\] FAULT menu event sink entry 1: RBX not preserved \\(was 0x5E47000000000B1B, now 0x0000000000000000\\)\n\\[standin\\] scenario abi_sink_clobber_fails_the_scenario: FAILED \\(1 checks\\)")
standin_scenario(NAME abi_lookup_result_read_as_int_fails EXPECT_EXIT 1
  EXPECT_OUTPUT "\\[game\\] FAULT RefDisplayName: 0000000000000000 is no reference of the game\n\\[abi\\] wolf looked up as int: \n\\[standin\\] scenario abi_lookup_result_read_as_int_fails: FAILED \\(1 checks\\)")
