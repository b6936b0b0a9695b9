#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "platform/FolderItem.h"

namespace {

using std::chrono::milliseconds;

// How long a later start waits for the running copy's answer before it tries the lock again.
constexpr int kAnswerWaitMs = 1000;

// The running copy listens in the abstract namespace: no file to leave behind, and the name goes
// with the process. It names the user and the lock file, so each preferences folder has its own.
std::string SocketName(const struct stat& lockFile) {
  return "RuvakiSendoru-" + std::to_string(::getuid()) + "-" + std::to_string(lockFile.st_dev) +
         "-" + std::to_string(lockFile.st_ino);
}

socklen_t AddressOf(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);  // after the leading NUL
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Asks the copy listening under name to show itself; true when it answers that it did. Never
// blocks longer than the wait for the answer: a copy too busy to take the request is not asked.
bool AskToShow(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  const socklen_t length = AddressOf(name, address);
  bool shown = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
    pollfd answer{fd, POLLIN, 0};
    char c = 0;
    shown = ::poll(&answer, 1, kAnswerWaitMs) == 1 && ::read(fd, &c, 1) == 1 && c == '1';
  }
  ::close(fd);
  return shown;
}

}  // namespace

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const FolderItem& folder, int waitMs) {
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  const std::string path = (folder.Path() / FileName).string();
  // Never through a link, and only a regular file.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return lock;
  }
  const std::string name = SocketName(st);
  const auto end = std::chrono::steady_clock::now() + milliseconds(waitMs);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock->lockFd_ = fd;
      lock->Listen(name.c_str());
      return lock;
    }
    // A file system that cannot lock at all leaves nothing to coordinate with.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return lock;
    }
    if (AskToShow(name) || std::chrono::steady_clock::now() >= end) {
      ::close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
}

InstanceLock::~InstanceLock() {
  notifier_.reset();
  if (serverFd_ >= 0) ::close(serverFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

void InstanceLock::Listen(const char* name) {
  if (!QCoreApplication::instance()) return;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un address;
  const socklen_t length = AddressOf(name, address);
  // A copy that has just gone may hold the name a moment longer than its lock.
  for (int tries = 0; ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0; ++tries) {
    if (errno != EADDRINUSE || tries == 25) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  if (::listen(fd, 8) != 0) {
    ::close(fd);
    return;
  }
  serverFd_ = fd;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Answer(); });
}

// Each connection is one request to be shown; the answer is one byte, "1" when shown. Without it
// the later start tries the lock again.
void InstanceLock::Answer() {
  for (;;) {
    const int client = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    if (ShowRequested && ShowRequested()) (void)!::write(client, "1", 1);
    ::close(client);
  }
}
