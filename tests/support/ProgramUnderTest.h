#pragma once
// What the end-to-end tests need to start the real program: where it is, and the number of a
// virtual X server that chose a free display itself.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

// The program, built beside every test binary.
inline std::filesystem::path ProgramPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "RuvakiSendoru";
}

// Reads the display name that `Xvfb -displayfd N` writes to its end of a pipe; empty when the
// server says nothing within 20 s. Closes fd.
inline std::string ReadDisplayName(int fd) {
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    number += c;
  }
  ::close(fd);
  const std::size_t newline = number.find('\n');
  return newline == std::string::npos ? std::string() : ":" + number.substr(0, newline);
}
