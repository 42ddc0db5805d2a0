#pragma once

#include <gtest/gtest.h>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

// A test whose user has a scratch home folder, no model checkpoint and no running bridge unless the
// test publishes one: conversions happen in this process unless a test says otherwise.
class IsolatedUserTest : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    ScopedEnvironment home{"HOME", scratch.path().c_str()};
    ScopedEnvironment hub{"HF_HOME", (scratch.path() / "hub").c_str()};
    ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", scratch.path().c_str()};
};
