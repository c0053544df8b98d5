// The fixture of the tests of a replaced output: they run quillbeat as built
// (a temporary file that vanishes by itself where the file system has them)
// and its test copy that must use a named temporary file, as on a file system
// without them. For users the two behave alike.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli_support.h"

class CliOutput : public ::testing::TestWithParam<bool> {
  public:
    static std::string ParamName(const ::testing::TestParamInfo<bool>& info) {
        return info.param ? "Named" : "Unnamed";
    }

  protected:
    bool NamedTemp() const { return GetParam(); }
    std::string Program() const { return NamedTemp() ? QUILLBEAT_NAMED_TEMP_EXE : QUILLBEAT_EXE; }
    CliResult Run(const ScratchDir& dir, const std::vector<std::string>& args,
                  const std::vector<std::string>& launcher = {}) const {
        return RunQuillbeat(dir, args, launcher, Program());
    }
};
