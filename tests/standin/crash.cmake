# A crash ends the scenario with the exception's code as its exit status (the
# low byte of C0000005) and a last line that names the module and offset.
standin_scenario(NAME crash_is_reported EXPECT_EXIT 5
  EXPECT_OUTPUT "\\[crash\\] writing through a null pointer\n\\[standin\\] scenario crash_is_reported: CRASHED: exception C0000005 at [0-9A-Fa-f]+ \\(standin\\.exe\\+0x[0-9A-F]+\\), write of 0000000000000000\n$")
