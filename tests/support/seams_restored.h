#pragma once

#include <gtest/gtest.h>

// Gives back, after every test, what the program has in place of each test seam, whatever the
// test did: installed by the test programs' main functions, so that no clock, hook, memory
// figure, separator or answer a test set reaches the next one.

// The runtime library's seams (platform/runtime/test_seams.h).
class RuntimeSeamsRestored : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo& test) override;
};

// The widgets library's seams (platform/widgets/test_seams.h) and the runtime library's.
class SeamsRestored : public RuntimeSeamsRestored {
 public:
  void OnTestEnd(const ::testing::TestInfo& test) override;
};
