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
#include <utility>

#include "platform/FolderItem.h"

namespace {

using std::chrono::milliseconds;

// How long a later start waits for the running copy's answer before it tries the lock again.
constexpr int kAnswerWaitMs = 1000;
// How long a start waits for a save of another process to let go of the folder before it takes
// away what has the lock file's name.
constexpr int kFolderWaitMs = 2000;
// Rounds of opening the lock file that a start may lose to others changing its name meanwhile.
constexpr int kMostRounds = 10;

// A descriptor, closed with its owner.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Entry {
  Opened,   // the lock file, open
  Odd,      // something that is not a lock file of ours has the name
  Changed,  // the name changed while it was being opened
  NoFile,   // nothing has the name, and the folder takes no file
};

// Opens the lock file in the folder dir, making it when nothing has the name; st is what has the
// name. Only a regular file of the user's own will do, or of the folder's owner (root playing in a
// player's folder); a FIFO or a device is never opened.
Entry OpenLockFile(int dir, uid_t folderOwner, Descriptor& fd, struct stat& st) {
  const char* name = InstanceLock::FileName;
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return Entry::NoFile;
    fd = Descriptor(::openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return errno == EEXIST ? Entry::Changed : Entry::NoFile;
    return ::fstat(fd.Get(), &st) == 0 ? Entry::Opened : Entry::NoFile;
  }
  if (!S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != folderOwner))
    return Entry::Odd;
  // Read-only where the file or its file system takes no writing: a lock holds all the same.
  fd = Descriptor(::openat(dir, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) fd = Descriptor(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return errno == ENOENT ? Entry::Changed : Entry::Odd;
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, st)) return Entry::Changed;
  return Entry::Opened;
}

// Whether the lock file's name still leads to the file st describes.
bool StillNamed(int dir, const struct stat& st) {
  struct stat now {};
  return ::fstatat(dir, InstanceLock::FileName, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(now, st);
}

// Takes away what has the lock file's name, unless it has changed since it was seen; 0, or why it
// could not. Under the folder's lock, so that two starts never take away each other's new file.
int TakeAway(const FolderItem& folder, int dir, const struct stat& seen) {
  const std::unique_ptr<FolderLock> guard = FolderLock::Acquire(folder, kFolderWaitMs);
  if (!guard) return EWOULDBLOCK;
  struct stat now {};
  if (::fstatat(dir, InstanceLock::FileName, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
      !SameFile(now, seen))
    return 0;
  if (::unlinkat(dir, InstanceLock::FileName, S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) != 0)
    return errno;
  return 0;
}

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

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const FolderItem& folder, int waitMs,
                                                    Refusal* refusal) {
  Refusal ignored;
  if (!refusal) refusal = &ignored;
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  const Descriptor dir(::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat folderStat {};
  if (!dir || ::fstat(dir.Get(), &folderStat) != 0) return lock;
  const auto end = std::chrono::steady_clock::now() + milliseconds(waitMs);
  for (int round = 0; round < kMostRounds; ++round) {
    Descriptor fd;
    struct stat st {};
    switch (OpenLockFile(dir.Get(), folderStat.st_uid, fd, st)) {
      case Entry::Opened: break;
      case Entry::NoFile: return lock;
      case Entry::Changed: continue;
      case Entry::Odd:
        if (const int error = TakeAway(folder, dir.Get(), st); error != 0) {
          *refusal = {Refusal::Unusable, (folder.Path() / FileName).string(), error};
          return nullptr;
        }
        continue;
    }
    const std::string name = SocketName(st);
    for (;;) {
      if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
      // A file system that cannot lock at all leaves nothing to coordinate with.
      if (errno != EWOULDBLOCK && errno != EINTR) return lock;
      if (AskToShow(name)) {
        *refusal = {Refusal::Shown, {}, 0};
        return nullptr;
      }
      if (std::chrono::steady_clock::now() >= end) {
        *refusal = {Refusal::NoAnswer, {}, 0};
        return nullptr;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    // Locked, but on a file that another start took away meanwhile: it is no lock.
    if (!StillNamed(dir.Get(), st)) continue;
    lock->lockFd_ = fd.Release();
    lock->Listen(name.c_str());
    return lock;
  }
  *refusal = {Refusal::Unusable, (folder.Path() / FileName).string(), EBUSY};
  return nullptr;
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
