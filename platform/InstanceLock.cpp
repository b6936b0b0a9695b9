#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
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

// The path the kernel reaches by spelled: "." dropped, and each ".." taken from the real folder
// before it, as the kernel takes it; with followLinks, every link followed as far as it leads (to
// where nothing is yet, too). What does not exist is kept as written.
fs::path KernelPath(const fs::path& spelled, bool followLinks) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(spelled, ec);
  const fs::path& path = ec ? spelled : absolute;
  std::vector<fs::path> rest(path.begin(), path.end());  // the parts still to walk, the next last
  std::reverse(rest.begin(), rest.end());
  fs::path reached = "/";
  for (int links = 0; !rest.empty();) {
    const fs::path part = rest.back();
    rest.pop_back();
    if (part.empty() || part == "." || part == "/") continue;
    if (part == "..") {
      reached = (followLinks ? reached : KernelPath(reached, true)).parent_path();
      continue;
    }
    const fs::path next = reached / part;
    struct stat st {};
    // Bounded as the kernel bounds it, so a loop of links ends.
    if (followLinks && links < 40 && ::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      const fs::path target = fs::read_symlink(next, ec);
      if (!ec) {
        ++links;
        if (target.is_absolute()) reached = "/";
        const std::vector<fs::path> parts(target.begin(), target.end());
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
        continue;
      }
    }
    reached = next;
  }
  return reached;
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

// The command a process of this user's runs, by its name; "" for another user's or none.
std::string CommandOf(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (::stat(proc.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return "";
  std::ifstream comm(proc + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The folder a copy locks itself where it can make no folder of its own in its preferences folder
// (read-only or immutable at start), as a lock that needs no write: the preferences folder, or
// where it is missing and cannot be made, the nearest folder above it, so that a start once the
// folder is there finds the copy too. Only a folder of the user's own is taken above it, never a
// shared one such as the root or /home. Empty where there is none.
fs::path FolderToLockItself(const FolderItem& folder) {
  if (folder.Directory()) return folder.Path();
  std::error_code ec;
  fs::path above = fs::absolute(folder.Path(), ec);
  if (ec) return {};
  for (;;) {
    const fs::path next = above.parent_path();
    if (next == above) return {};
    above = next;
    struct stat st {};
    if (::stat(above.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    return above;
  }
}

// Whether another copy of this program, of this user's, holds the folder itself, or a folder of
// the user's own above it (taken by a copy started while the folder was missing). The system's
// table of locks names the holder, so another program's or user's lock on these shared folders
// keeps no start out. A copy on another folder below the same one, started while its folder was
// missing, is taken for a copy on this folder: a start refused, never two copies on one folder.
bool HeldByAnotherCopy(const fs::path& folder) {
  std::set<std::pair<dev_t, ino_t>> held;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) held.insert({st.st_dev, st.st_ino});
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder, ec);
  for (fs::path above = absolute.parent_path(); !ec && !above.empty();) {
    if (::stat(above.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      held.insert({st.st_dev, st.st_ino});
    const fs::path next = above.parent_path();
    if (next == above) break;
    above = next;
  }
  if (held.empty()) return false;
  const std::string self = CommandOf(::getpid());
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiter's has "->" before its kind.
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, item;
    long pid = 0;
    fields >> number >> kind >> advisory >> mode >> pid >> item;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (kind != "FLOCK" || mode != "WRITE" || pid <= 0 || pid == ::getpid() ||
        std::sscanf(item.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 ||
        !held.count({makedev(major, minor), static_cast<ino_t>(inode)}))
      continue;
    if (CommandOf(static_cast<pid_t>(pid)) == self) return true;
  }
  return false;
}

// The folder locked itself: none, with errno, where it is not had.
Descriptor LockFolderItself(const fs::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    fd.Close();
    errno = error;
  }
  return fd;
}

}  // namespace

InstanceLock::InstanceLock() = default;
InstanceLock::~InstanceLock() = default;

std::vector<OwnPlace> InstanceLock::PlacesFor(const FolderItem& folder) {
  const FolderItemPtr state = StateFolder();
  return PlacesFor(folder, state.get());
}

// The path's lock is held for the path as written (one copy however the folder at it changes)
// and for the folder it leads to (one copy whatever path leads to a folder not there yet).
std::vector<OwnPlace> InstanceLock::PlacesFor(const FolderItem& folder, const FolderItem* state) {
  std::vector<OwnPlace> places = {{folder.Path(), {FolderLock::FolderName}}};
  if (!state) return places;
  const std::string written = PathKey(KernelPath(folder.Path(), false));
  const std::string real = PathKey(KernelPath(folder.Path(), true));
  places.push_back({state->Path(), {kStateFolderName, written}});
  if (real != written) places.push_back({state->Path(), {kStateFolderName, real}});
  return places;
}

std::unique_ptr<InstanceLock> InstanceLock::TakeLocks(const FolderItem& folder,
                                                      const std::vector<OwnPlace>& places,
                                                      int folderError, Refusal* refusal) {
  std::unique_ptr<InstanceLock> lock(new InstanceLock);
  lock->folderError_ = folderError;
  bool ownLock = false;
  for (const OwnPlace& place : places) {
    const bool ofTheFolder = &place == &places.front();
    OwnFailure failure;
    if (std::unique_ptr<FolderLock> taken = FolderLock::LockOwnFolder(place, &failure)) {
      ownLock = ownLock || ofTheFolder;
      lock->locks_.push_back(std::move(taken));
      continue;
    }
    switch (failure.kind) {
      case OwnFailure::Held:
        *refusal = {Refusal::Unreachable, failure.path.string(), 0, 0,
                    ofTheFolder ? Refusal::TheFolder : Refusal::ThePath};
        return nullptr;
      case OwnFailure::Foreign:
        *refusal = {Refusal::Foreign, failure.path.string(), failure.error};
        return nullptr;
      case OwnFailure::NoFolder:
        // The preferences folder must be a folder that can be reached, unless it could not be
        // made: then only the lock of its path guards it until it is there.
        if (ofTheFolder && folderError == 0) {
          *refusal = {Refusal::Unusable, failure.path.string(), failure.error};
          return nullptr;
        }
        [[fallthrough]];
      case OwnFailure::Missing:
        // Gone, or a link to nothing (a dotfiles folder not there): missing as one not made.
        if (ofTheFolder) {
          if (lock->folderError_ == 0) lock->folderError_ = failure.error;
          continue;
        }
        [[fallthrough]];
      case OwnFailure::CannotLock:
      case OwnFailure::None:
        std::fprintf(stderr,
                     "RuvakiSendoru: %s cannot be made or locked (%s): one guard fewer against a "
                     "second copy\n",
                     failure.path.c_str(), std::strerror(failure.error));
        break;
    }
  }
  // Where no folder of the program's own can be had in the folder, the folder itself is locked,
  // or the folder above it where it is missing: a start once it can be written finds this copy all
  // the same, whatever its state folder.
  if (!ownLock) {
    const fs::path itself = FolderToLockItself(folder);
    if (!itself.empty()) lock->folderItself_ = LockFolderItself(itself);
    if (!lock->folderItself_)
      std::fprintf(stderr, "RuvakiSendoru: %s itself cannot be locked (%s)\n",
                   (itself.empty() ? folder.Path() : itself).c_str(),
                   itself.empty() ? "no folder of the user's own above it" : std::strerror(errno));
  }
  if (HeldByAnotherCopy(folder.Path())) {
    *refusal = {Refusal::Unreachable, folder.Path().string(), 0, 0, Refusal::TheFolder};
    return nullptr;
  }
  if (lock->locks_.empty() && !lock->folderItself_)
    std::fprintf(stderr, "RuvakiSendoru: nothing keeps a second copy from running on %s\n",
                 folder.Path().c_str());
  return lock;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const FolderItem& folder, int waitMs,
                                                    Refusal* refusal) {
  Refusal ignored;
  if (!refusal) refusal = &ignored;
  const auto end = Clock::now() + milliseconds(waitMs);
  std::optional<Clock::time_point> unreachableSince;
  const std::vector<OwnPlace> places = PlacesFor(folder);
  // The state folder is the user's, made as the preferences folder is; the preferences folder
  // itself may be missing (a share not mounted yet), which leaves its own lock out for now.
  if (const FolderItemPtr state = StateFolder()) MakeFolders(state->Path());
  const int folderError = folder.Exists() ? 0 : MakeFolders(folder.Path());
  for (;;) {
    Refusal found;
    if (std::unique_ptr<InstanceLock> lock = TakeLocks(folder, places, folderError, &found)) {
      std::vector<int> folders;
      for (const auto& taken : lock->locks_) folders.push_back(taken->Folder());
      lock->channel_ = RunningCopyChannel::Listen(folders);
      lock->channel_->ShowRequested = [raw = lock.get()] {
        return raw->ShowRequested && raw->ShowRequested();
      };
      return lock;
    }
    if (found.kind != Refusal::Unreachable) {
      *refusal = found;
      return nullptr;
    }
    // Another copy holds one of the locks (what this start took is let go): it is asked.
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
          *refusal = found;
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
