#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "platform/runtime/progress.h"

// Progress sinks for tests of long work. A report reaches the sink only once some milliseconds
// have passed since the last one (or the stage's start), so these sinks let that time pass: the
// next report then reaches Update, whatever the machine's speed.
inline void LetAnUpdateBecomeDue() { std::this_thread::sleep_for(std::chrono::milliseconds(25)); }

// Cancels at the Nth update of its stage (the first by default), as the user's cancel button
// would, and keeps what was reported up to then.
class CancellingSink : public ProgressSink {
 public:
  explicit CancellingSink(std::size_t cancelAt = 1) : cancelAt_(cancelAt) {}

  void Begin(const AnsiString& what, std::uint64_t total) override {
    stage = what;
    this->total = total;
    reported.clear();
    LetAnUpdateBecomeDue();
  }
  void Update(std::uint64_t done) override {
    reported.push_back(done);
    if (reported.size() == cancelAt_) throw EAbort();
    LetAnUpdateBecomeDue();
  }

  AnsiString stage;
  std::uint64_t total = 0;
  std::vector<std::uint64_t> reported;

 private:
  std::size_t cancelAt_;
};

// Keeps every stage and the figures reported in it. The first `slowUpdates` updates of a stage
// also let time pass, so that the reports after each of them reach the sink too.
class RecordingSink : public ProgressSink {
 public:
  explicit RecordingSink(std::size_t slowUpdates = 4) : slowUpdates_(slowUpdates) {}

  struct Stage {
    AnsiString what;
    std::uint64_t total = 0;
    std::vector<std::uint64_t> done;
  };

  void Begin(const AnsiString& what, std::uint64_t total) override {
    stages_.push_back({what, total, {}});
    LetAnUpdateBecomeDue();
  }
  void Update(std::uint64_t done) override {
    stages_.back().done.push_back(done);
    if (stages_.back().done.size() <= slowUpdates_) LetAnUpdateBecomeDue();
  }

  const std::vector<Stage>& Stages() const { return stages_; }

  // The stage of this name, or null.
  const Stage* Find(const AnsiString& what) const {
    for (const Stage& stage : stages_) {
      if (stage.what == what) return &stage;
    }
    return nullptr;
  }

 private:
  std::size_t slowUpdates_;
  std::vector<Stage> stages_;
};
