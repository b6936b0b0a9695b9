#include "platform/Picture.h"

#include <QImage>
#include <algorithm>

#include "platform/FolderItem.h"
#include "platform/Graphics.h"
#include "platform/PngData.h"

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

std::shared_ptr<Picture> Picture::Open(const std::string& path) {
  // A regular file only, never waited on: a FIFO in its place would hold the start-up for good.
  // A picture turned down is asked for again at every paint, so no more than its header is read.
  Descriptor fd = FolderItem(path).OpenForReading(kMaxFileBytes);
  if (!fd) return nullptr;
  // The program's pictures are PNG files: nothing else is tried with every decoder the toolkit has.
  // The toolkit's own reader inflates whatever image data follows the rows it needs, gigabytes
  // from a file within the bounds; this one stops there.
  QImage loaded = ReadPng(fd.Get(), kMaxSide);
  if (loaded.isNull()) return nullptr;
  auto p = std::make_shared<Picture>(0, 0, 32);
  // A picture without alpha stays opaque, so that drawing it is a plain copy with no blending.
  const bool alpha = loaded.hasAlphaChannel();
  p->impl_->image = std::move(loaded).convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32);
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
