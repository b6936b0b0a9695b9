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

}  // namespace

std::unique_ptr<RunningCopyChannel> RunningCopyChannel::Listen(const std::vector<int>& folders) {
  std::unique_ptr<RunningCopyChannel> channel(new RunningCopyChannel);
  if (!QCoreApplication::instance()) return channel;
  for (const int folder : folders) {
    auto place = std::make_unique<Place>();
    place->folder = folder;
    place->server = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    bool listening = folder >= 0 && place->server;
    if (listening) {
      sockaddr_un address;
      const socklen_t length = AddressOf(folder, SocketName, address);
      // What has the name was left by a copy that ended without taking it away: this one holds
      // the folder's lock now.
      ::unlinkat(folder, SocketName, 0);
      listening = ::bind(place->server.Get(), reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                  ::listen(place->server.Get(), 16) == 0;
      if (!listening) {
        const int error = errno;
        ::unlinkat(folder, SocketName, 0);
        errno = error;
      }
    }
    if (!listening) {
      char path[64];
      std::snprintf(path, sizeof path, "/proc/self/fd/%d", folder);
      char target[4096] = {};
      const ssize_t n = ::readlink(path, target, sizeof target - 1);
      std::fprintf(stderr, "RuvakiSendoru: later starts cannot reach this copy through %s: %s\n",
                   n > 0 ? target : "a folder", std::strerror(errno));
      continue;
    }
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
  // The folders stay: they are where the locks are.
  for (const auto& place : places_) {
    place->notifier.reset();
    place->server.Close();
    ::unlinkat(place->folder, SocketName, 0);
  }
}

RunningCopyChannel::Answer RunningCopyChannel::Ask(const std::vector<OwnPlace>& places,
                                                   pid_t* copy) {
  for (const OwnPlace& place : places) {
    // Only opened, never made: a start only asks.
    const Descriptor folder = OpenOwnFolder(place, false);
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!folder || !fd) continue;
    sockaddr_un address;
    const socklen_t length = AddressOf(folder.Get(), SocketName, address);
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
