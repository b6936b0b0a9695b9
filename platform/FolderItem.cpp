#include "platform/FolderItem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Descriptor.h"

namespace fs = std::filesystem;

namespace {
std::optional<fs::path> g_executableOverride;
bool g_exchangeFails = false;
std::optional<std::size_t> g_writeFailsAfter;
bool g_codesFail = false;
bool g_noReplaceUnsupported = false;

const char kTypeAttr[] = "user.rs.type";
const char kCreatorAttr[] = "user.rs.creator";

bool NoAttributeSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

std::optional<std::string> ReadAttr(const fs::path& path, const char* name) {
  std::string value(64, '\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return value;
    }
    if (NoAttributeSupport(errno)) return std::nullopt;
    // No code at all (copies and backups drop them), or nothing there to carry one.
    if (errno == ENODATA || errno == ENOENT) return std::string();
    if (errno != ERANGE) break;
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) break;
    value.assign(static_cast<std::size_t>(size) + 1, '\0');
  }
  // A code that is there but cannot be read may be anyone's; "?" is no four-letter code.
  return std::string("?");
}

bool WriteAttr(const fs::path& path, const char* name, const std::string& value) {
  if (g_codesFail) {
    errno = EPERM;
    return false;
  }
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  return NoAttributeSupport(errno);
}

int RenameAt2(const fs::path& from, const fs::path& to, unsigned flags) {
  return static_cast<int>(
      ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
}
}  // namespace

FolderItem::FolderItem(fs::path path) : path_(std::move(path)) {
  // "a/b/" names the same item as "a/b"; Name and Parent want the latter.
  if (!path_.has_filename() && path_.has_relative_path()) path_ = path_.parent_path();
}

std::string FolderItem::Name() const { return path_.filename().string(); }

bool FolderItem::Exists() const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path_, ec)) && !ec;
}

bool FolderItem::Directory() const {
  std::error_code ec;
  return fs::is_directory(path_, ec);
}

bool FolderItem::Special() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

FolderItemPtr FolderItem::Child(const std::string& name) const {
  return std::make_shared<FolderItem>(path_ / name);
}

FolderItemPtr FolderItem::Parent() const {
  fs::path parent = path_.parent_path();
  if (parent.empty() || parent == path_) return nullptr;
  return std::make_shared<FolderItem>(parent);
}

FolderItemPtr FolderItem::Resolved() const {
  fs::path path = path_;
  // Bounded as the system bounds it, so a loop of links ends.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)) || ec) break;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) break;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return std::make_shared<FolderItem>(path);
}

std::optional<std::string> FolderItem::MacType() const { return ReadAttr(path_, kTypeAttr); }
std::optional<std::string> FolderItem::MacCreator() const { return ReadAttr(path_, kCreatorAttr); }
bool FolderItem::SetMacType(const std::string& code) { return WriteAttr(path_, kTypeAttr, code); }
bool FolderItem::SetMacCreator(const std::string& code) {
  return WriteAttr(path_, kCreatorAttr, code);
}

bool FolderItem::Delete() {
  std::error_code ec;
  return fs::remove(path_, ec) && !ec;
}

bool FolderItem::MoveTo(const FolderItem& folder, const std::string& name) {
  fs::path target = folder.Path() / name;
  if (g_noReplaceUnsupported)
    errno = EINVAL;
  else if (RenameAt2(path_, target, RENAME_NOREPLACE) == 0) {
    path_ = target;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse to replace by itself; look first, then rename. What is there is
  // the reason, not the refusal of the flag.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  if (::rename(path_.c_str(), target.c_str()) != 0) return false;
  path_ = target;
  return true;
}

bool FolderItem::CreateAsFolder() {
  std::error_code ec;
  fs::create_directory(path_, ec);
  return !ec && fs::is_directory(path_, ec);
}

bool FolderItem::CreateNew() {
  Descriptor fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) return false;
  return ::close(fd.Release()) == 0;
}

bool FolderItem::CopyPermissionsFrom(const FolderItem& other) {
  struct stat st {};
  if (::stat(other.path_.c_str(), &st) != 0) return false;
  return ::chmod(path_.c_str(), st.st_mode & 07777) == 0;
}

Descriptor FolderItem::OpenForReading(std::size_t maxBytes) const {
  // A FIFO would wait for a writer and a device may never end; neither is opened as a file, and
  // what is opened is checked again in case the name changed meanwhile.
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Descriptor();
  Descriptor fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return fd;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > maxBytes)
    return Descriptor();
  return fd;
}

std::optional<std::string> FolderItem::ReadAll(std::size_t maxBytes) const {
  const Descriptor fd = OpenForReading(maxBytes);
  if (!fd) return std::nullopt;
  std::string data;
  struct stat st {};
  if (::fstat(fd.Get(), &st) == 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (static_cast<std::size_t>(n) > maxBytes - data.size()) return std::nullopt;
    data.append(buf, static_cast<std::size_t>(n));
  }
  return data;
}

bool FolderItem::WriteAll(const std::string& data) {
  Descriptor file(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return false;
  const int fd = file.Get();
  std::size_t written = 0;
  int error = 0;  // the first failure's
  while (written < data.size()) {
    std::size_t chunk = data.size() - written;
    if (g_writeFailsAfter) {
      if (written >= *g_writeFailsAfter) {
        error = ENOSPC;
        break;
      }
      chunk = std::min(chunk, *g_writeFailsAfter - written);
    }
    ssize_t n = ::write(fd, data.data() + written, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(file.Release()) != 0 && error == 0) error = errno;
  errno = error;
  return error == 0;
}

PicturePtr FolderItem::OpenAsPicture() const { return Picture::Open(path_.string()); }
SoundPtr FolderItem::OpenAsSound() const { return Sound::Open(path_.string()); }

namespace {
// The folder locks this process holds, by device and inode, each with its number of holders. A
// child forked from the process inherits the table but not the locks: only its maker's count.
struct HeldLock {
  Descriptor fd;
  int holders;
  pid_t process;
};
std::mutex g_heldLocksMutex;
std::map<std::pair<dev_t, ino_t>, HeldLock> g_heldLocks;

}  // namespace

std::unique_ptr<FolderLock> FolderLock::LockRunFolderIn(const FolderItem& folder, int* error) {
  OwnFailure failure;
  std::unique_ptr<FolderLock> lock = LockOwnFolder({folder.Path(), {FolderName}}, &failure);
  if (error) *error = failure.error;
  return lock;
}

std::unique_ptr<FolderLock> FolderLock::LockOwnFolder(const OwnPlace& place, OwnFailure* failure) {
  OwnFailure ignored;
  if (!failure) failure = &ignored;
  Descriptor fd = OpenOwnFolder(place, true, failure);
  if (!fd) return nullptr;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    *failure = {OwnFailure::CannotLock, errno, place.Path()};
    return nullptr;
  }
  const Key key{st.st_dev, st.st_ino};
  const std::lock_guard<std::mutex> guard(g_heldLocksMutex);
  // A save that runs while another of this process is under way (events handled during a save),
  // or while the running copy holds its folder, shares the lock instead of waiting for itself.
  if (const auto held = g_heldLocks.find(key); held != g_heldLocks.end()) {
    if (held->second.process == ::getpid()) {
      ++held->second.holders;
      return std::unique_ptr<FolderLock>(new FolderLock(key));
    }
    // The maker's lock is the maker's, and this process asks anew. The inherited descriptor is
    // left as it is: it may have been closed, and its number reused, since the fork.
    (void)held->second.fd.Release();
    g_heldLocks.erase(held);
  }
  int result;
  do result = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Any other error is a file system that cannot lock (ENOLCK, EBADF over the network).
    *failure = {errno == EWOULDBLOCK ? OwnFailure::Held : OwnFailure::CannotLock, errno,
                place.Path()};
    return nullptr;
  }
  g_heldLocks[key] = HeldLock{std::move(fd), 1, ::getpid()};
  return std::unique_ptr<FolderLock>(new FolderLock(key));
}

FolderLock::~FolderLock() {
  const std::lock_guard<std::mutex> guard(g_heldLocksMutex);
  const auto held = g_heldLocks.find(key_);
  if (held == g_heldLocks.end() || held->second.process != ::getpid() || --held->second.holders > 0)
    return;
  g_heldLocks.erase(held);
}

int FolderLock::Folder() const {
  const std::lock_guard<std::mutex> guard(g_heldLocksMutex);
  const auto held = g_heldLocks.find(key_);
  return held == g_heldLocks.end() ? -1 : held->second.fd.Get();
}

int MakeFolders(const fs::path& folder) {
  const fs::path absolute = folder.lexically_normal();
  fs::path path;
  for (const fs::path& part : absolute) {
    path /= part;
    if (part.empty() || part == absolute.root_path() || part == "/") continue;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(absolute.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

namespace {
// The user's home: $HOME, else the system's record of the user.
fs::path Home() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
  }
  return home && *home ? fs::path(home) : fs::path();
}

// An XDG folder: the variable's value when it is absolute (a relative one is to be ignored), else
// the default below the home.
fs::path XdgFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value && *value && fs::path(value).is_absolute()) return value;
  const fs::path home = Home();
  return home.empty() ? fs::path() : home / underHome;
}
}  // namespace

FolderItemPtr PreferencesFolder() {
  const fs::path folder = XdgFolder("XDG_CONFIG_HOME", ".config");
  if (folder.empty()) return nullptr;
  MakeFolders(folder);
  return std::make_shared<FolderItem>(folder);
}

FolderItemPtr StateFolder() {
  const fs::path folder = XdgFolder("XDG_STATE_HOME", ".local/state");
  return folder.empty() ? nullptr : std::make_shared<FolderItem>(folder);
}

FolderItemPtr TemporaryItemsFolderFor(const FolderItem& target) {
  FolderItemPtr parent = target.Parent();
  if (!parent) {
    std::error_code ec;
    parent = std::make_shared<FolderItem>(fs::absolute(target.Path(), ec).parent_path());
    if (ec || parent->Path().empty()) return nullptr;
  }
  FolderItemPtr temp = parent->Child(".RuvakiSendoru-temp");
  ::mkdir(temp->Path().c_str(), 0700);
  // Only a real folder on the parent's own file system will do: a link to elsewhere would put the
  // shadow where no exchange or rename can bring it back.
  struct stat folderStat {};
  struct stat parentStat {};
  if (::lstat(temp->Path().c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
    return nullptr;
  if (::stat(parent->Path().c_str(), &parentStat) != 0 || parentStat.st_dev != folderStat.st_dev)
    return nullptr;
  // A folder left by another user, say, takes no shadow; the target's own folder may.
  if (::access(temp->Path().c_str(), W_OK | X_OK) != 0) return nullptr;
  return temp;
}

bool ExchangeFileContents(const FolderItem& a, const FolderItem& b) {
  if (g_exchangeFails) return false;
  if (!a.Exists() || !b.Exists()) return false;
  return RenameAt2(a.Path(), b.Path(), RENAME_EXCHANGE) == 0;
}

FolderItemPtr ExecutableFile() {
  if (g_executableOverride) return std::make_shared<FolderItem>(*g_executableOverride);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return nullptr;
  return std::make_shared<FolderItem>(exe);
}

namespace FilesForTesting {
void SetExecutablePath(std::optional<fs::path> path) { g_executableOverride = std::move(path); }
void SetExchangeFails(bool fails) { g_exchangeFails = fails; }
void SetWriteFailsAfter(std::optional<std::size_t> bytes) { g_writeFailsAfter = bytes; }
void SetCodesFail(bool fails) { g_codesFail = fails; }
void SetNoReplaceUnsupported(bool unsupported) { g_noReplaceUnsupported = unsupported; }
}  // namespace FilesForTesting
