#pragma once
#include <unistd.h>

#include <cerrno>

#include <utility>

// An open file descriptor of the system, closed when its owner goes. Move-only: one owner at a
// time, so no descriptor is closed twice or left open.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up to a caller that closes it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes now; errno is kept, so that a failure's reason survives the clean-up after it.
  void Close() {
    if (fd_ < 0) return;
    const int error = errno;
    ::close(std::exchange(fd_, -1));
    errno = error;
  }

 private:
  int fd_;
};
