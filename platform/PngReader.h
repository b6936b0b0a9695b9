#pragma once
#include <cstddef>
#include <cstdint>

// A reader for the one kind of PNG file the program ships: 8-bit RGB or RGBA, not interlaced,
// with no chunk that changes how the pixels read. It answers false for anything else, damaged or
// merely unusual, so that the caller can leave such a file to the toolkit's full decoder; it never
// reads outside the bytes it is given.
class PngReader {
 public:
  PngReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  // Checks the whole file but the compressed pixels; true when ReadPixels can be tried.
  bool ReadHeader();
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool HasAlpha() const { return channels_ == 4; }

  // Fills Height() rows of Width() pixels, 0xAARRGGBB (not premultiplied; alpha 0xFF without an
  // alpha channel), each row `stride` bytes after the last. False when the pixels are damaged;
  // the rows may then hold anything.
  bool ReadPixels(uint32_t* rows, size_t stride);

 private:
  const unsigned char* data_;
  size_t size_;
  size_t firstData_ = 0;  // offset of the first IDAT chunk
  int width_ = 0;
  int height_ = 0;
  int channels_ = 0;
};
