#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

// Another program's add, as far as the lock goes: a descriptor of its own holds the exclusive
// lock on the whole data file while this lives, or until Release.
class HeldLock {
 public:
  explicit HeldLock(const std::string& fileName)
      : fd_(::open(fileName.c_str(), O_RDWR | O_CLOEXEC)) {
    held_ = fd_ >= 0 && Set(F_WRLCK);
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  bool Held() const { return held_; }
  // Lets go, as the other program would once its add is done.
  void Release() { Set(F_UNLCK); }

 private:
  bool Set(short type) {
    struct flock whole {};
    whole.l_type = type;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }

  int fd_;
  bool held_ = false;
};
