#include "platform/InstanceLock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/FolderItem.h"
#include "platform/RunningCopyChannel.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a start keeps finding the folder held and no copy listening before it says so: the
// copy that has just taken the lock makes its sockets a moment later, and one that is going
// closes them a moment before it lets go.
constexpr milliseconds kListenGrace(1000);
constexpr milliseconds kAskAgain(50);

// Errors of a file system that cannot lock a folder at all (one mounted over the network, say):
// there is nothing to coordinate with.
bool CannotLock(int error) {
  return error == ENOLCK || error == EBADF || error == EINVAL || error == EOPNOTSUPP;
}

}  // namespace

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const FolderItem& folder, int waitMs,
                                                    Refusal* refusal) {
  Refusal ignored;
  if (!refusal) refusal = &ignored;
  const auto end = Clock::now() + milliseconds(waitMs);
  std::optional<Clock::time_point> unreachableSince;
  for (;;) {
    int error = 0;
    std::unique_ptr<FolderLock> held = FolderLock::Acquire(folder, 0, &error);
    if (held || error == ENOENT || CannotLock(error)) {
      std::unique_ptr<InstanceLock> lock(new InstanceLock);
      if (!held) {
        if (error != ENOENT)
          std::fprintf(stderr,
                       "RuvakiSendoru: %s cannot be locked (%s): nothing keeps a second "
                       "copy from running on it\n",
                       folder.Path().c_str(), std::strerror(error));
        return lock;
      }
      lock->lock_ = std::move(held);
      lock->channel_ = RunningCopyChannel::Listen(folder);
      lock->channel_->ShowRequested = [raw = lock.get()] {
        return raw->ShowRequested && raw->ShowRequested();
      };
      return lock;
    }
    if (error != EWOULDBLOCK) {
      *refusal = {Refusal::Unusable, folder.Path().string(), error, 0};
      return nullptr;
    }
    pid_t copy = 0;
    const RunningCopyChannel::Answer answer = RunningCopyChannel::Ask(folder, &copy);
    const auto now = Clock::now();
    switch (answer) {
      case RunningCopyChannel::Answer::Shown:
        *refusal = {Refusal::Shown, {}, 0, copy};
        return nullptr;
      case RunningCopyChannel::Answer::Stopped:
        *refusal = {Refusal::Stopped, {}, 0, copy};
        return nullptr;
      case RunningCopyChannel::Answer::Unreachable:
        if (!unreachableSince) unreachableSince = now;
        if (now - *unreachableSince >= kListenGrace || now >= end) {
          *refusal = {Refusal::Unreachable, folder.Path().string(), 0, 0};
          return nullptr;
        }
        break;
      case RunningCopyChannel::Answer::NotNow:
      case RunningCopyChannel::Answer::Busy:
        unreachableSince.reset();
        if (now >= end) {
          *refusal = {Refusal::NoAnswer, {}, 0, copy};
          return nullptr;
        }
        break;
    }
    std::this_thread::sleep_for(kAskAgain);
  }
}
