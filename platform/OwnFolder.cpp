#include "platform/OwnFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fs = std::filesystem;

fs::path OwnPlace::Path() const {
  fs::path path = base;
  for (const std::string& name : names) path /= name;
  return path;
}

namespace {

// The folder named name in parent, checked (and with make, made and closed to others); none with
// the reason in *failure.
Descriptor OpenOne(int parent, const std::string& name, bool make, const fs::path& path,
                   OwnFailure* failure) {
  const auto fail = [&](OwnFailure::Kind kind, int error) {
    *failure = {kind, error, path};
    return Descriptor();
  };
  if (make && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
    return fail(OwnFailure::CannotLock, errno);
  Descriptor folder(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!folder) {
    // Another user's folder of mode 0700 cannot even be opened: that is whose it is, not a right
    // the user lacks.
    const int error = errno;
    const bool foreign = error == EACCES &&
                         ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         st.st_uid != ::geteuid();
    return fail(foreign ? OwnFailure::Foreign : OwnFailure::CannotLock, error);
  }
  if (::fstat(folder.Get(), &st) != 0) return fail(OwnFailure::CannotLock, errno);
  if (st.st_uid != ::geteuid()) return fail(OwnFailure::Foreign, EPERM);
  // A folder of ours that others may enter (an older copy's, or made under another umask) is
  // closed to them first: whoever can open it can hold its lock.
  if (make && (st.st_mode & 077) != 0 && ::fchmod(folder.Get(), st.st_mode & 07700) != 0)
    return fail(OwnFailure::CannotLock, errno);
  return folder;
}

}  // namespace

Descriptor OpenOwnFolder(const OwnPlace& place, bool make, OwnFailure* failure) {
  OwnFailure ignored;
  if (!failure) failure = &ignored;
  *failure = {};
  Descriptor folder(::open(place.base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    *failure = {errno == ENOENT ? OwnFailure::Missing : OwnFailure::NoFolder, errno, place.base};
    return folder;
  }
  fs::path path = place.base;
  for (const std::string& name : place.names) {
    path /= name;
    folder = OpenOne(folder.Get(), name, make, path, failure);
    if (!folder) break;
  }
  return folder;
}
