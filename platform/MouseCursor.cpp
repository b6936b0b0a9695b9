#include "platform/MouseCursor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QCursor>
#include <QPixmap>
#include <QString>

struct MouseCursor::Impl {
  QCursor cursor;
  bool valid = false;
};

MouseCursor::MouseCursor(const std::string& imagePath, int hotX, int hotY)
    : impl_(std::make_unique<Impl>()) {
  QPixmap pixmap;
  if (!pixmap.load(QString::fromStdString(imagePath)) || pixmap.isNull()) return;
  hotX = std::clamp(hotX, 0, pixmap.width() - 1);
  hotY = std::clamp(hotY, 0, pixmap.height() - 1);
  impl_->cursor = QCursor(pixmap, hotX, hotY);
  impl_->valid = true;
}

MouseCursor::~MouseCursor() = default;

bool MouseCursor::IsValid() const { return impl_->valid; }

const QCursor& MouseCursor::Cursor() const { return impl_->cursor; }

ResourceFork::ResourceFork(std::string cursorFolder) : folder_(std::move(cursorFolder)) {}

MouseCursorPtr ResourceFork::getCursor(int id) const {
  namespace fs = std::filesystem;
  fs::path image = fs::path(folder_) / (std::to_string(id) + ".png");
  std::error_code ec;
  if (!fs::is_regular_file(image, ec)) return nullptr;

  // A cursor without a line of its own in the hot-spot list points with its top-left corner.
  int hotX = 0, hotY = 0;
  std::ifstream list(fs::path(folder_) / "hotspots.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    int lineId, x, y;
    if (fields >> lineId >> x >> y && lineId == id) {
      hotX = x;
      hotY = y;
      break;
    }
  }

  auto cursor = std::make_shared<MouseCursor>(image.string(), hotX, hotY);
  if (!cursor->IsValid()) return nullptr;
  return cursor;
}
