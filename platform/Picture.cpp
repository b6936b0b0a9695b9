#include "platform/Picture.h"

#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/Graphics.h"
#include "platform/PngReader.h"

struct Picture::Impl {
  QImage image;
  // Untouched since it was made: white, though its memory has not been written yet. A picture
  // that is drawn over whole at once never needs its own white.
  bool blank = false;
  int depth = 32;
  QImage keyed;  // the image with its white pixels cleared; null until asked for or after a change
  std::unique_ptr<::Graphics> graphics;
};

namespace {
// A mask holds pure black and white only: whatever is drawn into it reads as black where it is
// darker than half brightness (the colour's largest component below 128).
void Threshold(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      QRgb p = line[x];
      int value = std::max({qRed(p), qGreen(p), qBlue(p)});
      line[x] = value < 128 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
  }
}
}  // namespace

Picture::Picture(int width, int height, int depth) : impl_(std::make_unique<Impl>()) {
  width = std::max(0, width);
  height = std::max(0, height);
  impl_->depth = depth == 1 ? 1 : 32;
  // White, and whatever is drawn on it keeps it opaque: no alpha is needed.
  impl_->image = QImage(width, height, QImage::Format_RGB32);
  impl_->blank = true;
}

void Picture::Whiten() const {
  if (!impl_->blank) return;
  impl_->blank = false;
  impl_->image.fill(Qt::white);
}

Picture::~Picture() = default;

namespace {
// Which file, as it was when read: a picture decoded ahead of time is used only if its file is
// still the same.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileStamp StampOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

// The program's own pictures are read without the toolkit's image plugins. Nothing when the file
// cannot be opened; a null image when it is for the toolkit to try.
std::optional<QImage> DecodeOwnPngFile(const std::string& path, FileStamp* stamp) {
  // Stamped before it is read: a file changed in between is never taken for the one decoded.
  struct stat st {};
  if (stamp && ::stat(path.c_str(), &st) == 0) *stamp = StampOf(st);
  const std::optional<std::string> bytes = FolderItem(path).ReadAll();
  if (!bytes) return std::nullopt;
  return Picture::DecodeOwnPng(reinterpret_cast<const unsigned char*>(bytes->data()),
                               bytes->size());
}

// A resource built into the program (":/..."): it cannot change while the program runs.
bool BuiltIn(const std::string& path) { return path.rfind(":/", 0) == 0; }

// Pictures decoded on a thread of their own while the program starts, each taken once.
struct Prefetch {
  struct Item {
    std::string path;
    FileStamp stamp;
    QImage image;
    bool done = false;
    bool taken = false;
  };
  std::mutex mutex;
  std::condition_variable decoded;
  std::vector<Item> items;
  std::function<void()> then;
  bool started = false;
  std::thread worker;

  ~Prefetch() {
    if (worker.joinable()) worker.join();
  }

  void Run() {
    for (size_t i = 0;; ++i) {
      std::string path;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (i >= items.size()) break;
        path = items[i].path;
      }
      FileStamp stamp;
      QImage image = BuiltIn(path) ? Picture::ReadOwnPng(path)
                                   : DecodeOwnPngFile(path, &stamp).value_or(QImage());
      {
        std::lock_guard<std::mutex> lock(mutex);
        items[i].image = std::move(image);
        items[i].stamp = stamp;
        items[i].done = true;
      }
      decoded.notify_all();
    }
    if (then) then();
  }

  // The image decoded ahead for this path, or null; waits while it is being decoded.
  QImage Take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    for (Item& item : items) {
      if (item.path != path || item.taken) continue;
      decoded.wait(lock, [&item] { return item.done; });
      item.taken = true;
      QImage image = std::move(item.image);
      item.image = QImage();
      if (BuiltIn(path)) return image;
      struct stat st {};
      if (image.isNull() || ::stat(path.c_str(), &st) != 0 || !(StampOf(st) == item.stamp))
        return QImage();
      return image;
    }
    return QImage();
  }
};

Prefetch& ThePrefetch() {
  static Prefetch prefetch;
  return prefetch;
}
}  // namespace

QImage Picture::DecodeOwnPng(const unsigned char* data, size_t size) {
  PngReader reader(data, size);
  if (!reader.ReadHeader()) return QImage();
  QImage image(reader.Width(), reader.Height(),
               reader.HasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  if (!reader.ReadPixels(reinterpret_cast<uint32_t*>(image.bits()),
                         static_cast<size_t>(image.bytesPerLine())))
    return QImage();
  return image;
}

void Picture::Prefetch(const std::vector<std::string>& paths, std::function<void()> then) {
  ::Prefetch& p = ThePrefetch();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (p.started || (paths.empty() && !then)) return;  // once per run
  p.started = true;
  for (const std::string& path : paths) p.items.push_back({path, {}, QImage(), false, false});
  p.then = std::move(then);
  try {
    p.worker = std::thread([&p] { p.Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: each picture is decoded when it is opened, and the rest is left to
    // whoever needs it.
    p.items.clear();
    p.then = nullptr;
  }
}

void Picture::FinishPrefetch() {
  ::Prefetch& p = ThePrefetch();
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    worker = std::move(p.worker);
  }
  if (worker.joinable()) worker.join();
}

QImage Picture::ReadOwnPng(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  const QByteArray bytes = file.readAll();
  return DecodeOwnPng(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      static_cast<size_t>(bytes.size()));
}

QImage Picture::TakePrefetched(const std::string& path) { return ThePrefetch().Take(path); }

std::shared_ptr<Picture> Picture::Open(const std::string& path) {
  QImage loaded = ThePrefetch().Take(path);
  if (loaded.isNull()) {
    std::optional<QImage> own = DecodeOwnPngFile(path, nullptr);
    if (!own) return nullptr;
    loaded = std::move(*own);
  }
  if (loaded.isNull()) {
    // Anything else the program is given must still be a PNG file: it is not tried with every
    // decoder.
    QImageReader reader(QString::fromStdString(path), "png");
    reader.setAutoDetectImageFormat(false);
    loaded = reader.read();
  }
  if (loaded.isNull() || loaded.width() <= 0 || loaded.height() <= 0) return nullptr;
  auto p = std::make_shared<Picture>(0, 0, 32);
  // A picture without alpha stays opaque, so that drawing it is a plain copy with no blending.
  p->impl_->image = loaded.convertToFormat(
      loaded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  p->impl_->blank = false;
  return p;
}

int Picture::Width() const { return impl_->image.width(); }
int Picture::Height() const { return impl_->image.height(); }
int Picture::Depth() const { return impl_->depth; }

void Picture::SetTransparent(int value) {
  if (value != transparent_) impl_->keyed = QImage();
  transparent_ = value;
}

::Graphics& Picture::Graphics() {
  if (!impl_->graphics) {
    Impl* impl = impl_.get();
    impl_->graphics = std::make_unique<::Graphics>(
        &impl_->image,
        [impl] {
          impl->blank = false;
          impl->keyed = QImage();
          if (impl->depth == 1) Threshold(impl->image);
        },
        [this] { Whiten(); });
  }
  return *impl_->graphics;
}

Color Picture::Pixel(int x, int y) const {
  const QImage& img = impl_->image;
  if (impl_->blank || x < 0 || y < 0 || x >= img.width() || y >= img.height())
    return Color(255, 255, 255);
  QRgb p = img.pixel(x, y);
  return Color(qRed(p), qGreen(p), qBlue(p));
}

QImage& Picture::Image() {
  // The caller may change the pixels through this reference.
  Whiten();
  impl_->keyed = QImage();
  return impl_->image;
}

const QImage& Picture::DrawableImage() {
  Whiten();
  if (transparent_ != 1) return impl_->image;
  if (impl_->keyed.isNull()) {
    // An opaque picture's pixels are the same premultiplied, so it is keyed in one copy; one with
    // alpha is keyed on its colours as they are before premultiplying.
    const bool opaque = impl_->image.format() == QImage::Format_RGB32;
    QImage keyed = impl_->image.convertToFormat(opaque ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_ARGB32);
    const int width = keyed.width();
    for (int y = 0; y < keyed.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
      for (int x = 0; x < width; ++x)
        if ((line[x] & 0x00FFFFFF) == 0x00FFFFFF) line[x] = 0;
    }
    impl_->keyed = opaque ? keyed : keyed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return impl_->keyed;
}
