#pragma once
#include <memory>
#include <string>

class QCursor;

// A mouse cursor image with its hot spot.
class MouseCursor {
 public:
  MouseCursor(const std::string& imagePath, int hotX, int hotY);
  ~MouseCursor();
  bool IsValid() const;
  const QCursor& Cursor() const;  // platform-internal

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
using MouseCursorPtr = std::shared_ptr<MouseCursor>;

// The application's cursors by resource ID: ID.png under a root, with the hot spots of
// hotspots.txt there ("ID X Y" per line). The default root is the set built into the program, so
// the cursors do not depend on any folder; tests give a folder of their own. Each getCursor reads
// its cursor afresh and nothing is read before the first call.
class ResourceFork {
 public:
  ResourceFork();
  explicit ResourceFork(std::string cursorFolder);
  MouseCursorPtr getCursor(int id) const;  // nullptr when there is no such cursor

 private:
  std::string ImagePath(int id) const;
  std::string root_;
};
