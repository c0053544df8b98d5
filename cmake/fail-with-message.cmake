# Run by CTest in place of tests that could not be built: says why, and fails.
message(FATAL_ERROR "${MESSAGE}")
