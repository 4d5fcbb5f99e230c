#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

// The most resident memory the process has held since this object was made, less what it held
// then. The heap is trimmed first, so that memory freed earlier and still kept by the allocator
// does not hide new use; the kernel's high-water mark is reset to the current size
// (/proc/self/clear_refs, Linux 4.0 and later).
class PeakMemory {
 public:
  PeakMemory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    startKb_ = StatusKb("VmRSS:");
  }

  double GrowthMb() const { return static_cast<double>(StatusKb("VmHWM:") - startKb_) / 1024; }

 private:
  static long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
      long kilobytes = 0;
      if (name == key && status >> kilobytes) return kilobytes;
      std::getline(status, name);
    }
    return 0;
  }

  long startKb_ = 0;
};
