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
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/Clock.h"
#include "platform/FolderItem.h"

namespace {

using std::chrono::milliseconds;

// How long a later start waits for the running copy's answer before it tries the lock again.
constexpr int kAnswerWaitMs = 1000;
// How long a start waits for a save of another process to let go of the folder before it takes
// away what has the lock file's name.
constexpr int kFolderWaitMs = 2000;
// The least time between showings for two different starts.
constexpr double kShowIntervalUs = 1e6;
// A start asks again within its own wait for the running copy, far shorter than this; a process
// of the same number later is another start.
constexpr double kSameStartUs = 30e6;
// Connections are taken a few at a time with a pause between, so that a flood of them costs the
// main thread little; the backlog holds those that wait, and a start finding it full asks again.
constexpr int kMostConnectionsAtOnce = 16;
constexpr int kPauseBetweenConnectionsMs = 20;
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

// The socket's name: the lock file's, so that each preferences folder has its own.
std::string SocketName(const struct stat& lockFile) {
  return std::to_string(lockFile.st_dev) + "-" + std::to_string(lockFile.st_ino);
}

// The folder the sockets are in: in the user's runtime folder, or without one in the preferences
// folder, open as preferences. Made when asked and missing; only a folder of the user's own is
// opened. someoneElses tells when another user's has the name.
Descriptor OpenSocketFolder(int preferences, bool make, bool* someoneElses = nullptr) {
  Descriptor runtime;
  struct stat st {};
  if (const char* path = std::getenv("XDG_RUNTIME_DIR"); path && path[0] == '/')
    runtime = Descriptor(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (runtime && (::fstat(runtime.Get(), &st) != 0 || st.st_uid != ::geteuid()))
    runtime = Descriptor();
  const int base = runtime ? runtime.Get() : preferences;
  if (make) ::mkdirat(base, InstanceLock::SocketFolderName, 0700);
  Descriptor folder(::openat(base, InstanceLock::SocketFolderName,
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder || ::fstat(folder.Get(), &st) != 0) return Descriptor();
  if (st.st_uid != ::geteuid()) {
    if (someoneElses) *someoneElses = true;
    return Descriptor();
  }
  // A folder others may enter is mended before a socket goes in; a later start trusts its peer's
  // user, not the folder.
  if (make && (st.st_mode & 077) != 0 && ::fchmod(folder.Get(), 0700) != 0) return Descriptor();
  return folder;
}

// The socket name in the folder open as folderFd, through the descriptor: the folder checked is
// the folder used, and the address stays short however long its path.
socklen_t AddressOf(int folderFd, const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return static_cast<socklen_t>(sizeof address);
}

// Whether the peer of a connected Unix socket runs as this process's user; its process in *pid.
bool PeerIsOurs(int fd, pid_t* pid = nullptr) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
    return false;
  if (pid) *pid = peer.pid;
  return true;
}

enum class Asked {
  Shown,     // the running copy showed itself
  NotNow,    // it did not show itself (it is quitting, or showed itself a moment ago)
  NoAnswer,  // nothing answers, or not in time
  NotOurs,   // another user holds the folder or the socket: no copy of ours can answer
};

// Asks the copy listening under name to show itself. Never blocks longer than the wait for the
// answer: a copy too busy to take the request is not asked.
Asked AskToShow(int preferences, const std::string& name) {
  bool someoneElses = false;
  const Descriptor folder = OpenSocketFolder(preferences, false, &someoneElses);
  if (!folder) return someoneElses ? Asked::NotOurs : Asked::NoAnswer;
  const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_un address;
  const socklen_t length = AddressOf(folder.Get(), name, address);
  if (!fd || ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0)
    return Asked::NoAnswer;
  if (!PeerIsOurs(fd.Get())) return Asked::NotOurs;
  pollfd answer{fd.Get(), POLLIN, 0};
  char c = 0;
  if (::poll(&answer, 1, kAnswerWaitMs) != 1 || ::read(fd.Get(), &c, 1) != 1)
    return Asked::NoAnswer;
  return c == '1' ? Asked::Shown : Asked::NotNow;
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
      const Asked asked = AskToShow(dir.Get(), name);
      if (asked == Asked::Shown) {
        *refusal = {Refusal::Shown, {}, 0};
        return nullptr;
      }
      if (asked == Asked::NotOurs || std::chrono::steady_clock::now() >= end) {
        *refusal = {Refusal::NoAnswer, {}, 0};
        return nullptr;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    // Locked, but on a file that another start took away meanwhile: it is no lock.
    if (!StillNamed(dir.Get(), st)) continue;
    lock->lockFd_ = fd.Release();
    lock->Listen(dir.Get(), name);
    return lock;
  }
  *refusal = {Refusal::Unusable, (folder.Path() / FileName).string(), EBUSY};
  return nullptr;
}

InstanceLock::~InstanceLock() {
  notifier_.reset();
  if (serverFd_ >= 0) {
    ::close(serverFd_);
    ::unlinkat(socketFolderFd_, socketName_.c_str(), 0);
  }
  if (socketFolderFd_ >= 0) ::close(socketFolderFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

void InstanceLock::Listen(int preferencesFolder, std::string name) {
  if (!QCoreApplication::instance()) return;
  Descriptor folder = OpenSocketFolder(preferencesFolder, true);
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!folder || !fd) return;
  sockaddr_un address;
  const socklen_t length = AddressOf(folder.Get(), name, address);
  // What has the name was left by a copy that ended without taking it away: this one holds the
  // lock now.
  ::unlinkat(folder.Get(), name.c_str(), 0);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return;
  if (::listen(fd.Get(), 16) != 0) {
    ::unlinkat(folder.Get(), name.c_str(), 0);
    return;
  }
  socketFolderFd_ = folder.Release();
  serverFd_ = fd.Release();
  socketName_ = std::move(name);
  notifier_ = std::make_unique<QSocketNotifier>(serverFd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { Answer(); });
}

// Each connection of the user's own is one request to be shown; the answer is one byte, "1" when
// shown. Another user's connection is closed unanswered.
void InstanceLock::Answer() {
  for (int taken = 0; taken < kMostConnectionsAtOnce; ++taken) {
    const Descriptor client(::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!client) break;
    pid_t start = 0;
    if (!PeerIsOurs(client.Get(), &start)) continue;
    const char answer = ShowFor(start) ? '1' : '0';
    (void)!::send(client.Get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  QSocketNotifier* notifier = notifier_.get();
  notifier->setEnabled(false);
  QTimer::singleShot(kPauseBetweenConnectionsMs, notifier,
                     [notifier] { notifier->setEnabled(true); });
}

// A start that asks again after it was shown is told so without showing anew. Another start that
// asks within the interval is told to ask again, as by a copy that is busy.
bool InstanceLock::ShowFor(pid_t start) {
  const double now = Microseconds();
  if (shown_ && start == shownFor_ && now - shownAtUs_ < kSameStartUs) return true;
  if (shown_ && now - shownAtUs_ < kShowIntervalUs) return false;
  if (!ShowRequested || !ShowRequested()) return false;
  shown_ = true;
  shownFor_ = start;
  shownAtUs_ = now;
  return true;
}
