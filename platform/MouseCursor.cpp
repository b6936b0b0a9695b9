/*
 * Loads the application's cursor images by numeric ID from a root folder, the built-in resource
 * set by default, each with its hot spot. getCursor builds the path through ImagePath, which
 * registers the built-in cursors before the first lookup. It then checks that the file exists and
 * takes the hot spot from hotspots.txt. The MouseCursor it builds counts as valid only when the
 * PNG decodes, and an invalid one yields nullptr.
 */
#include "platform/MouseCursor.h"

#include <algorithm>

#include <QCursor>
#include <QFile>
#include <QPixmap>
#include <QString>

// Outside any namespace, as the resource's initialiser is declared there. Calling it keeps the
// linker from dropping the built-in cursors out of the static library.
static void RegisterBuiltInCursors() {
  // The static local runs the registration once, on the first call, and is thread-safe under C++11
  // static initialisation.
  static const bool registered = [] {
    Q_INIT_RESOURCE(cursors);
    return true;
  }();
  (void)registered;
}

struct MouseCursor::Impl {
  QCursor cursor;
  bool valid = false;
};

MouseCursor::MouseCursor(const std::string& imagePath, int hotX, int hotY)
    : impl_(std::make_unique<Impl>()) {
  const QPixmap pixmap(QString::fromStdString(imagePath), "png");
  if (pixmap.isNull()) return;
  // Keeps the hot spot inside the image: a 32x32 cursor given (40, -3) points at (31, 0).
  hotX = std::clamp(hotX, 0, pixmap.width() - 1);
  hotY = std::clamp(hotY, 0, pixmap.height() - 1);
  impl_->cursor = QCursor(pixmap, hotX, hotY);
  impl_->valid = true;
}

MouseCursor::~MouseCursor() = default;

bool MouseCursor::IsValid() const { return impl_->valid; }

const QCursor& MouseCursor::Cursor() const { return impl_->cursor; }

ResourceFork::ResourceFork() : root_(":/cursors") {}

ResourceFork::ResourceFork(std::string cursorFolder) : root_(std::move(cursorFolder)) {}

std::string ResourceFork::ImagePath(int id) const {
  RegisterBuiltInCursors();
  return root_ + "/" + std::to_string(id) + ".png";
}

MouseCursorPtr ResourceFork::getCursor(int id) const {
  const QString root = QString::fromStdString(root_);
  const QString image = QString::fromStdString(ImagePath(id));
  if (!QFile::exists(image)) return nullptr;

  // A cursor without a line of its own in the hot-spot list points with its top-left corner.
  int hotX = 0, hotY = 0;
  QFile list(root + "/hotspots.txt");
  const QByteArray lines = list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
  for (const QByteArray& line : lines.split('\n')) {
    // simplified trims and collapses whitespace, so "  7\t3  4 " gives three fields, while a blank
    // line gives one and is skipped.
    const QList<QByteArray> fields = line.simplified().split(' ');
    bool ok[3] = {false, false, false};
    if (fields.size() < 3) continue;
    const int lineId = fields[0].toInt(&ok[0]);
    const int x = fields[1].toInt(&ok[1]);
    const int y = fields[2].toInt(&ok[2]);
    // The first valid line for the ID wins, and any fields after the third are ignored.
    if (ok[0] && ok[1] && ok[2] && lineId == id) {
      hotX = x;
      hotY = y;
      break;
    }
  }

  auto cursor = std::make_shared<MouseCursor>(image.toStdString(), hotX, hotY);
  if (!cursor->IsValid()) return nullptr;
  return cursor;
}
