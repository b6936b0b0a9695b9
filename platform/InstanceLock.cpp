#include "platform/InstanceLock.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/FolderItem.h"
#include "platform/RunningCopyChannel.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a start keeps finding the folder held and no copy listening before it says so: the
// copy that has just taken the lock makes its sockets a moment later, and one that is going
// closes them a moment before it lets go.
constexpr milliseconds kListenGrace(1000);
constexpr milliseconds kAskAgain(50);

// The program's folder in the user's state folder, which holds the locks of preferences paths.
const char kStateFolderName[] = "RuvakiSendoru";

// Errors of a file system that cannot lock a folder at all (one mounted over the network, say):
// there is nothing to coordinate with.
bool CannotLock(int error) {
  return error == ENOLCK || error == EBADF || error == EINVAL || error == EOPNOTSUPP;
}

// The path as the copy names its preferences folder, absolute and without "." or "..": the same
// path gives the same name however the folder at it changes.
fs::path Spelled(const FolderItem& folder) {
  std::error_code ec;
  fs::path path = fs::absolute(folder.Path(), ec).lexically_normal();
  if (ec) path = folder.Path().lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// A name for a path that any file system takes: 64 bits of FNV-1a in hexadecimal.
std::string PathKey(const fs::path& path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : path.string()) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016" PRIx64, hash);
  return name;
}

}  // namespace

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

std::vector<InstanceLock::Place> InstanceLock::PlacesFor(const FolderItem& folder) {
  const FolderItemPtr state = StateFolder();
  return PlacesFor(folder, state.get());
}

std::vector<InstanceLock::Place> InstanceLock::PlacesFor(const FolderItem& folder,
                                                         const FolderItem* state) {
  std::vector<Place> places = {{folder.Path(), {FolderLock::FolderName}}};
  if (state) places.push_back({state->Path(), {kStateFolderName, PathKey(Spelled(folder))}});
  return places;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const FolderItem& folder, int waitMs,
                                                    Refusal* refusal) {
  Refusal ignored;
  if (!refusal) refusal = &ignored;
  const auto end = Clock::now() + milliseconds(waitMs);
  std::optional<Clock::time_point> unreachableSince;
  const std::vector<Place> places = PlacesFor(folder);
  // The state folder is the user's, made as the preferences folder is; the preferences folder
  // itself may be missing (a share not mounted yet), which leaves its own lock out for now.
  if (const FolderItemPtr state = StateFolder()) MakeFolders(state->Path());
  int folderError = 0;
  if (!folder.Exists()) folderError = MakeFolders(folder.Path());
  for (;;) {
    std::unique_ptr<InstanceLock> lock(new InstanceLock);
    lock->folderError_ = folderError;
    bool held = false;
    for (const Place& place : places) {
      FolderLock::Failure failure;
      std::unique_ptr<FolderLock> taken =
          FolderLock::AcquireOwn(place.base, place.names, 0, &failure);
      if (taken) {
        lock->locks_.push_back(std::move(taken));
        continue;
      }
      const bool ofTheFolder = &place == &places.front();
      if (failure.error == EWOULDBLOCK) {
        held = true;
        break;
      }
      if (failure.error == EPERM) {
        *refusal = {Refusal::Foreign, failure.path.string(), failure.error, 0};
        return nullptr;
      }
      // The preferences folder itself must be a folder that can be reached, unless it could not
      // be made: then only the lock of its path guards it until it is there.
      if (ofTheFolder && failure.path == place.base) {
        // Gone, or a link to nothing (a dotfiles folder not there): missing as one not made.
        if (folderError == 0 && failure.error != ENOENT) {
          *refusal = {Refusal::Unusable, failure.path.string(), failure.error, 0};
          return nullptr;
        }
        if (lock->folderError_ == 0) lock->folderError_ = failure.error;
        continue;
      }
      std::fprintf(stderr,
                   CannotLock(failure.error)
                       ? "RuvakiSendoru: %s cannot be locked (%s): one guard fewer against a "
                         "second copy\n"
                       : "RuvakiSendoru: %s cannot be used (%s): one guard fewer against a "
                         "second copy\n",
                   failure.path.c_str(), std::strerror(failure.error));
    }
    if (!held) {
      if (lock->locks_.empty())
        std::fprintf(stderr, "RuvakiSendoru: nothing keeps a second copy from running on %s\n",
                     folder.Path().c_str());
      std::vector<int> folders;
      for (const auto& taken : lock->locks_) folders.push_back(taken->Folder());
      lock->channel_ = RunningCopyChannel::Listen(folders);
      lock->channel_->ShowRequested = [raw = lock.get()] {
        return raw->ShowRequested && raw->ShowRequested();
      };
      return lock;
    }
    // Another copy holds one of the locks: what this start took is let go before it asks.
    lock.reset();
    pid_t copy = 0;
    const RunningCopyChannel::Answer answer = RunningCopyChannel::Ask(places, &copy);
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
