#include "platform/FolderItem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::optional<fs::path> g_executableOverride;
bool g_exchangeFails = false;
std::optional<std::size_t> g_writeFailsAfter;

const char kTypeAttr[] = "user.rs.type";
const char kCreatorAttr[] = "user.rs.creator";

bool NoAttributeSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

std::optional<std::string> ReadAttr(const fs::path& path, const char* name) {
  char buf[256];
  ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  if (n >= 0) return std::string(buf, static_cast<std::size_t>(n));
  if (NoAttributeSupport(errno)) return std::nullopt;
  // ENODATA: the file has no code. Any other failure leaves the code unknown, which reads the same:
  // such a file is never taken for ours.
  return std::string();
}

bool WriteAttr(const fs::path& path, const char* name, const std::string& value) {
  if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) return true;
  return NoAttributeSupport(errno);
}

int RenameAt2(const fs::path& from, const fs::path& to, unsigned flags) {
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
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

FolderItemPtr FolderItem::Child(const std::string& name) const {
  return std::make_shared<FolderItem>(path_ / name);
}

FolderItemPtr FolderItem::Parent() const {
  fs::path parent = path_.parent_path();
  if (parent.empty() || parent == path_) return nullptr;
  return std::make_shared<FolderItem>(parent);
}

std::optional<std::string> FolderItem::MacType() const { return ReadAttr(path_, kTypeAttr); }
std::optional<std::string> FolderItem::MacCreator() const { return ReadAttr(path_, kCreatorAttr); }
bool FolderItem::SetMacType(const std::string& code) { return WriteAttr(path_, kTypeAttr, code); }
bool FolderItem::SetMacCreator(const std::string& code) { return WriteAttr(path_, kCreatorAttr, code); }

bool FolderItem::Delete() {
  std::error_code ec;
  return fs::remove(path_, ec) && !ec;
}

bool FolderItem::MoveTo(const FolderItem& folder, const std::string& name) {
  fs::path target = folder.Path() / name;
  if (RenameAt2(path_, target, RENAME_NOREPLACE) == 0) {
    path_ = target;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse to replace by itself; look first, then rename.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec))) return false;
  if (::rename(path_.c_str(), target.c_str()) != 0) return false;
  path_ = target;
  return true;
}

bool FolderItem::CreateAsFolder() {
  std::error_code ec;
  fs::create_directory(path_, ec);
  return !ec && fs::is_directory(path_, ec);
}

std::optional<std::string> FolderItem::ReadAll() const {
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool FolderItem::WriteAll(const std::string& data) {
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t written = 0;
  bool ok = true;
  while (written < data.size()) {
    std::size_t chunk = data.size() - written;
    if (g_writeFailsAfter) {
      if (written >= *g_writeFailsAfter) {
        errno = ENOSPC;
        ok = false;
        break;
      }
      chunk = std::min(chunk, *g_writeFailsAfter - written);
    }
    ssize_t n = ::write(fd, data.data() + written, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  return ok;
}

PicturePtr FolderItem::OpenAsPicture() const { return Picture::Open(path_.string()); }
SoundPtr FolderItem::OpenAsSound() const { return Sound::Open(path_.string()); }

FolderItemPtr PreferencesFolder() {
  fs::path folder;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    folder = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    if (!home || !*home) return nullptr;
    folder = fs::path(home) / ".config";
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  return std::make_shared<FolderItem>(folder);
}

FolderItemPtr TemporaryItemsFolderFor(const FolderItem& target) {
  FolderItemPtr parent = target.Parent();
  if (!parent) {
    std::error_code ec;
    parent = std::make_shared<FolderItem>(fs::absolute(target.Path(), ec).parent_path());
    if (ec || parent->Path().empty()) return nullptr;
  }
  FolderItemPtr temp = parent->Child(".RuvakiSendoru-temp");
  std::error_code ec;
  fs::create_directory(temp->Path(), ec);
  if (!temp->Directory()) return nullptr;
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
}  // namespace FilesForTesting
