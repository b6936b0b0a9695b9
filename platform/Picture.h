#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

  // nullptr when the file is missing or is not a readable image.
  static std::shared_ptr<Picture> Open(const std::string& path);
  // Starts decoding these files on a thread of its own (once per run), so that a program can have
  // its first pictures decoded while the toolkit starts. Open takes such a picture once, if its
  // file has not changed since; every other Open reads the file. A path starting with ":/" is a
  // resource built into the program (a cursor's picture), taken by TakePrefetched. `then`, when
  // given, runs on the same thread once the pictures are decoded: more start-up work done ahead
  // costs less on that thread than on one more.
  static void Prefetch(const std::vector<std::string>& paths, std::function<void()> then = {});
  // Waits until that thread has done all its work, `then` included (at once when none was
  // started). The pictures it decoded stay to be taken.
  static void FinishPrefetch();
  // Platform-internal: the image decoded ahead for this path, once; null when there is none or its
  // file has changed since.
  static QImage TakePrefetched(const std::string& path);

  int Width() const;
  int Height() const;
  int Depth() const;

  // 1: exactly white pixels (#FFFFFF) are left undrawn when this picture is drawn elsewhere.
  int Transparent() const { return transparent_; }
  void SetTransparent(int value);

  ::Graphics& Graphics();

  // The pixel's colour; white outside the picture, so a point outside a mask is never hot.
  Color Pixel(int x, int y) const;

  // Platform-internal: the program's own kind of PNG file (see PngReader) decoded without the
  // toolkit's image plugins, unpremultiplied; a null image for any other bytes.
  static QImage DecodeOwnPng(const unsigned char* data, size_t size);
  // The same for the file or built-in resource (":/...") at path; null when it cannot be read.
  static QImage ReadOwnPng(const std::string& path);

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
