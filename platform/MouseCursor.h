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

// The application's cursors by resource ID, read from the resources folder's cursors/ID.png with
// the hot spots of cursors/hotspots.txt ("ID X Y" per line).
class ResourceFork {
 public:
  explicit ResourceFork(std::string cursorFolder);
  MouseCursorPtr getCursor(int id) const;  // nullptr when there is no such cursor

 private:
  std::string folder_;
};
