#pragma once
#include <filesystem>
#include <optional>
#include <string>

// A fresh folder, removed with everything in it at the end. With asConfigHome it is also
// XDG_CONFIG_HOME (so the preferences folder) while it lives.
class TempDir {
 public:
  explicit TempDir(bool asConfigHome = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes a file under the folder (byte for byte) and returns its path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
  bool asConfigHome_;
  std::optional<std::string> oldConfigHome_;
};
