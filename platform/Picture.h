#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "platform/Color.h"

class Graphics;
class QImage;

// A picture of a given size and depth with its own drawing context. Depth 32 pictures start
// opaque white; depth 1 pictures hold black and white only (black counts as set in hit tests).
class Picture {
 public:
  Picture(int width, int height, int depth = 32);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Bounds far above the program's own pictures (333 x 333 and 55 KB at most): a file beyond them
  // is damaged, turned down before it is decoded.
  static constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;
  static constexpr int kMaxSide = 1024;

  // nullptr when the file is missing or not a regular file, is not a PNG file, is larger than
  // kMaxFileBytes or than kMaxSide on either side by its header, or its image data inflates past
  // the size its header gives (then it is not decoded).
  static std::shared_ptr<Picture> Open(const std::string& path);

  int Width() const;
  int Height() const;
  int Depth() const;

  // 1: exactly white pixels (#FFFFFF) are left undrawn when this picture is drawn elsewhere.
  int Transparent() const { return transparent_; }
  void SetTransparent(int value);

  ::Graphics& Graphics();

  // The pixel's colour; white outside the picture, so a point outside a mask is never hot.
  Color Pixel(int x, int y) const;

  // Platform-internal access for drawing and display.
  QImage& Image();
  const QImage& DrawableImage();  // with the transparency applied

 private:
  void Whiten() const;  // gives a blank picture's memory its white
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int transparent_ = 0;
};

using PicturePtr = std::shared_ptr<Picture>;
