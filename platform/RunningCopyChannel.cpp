#include "platform/RunningCopyChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

#include "platform/Clock.h"
#include "platform/FolderItem.h"

namespace {

// How long a later start waits for the running copy's answer.
constexpr int kAnswerWaitMs = 1000;
// The least time between showings for two different starts.
constexpr double kShowIntervalUs = 1e6;
// A start asks again within its own wait for the running copy, far shorter than this; a process
// of the same number later is another start.
constexpr double kSameStartUs = 30e6;
// Connections are taken a few at a time with a pause between, so that a flood of them costs the
// main thread little; the backlog holds those that wait, and a start finding it full asks again.
constexpr int kMostConnectionsAtOnce = 16;
constexpr int kPauseBetweenConnectionsMs = 20;

// A place the sockets' folder may be in.
struct Base {
  Descriptor folder;
  std::string path;
  bool preferences = false;
};

// The places in the order both sides use them, each folder once: the preferences folder, the
// runtime folder the environment names, and the user's runtime folder by the system's rule. A
// runtime folder counts only when it is the user's own.
std::vector<Base> Bases(const FolderItem& preferences) {
  std::vector<Base> bases;
  std::vector<std::pair<dev_t, ino_t>> seen;
  const auto add = [&](const std::string& path, bool isPreferences) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0) return;
    if (!isPreferences && st.st_uid != ::geteuid()) return;
    for (const auto& s : seen)
      if (s == std::make_pair(st.st_dev, st.st_ino)) return;
    seen.emplace_back(st.st_dev, st.st_ino);
    bases.push_back({std::move(fd), path, isPreferences});
  };
  add(preferences.Path().string(), true);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
    add(runtime, false);
  add("/run/user/" + std::to_string(::geteuid()), false);
  return bases;
}

// The socket's name: the preferences folder's identity; empty when it cannot be had.
std::string SocketName(const FolderItem& preferences) {
  struct stat st {};
  if (::stat(preferences.Path().c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

// The sockets' folder in base when it is a folder of the user's own (never through a link);
// errno tells why not.
Descriptor OpenSocketFolder(int base) {
  Descriptor folder(::openat(base, RunningCopyChannel::FolderName,
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder || ::fstat(folder.Get(), &st) != 0) return Descriptor();
  if (st.st_uid != ::geteuid()) {
    errno = EACCES;
    return Descriptor();
  }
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

// Whether the process is stopped (a job-control stop, or traced): it takes no request until it
// is let go on.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state follows the command's name, which may hold anything up to its last parenthesis.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state == 'T' || state == 't';
}

// Whether the start at the other end still waits: one that gave up has closed its end.
bool StillThere(int fd) {
  char c = 0;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

// Makes the sockets' folder in base ready for a socket: made when missing, the user's alone.
Descriptor ReadySocketFolder(int base) {
  if (::mkdirat(base, RunningCopyChannel::FolderName, 0700) != 0 && errno != EEXIST)
    return Descriptor();
  Descriptor folder = OpenSocketFolder(base);
  if (!folder) return folder;
  // A folder others may enter is mended before a socket goes in; a later start trusts its peer's
  // user, not the folder.
  struct stat st {};
  if (::fstat(folder.Get(), &st) != 0 ||
      ((st.st_mode & 077) != 0 && ::fchmod(folder.Get(), 0700) != 0))
    return Descriptor();
  return folder;
}

}  // namespace

std::unique_ptr<RunningCopyChannel> RunningCopyChannel::Listen(const FolderItem& preferences) {
  std::unique_ptr<RunningCopyChannel> channel(new RunningCopyChannel);
  channel->name_ = SocketName(preferences);
  if (!QCoreApplication::instance() || channel->name_.empty()) return channel;
  for (Base& base : Bases(preferences)) {
    auto place = std::make_unique<Place>();
    place->folder = ReadySocketFolder(base.folder.Get());
    place->server = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    bool listening = place->folder && place->server;
    if (listening) {
      sockaddr_un address;
      const socklen_t length = AddressOf(place->folder.Get(), channel->name_, address);
      // What has the name was left by a copy that ended without taking it away: this one holds
      // the folder's lock now.
      ::unlinkat(place->folder.Get(), channel->name_.c_str(), 0);
      listening = ::bind(place->server.Get(), reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                  ::listen(place->server.Get(), 16) == 0;
      if (!listening) {
        const int error = errno;
        ::unlinkat(place->folder.Get(), channel->name_.c_str(), 0);
        errno = error;
      }
    }
    if (!listening) {
      std::fprintf(stderr, "RuvakiSendoru: later starts cannot reach this copy through %s/%s: %s\n",
                   base.path.c_str(), FolderName, std::strerror(errno));
      continue;
    }
    if (base.preferences) place->parent = std::move(base.folder);
    place->notifier = std::make_unique<QSocketNotifier>(place->server.Get(), QSocketNotifier::Read);
    Place* p = place.get();
    QObject::connect(p->notifier.get(), &QSocketNotifier::activated, p->notifier.get(),
                     [channel = channel.get(), p] { channel->Take(*p); });
    channel->places_.push_back(std::move(place));
  }
  if (channel->places_.empty())
    std::fprintf(stderr,
                 "RuvakiSendoru: no place to listen in: a later start cannot bring this "
                 "copy to the front\n");
  return channel;
}

RunningCopyChannel::~RunningCopyChannel() {
  for (const auto& place : places_) {
    place->notifier.reset();
    place->server.Close();
    ::unlinkat(place->folder.Get(), name_.c_str(), 0);
    if (place->parent) ::unlinkat(place->parent.Get(), FolderName, AT_REMOVEDIR);
  }
}

RunningCopyChannel::Answer RunningCopyChannel::Ask(const FolderItem& preferences, pid_t* copy) {
  const std::string name = SocketName(preferences);
  if (name.empty()) return Answer::Unreachable;
  for (const Base& base : Bases(preferences)) {
    const Descriptor folder = OpenSocketFolder(base.folder.Get());
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!folder || !fd) continue;
    sockaddr_un address;
    const socklen_t length = AddressOf(folder.Get(), name, address);
    pid_t pid = 0;
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
      // A full backlog: a copy listens there, too busy to take more for now.
      if (errno == EAGAIN) return Answer::Busy;
      continue;
    }
    if (!PeerIsOurs(fd.Get(), &pid)) continue;
    if (copy) *copy = pid;
    if (Stopped(pid)) return Answer::Stopped;
    pollfd answer{fd.Get(), POLLIN, 0};
    char c = 0;
    if (::poll(&answer, 1, kAnswerWaitMs) != 1) return Answer::Busy;
    if (::read(fd.Get(), &c, 1) != 1) return Answer::NotNow;
    return c == '1' ? Answer::Shown : Answer::NotNow;
  }
  return Answer::Unreachable;
}

// Each connection of the user's own is one request to be shown; the answer is one byte, "1" when
// shown. Another user's connection is closed unanswered, and so is one whose start has gone.
void RunningCopyChannel::Take(Place& place) {
  for (int taken = 0; taken < kMostConnectionsAtOnce; ++taken) {
    const Descriptor client(
        ::accept4(place.server.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!client) break;
    pid_t start = 0;
    if (!PeerIsOurs(client.Get(), &start) || !StillThere(client.Get())) continue;
    const char answer = ShowFor(start) ? '1' : '0';
    (void)!::send(client.Get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  QSocketNotifier* notifier = place.notifier.get();
  notifier->setEnabled(false);
  QTimer::singleShot(kPauseBetweenConnectionsMs, notifier,
                     [notifier] { notifier->setEnabled(true); });
}

// A start that asks again after it was shown is told so without showing anew. Another start that
// asks within the interval is told to ask again, as by a copy that is busy.
bool RunningCopyChannel::ShowFor(pid_t start) {
  const double now = Microseconds();
  if (shown_ && start == shownFor_ && now - shownAtUs_ < kSameStartUs) return true;
  if (shown_ && now - shownAtUs_ < kShowIntervalUs) return false;
  if (!ShowRequested || !ShowRequested()) return false;
  shown_ = true;
  shownFor_ = start;
  shownAtUs_ = now;
  return true;
}
