/*
 * Makes a uniquely named folder under the system temporary folder and may stand it in for
 * XDG_CONFIG_HOME. On destruction it restores the previous value, or unsets it, and then removes
 * the folder.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

TempDir::TempDir(bool asConfigHome) : asConfigHome_(asConfigHome) {
  std::string templ = (std::filesystem::temp_directory_path() / "rs-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so templ holds the created path afterwards.
  if (!::mkdtemp(templ.data())) {
    ADD_FAILURE() << "cannot create a temporary folder";
  }
  path_ = templ;
  if (asConfigHome_) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  }
}

TempDir::~TempDir() {
  if (asConfigHome_) {
    if (oldConfigHome_)
      ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::filesystem::path p = path_ / name;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << p;
  return p;
}
