#pragma once
// What a player's system can do to a folder, prepared for tests that run as root: a folder that
// takes no new files though its files stay writable, and a small file system that fills up; and
// what a name can lead to besides a file or a folder; and another process holding a lock.
#include <fcntl.h>
#include <poll.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "tests/support/Process.h"

// Something that is neither a regular file nor a folder, made at a path.
enum class SpecialFile { Fifo, Socket, NullDevice, LinkToZero };
inline constexpr SpecialFile kEverySpecialFile[] = {
    SpecialFile::Fifo, SpecialFile::Socket, SpecialFile::NullDevice, SpecialFile::LinkToZero};

inline const char* NameOf(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::Fifo: return "FIFO";
    case SpecialFile::Socket: return "socket";
    case SpecialFile::NullDevice: return "null device";
    case SpecialFile::LinkToZero: return "link to /dev/zero";
  }
  return "?";
}

// Makes kind at path; false where this system or user cannot (a device node needs root, and a
// file system that allows devices).
inline bool MakeSpecialFile(const std::filesystem::path& path, SpecialFile kind) {
  switch (kind) {
    case SpecialFile::Fifo: return ::mkfifo(path.c_str(), 0600) == 0;
    case SpecialFile::NullDevice: return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    case SpecialFile::LinkToZero: return ::symlink("/dev/zero", path.c_str()) == 0;
    case SpecialFile::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.native().size() >= sizeof address.sun_path) return false;
      std::strcpy(address.sun_path, path.c_str());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      return bound;
    }
  }
  return false;
}

// The file type that path leads to, links followed (S_IFIFO, S_IFCHR, ...); 0 when it leads
// nowhere.
inline mode_t FileTypeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Makes a folder immutable while it lives (no entry can be added, removed or renamed; the files in
// it stay writable). Set() is false where the file system or the user cannot do it.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~ImmutableFolder() {
    if (set_) Flip(false);
  }
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;

  bool Set() {
    set_ = Flip(true);
    return set_;
  }

 private:
  bool Flip(bool on) const {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }

  std::filesystem::path folder_;
  bool set_ = false;
};

// A tmpfs of the given size mounted on an empty folder while it lives. Mounted() is false where
// mounting is not allowed.
class SmallFileSystem {
 public:
  SmallFileSystem(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ =
        ::mount("rs-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }

  // Takes up every byte left with one file; Free removes it again. False when it did not fill.
  bool Fill() const {
    const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
  }
  void Free() const { ::unlink(Filler().c_str()); }

 private:
  std::filesystem::path Filler() const { return folder_ / ".filler"; }

  std::filesystem::path folder_;
  bool mounted_ = false;
};

// A folder made read-only in place (bound onto itself, the bind read-only) while it lives, as
// a file system mounted read-only; writable again once it goes. Mounted() is false where mounting
// is not allowed.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    mounted_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted_ &&
        ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
      Unmount();
  }
  ~ReadOnlyFolder() { Unmount(); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// Another process holding the lock of a file or folder (flock(1), as a backup script might on the
// folder) for as long as the returned process runs; with byAnotherUser, a process of the user
// nobody, for tests that run as root. Running() is false when it did not get the lock in 10 s.
inline Process LockHeldElsewhere(const std::filesystem::path& path, bool byAnotherUser = false,
                                 bool shared = false, bool waitUntilHeld = true) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv = {"flock",       shared ? "--shared" : "--exclusive",
                                   path.string(), "sh",
                                   "-c",          "echo; exec sleep 3600"};
  if (byAnotherUser)
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  Process holder(Launch{argv, HelperEnv(path.parent_path()), {}, fds[1]});
  ::close(fds[1]);
  if (!waitUntilHeld) {
    ::close(fds[0]);
    return holder;
  }
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  const bool locked = ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &c, 1) == 1;
  ::close(fds[0]);
  if (!locked) holder.Kill();
  return holder;
}

// What may have the name of a file the program makes for itself, instead of that file.
enum class TakenName { Fifo, LinkToZero, Folder, AnotherUsersLockedFile };
inline constexpr TakenName kEveryTakenName[] = {
    TakenName::Fifo, TakenName::LinkToZero, TakenName::Folder, TakenName::AnotherUsersLockedFile};

inline const char* NameOf(TakenName kind) {
  switch (kind) {
    case TakenName::Fifo: return "FIFO";
    case TakenName::LinkToZero: return "link to /dev/zero";
    case TakenName::Folder: return "folder";
    case TakenName::AnotherUsersLockedFile: return "another user's locked file";
  }
  return "?";
}

inline void PrintTo(TakenName kind, std::ostream* os) { *os << NameOf(kind); }

// Makes kind at path; holder is the process that keeps another user's file locked, and the
// folders above path are opened to that user. False where this system or user cannot (another
// user's file needs root).
inline bool TakeName(const std::filesystem::path& path, TakenName kind, Process& holder) {
  switch (kind) {
    case TakenName::Fifo: return MakeSpecialFile(path, SpecialFile::Fifo);
    case TakenName::LinkToZero: return MakeSpecialFile(path, SpecialFile::LinkToZero);
    case TakenName::Folder: return ::mkdir(path.c_str(), 0700) == 0;
    case TakenName::AnotherUsersLockedFile: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return false;
      const bool given = ::fchown(fd, 65534, 65534) == 0;
      ::close(fd);
      if (!given) return false;
      for (auto folder = path.parent_path(); folder != folder.root_path();
           folder = folder.parent_path()) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_IXOTH) && st.st_uid == ::geteuid())
          ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IXOTH);
      }
      holder = LockHeldElsewhere(path, true);
      return holder.Running();
    }
  }
  return false;
}

// Another copy of the program holding a folder's lock (FolderLock) while it lives: a child process
// that takes the lock and keeps it until it is let go. Held() is false when the child did not get
// it.
class FolderLockedElsewhere {
 public:
  explicit FolderLockedElsewhere(const std::filesystem::path& folder) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const auto lock = FolderLock::LockRunFolderIn(FolderItem(folder));
      const char c = lock ? '1' : '0';
      if (::write(ready[1], &c, 1) != 1) ::_exit(2);
      char end = 0;
      while (::read(release[0], &end, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);  // the lock goes with the process
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == '1';
    ::close(ready[0]);
  }
  ~FolderLockedElsewhere() { Release(); }
  FolderLockedElsewhere(const FolderLockedElsewhere&) = delete;
  FolderLockedElsewhere& operator=(const FolderLockedElsewhere&) = delete;

  bool Held() const { return held_; }
  // Lets the lock go and waits for the child to end.
  void Release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    held_ = false;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};
