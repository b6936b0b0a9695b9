#include "platform/PngData.h"

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

// A margin for what a writer may flush beyond the rows; far below any cost.
constexpr std::uint64_t kMargin = 1024;

std::uint32_t Be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool ReadAt(int fd, unsigned char* into, std::size_t length, std::uint64_t offset) {
  while (length > 0) {
    const ssize_t n = ::pread(fd, into, length, off_t(offset));
    if (n <= 0) return false;
    into += n;
    length -= std::size_t(n);
    offset += std::uint64_t(n);
  }
  return true;
}

// The bytes the image data inflates to, by the header: every row of every interlace pass is led by
// its filter byte and filled to a whole byte.
std::uint64_t RawSize(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel,
                      bool interlaced) {
  struct Pass {
    std::uint32_t x, y, dx, dy;
  };
  static constexpr Pass kWhole[] = {{0, 0, 1, 1}};
  static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t size = 0;
  for (const Pass& pass :
       interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole)) {
    if (width <= pass.x || height <= pass.y) continue;
    const std::uint64_t columns = (width - pass.x + pass.dx - 1) / pass.dx;
    const std::uint64_t rows = (height - pass.y + pass.dy - 1) / pass.dy;
    size += rows * (1 + (columns * bitsPerPixel + 7) / 8);
  }
  return size;
}

// Whether all the image data of the PNG file open at fd inflates to no more than limit bytes,
// inflating no further than that. Data the inflation turns down ends the count.
bool InflatesWithin(int fd, std::uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::vector<unsigned char> in(std::size_t{1} << 16), out(std::size_t{1} << 16);
  std::uint64_t inflated = 0;
  bool within = true;
  std::uint64_t offset = 8;
  for (bool more = true; more;) {
    unsigned char chunk[8];
    if (!ReadAt(fd, chunk, sizeof chunk, offset)) break;
    const std::uint64_t length = Be32(chunk);
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) break;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
      for (std::uint64_t done = 0; more && done < length;) {
        const std::size_t part = std::size_t(std::min<std::uint64_t>(in.size(), length - done));
        if (!ReadAt(fd, in.data(), part, offset + 8 + done)) {
          more = false;
          break;
        }
        done += part;
        z.next_in = in.data();
        z.avail_in = uInt(part);
        // Until this part is taken in and nothing more comes out of what was.
        do {
          z.next_out = out.data();
          z.avail_out = uInt(out.size());
          const int rc = inflate(&z, Z_NO_FLUSH);
          inflated += out.size() - z.avail_out;
          if (inflated > limit) within = false;
          if (!within || (rc != Z_OK && rc != Z_BUF_ERROR)) more = false;
        } while (more && (z.avail_in > 0 || z.avail_out == 0));
      }
    }
    offset += 12 + length;
  }
  inflateEnd(&z);
  return within;
}

// What the callbacks share with the reading. Only the reading's caller destroys it, so a libpng
// error that jumps out of a callback leaves nothing undestroyed.
struct Decoding {
  int maxSide = 0;
  std::uint64_t limit = 0;  // the header's size with the margin
  QImage image;             // made once the header chunks are read
  png_uint_32 height = 0;
  int lastPass = 0;
  bool complete = false;  // the last row of the last pass came
  bool beyond = false;    // the image data went on past that row
  bool ended = false;     // the file's end chunk was read
};

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp png, png_const_charp message) {
  // libpng stops inflating at the first byte past the last row, with this warning.
  static constexpr char kBeyond[] = "Extra compressed data";
  if (std::strncmp(message, kBeyond, sizeof kBeyond - 1) == 0)
    static_cast<Decoding*>(png_get_error_ptr(png))->beyond = true;
}

void OnInfo(png_structp png, png_infop info) {
  Decoding& d = *static_cast<Decoding*>(png_get_progressive_ptr(png));
  png_uint_32 width = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &d.height, &depth, &colourType, &interlace, nullptr, nullptr);
  const bool alpha =
      (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Palette, grey below 8 bits and tRNS to whole channels, grey to RGB: the rows are then laid
  // out as the image's. 16-bit samples stay so, in the machine's order, for the toolkit to round.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  const bool wide = depth == 16;
  if (wide) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_swap(png);
#endif
    if (!alpha) png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
  }
  d.lastPass = png_set_interlace_handling(png) - 1;
  png_read_update_info(png, info);
  const QImage::Format format = wide    ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                : alpha ? QImage::Format_RGBA8888
                                        : QImage::Format_RGB888;
  d.image = QImage(int(width), int(d.height), format);
  const std::size_t pixelBytes = wide ? 8 : alpha ? 4 : 3;
  if (d.image.isNull() || png_get_rowbytes(png, info) != std::size_t(width) * pixelBytes)
    png_error(png, "no image for the rows");
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  Decoding& d = *static_cast<Decoding*>(png_get_progressive_ptr(png));
  // An interlaced picture's row that this pass leaves as it was comes as null.
  if (row) png_progressive_combine_row(png, d.image.scanLine(int(number)), row);
  if (pass == d.lastPass && number + 1 == d.height) d.complete = true;
}

void OnEnd(png_structp png, png_infop) {
  static_cast<Decoding*>(png_get_progressive_ptr(png))->ended = true;
}

bool ReadSome(int fd, unsigned char* into, std::size_t length, std::size_t& got) {
  ssize_t n = 0;
  do n = ::read(fd, into, length);
  while (n < 0 && errno == EINTR);
  got = n > 0 ? std::size_t(n) : 0;
  return n > 0;
}

// Feeds the file to libpng until its end chunk, or until the data goes past the last row; true
// when every row came. The one place a libpng error lands: neither this function nor a callback
// holds anything with a destructor across the calls into libpng.
bool Feed(png_structp png, png_infop info, int fd, Decoding& d) {
  unsigned char buffer[1 << 15];
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, png_uint_32(d.maxSide), png_uint_32(d.maxSide));
  png_set_progressive_read_fn(png, &d, OnInfo, OnRow, OnEnd);
  // The signature and the header chunk first, for the size that bounds the rest.
  constexpr std::size_t kHead = 8 + 8 + 13 + 4;
  std::size_t got = 0;
  for (std::size_t have = 0; have < kHead; have += got)
    if (!ReadSome(fd, buffer + have, kHead - have, got)) return false;
  png_process_data(png, info, buffer, kHead);
  if (png_get_image_width(png, info) == 0) return false;  // no header chunk
  const std::uint64_t limit =
      RawSize(png_get_image_width(png, info), png_get_image_height(png, info),
              unsigned(png_get_channels(png, info)) * png_get_bit_depth(png, info),
              png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) +
      kMargin;
  d.limit = limit;
  // Also what libpng allocates for another chunk, and inflates of a compressed one.
  png_set_chunk_malloc_max(png, png_alloc_size_t(limit));
  while (!d.ended && !d.beyond) {
    if (!ReadSome(fd, buffer, sizeof buffer, got)) return false;
    png_process_data(png, info, buffer, got);
  }
  return d.complete;
}

}  // namespace

QImage ReadPng(int fd, int maxSide) {
  Decoding d;
  d.maxSide = maxSide;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  const bool fed = info && Feed(png, info, fd, d);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!fed) return {};
  // libpng has inflated one row at most past the last; whether the rest stays within the margin
  // is counted from the file, for the rare picture that has any.
  if (d.beyond && !InflatesWithin(fd, d.limit)) return {};
  return std::move(d.image);
}
