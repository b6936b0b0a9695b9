/*
 * Writes a test file's bytes, then stores each non-empty code as a user extended attribute on it.
 */
#include "tests/support/PreferencesFile.h"

#include <sys/xattr.h>

#include <cerrno>
#include <fstream>

bool WriteFileWithCodes(const std::filesystem::path& file, const std::string& bytes,
                        const FileCodes& codes) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  for (const auto& [name, code] :
       {std::pair{"user.rs.type", &codes.type}, std::pair{"user.rs.creator", &codes.creator}}) {
    if (code->empty()) continue;
    // A file system without extended attributes is no error; the bytes alone are kept.
    if (::setxattr(file.c_str(), name, code->data(), code->size(), 0) != 0 && errno != ENOTSUP &&
        errno != EOPNOTSUPP)
      return false;
  }
  return true;
}
