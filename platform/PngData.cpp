#include "platform/PngData.h"

#include <png.h>
#include <sys/stat.h>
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

// The file read forward from a position through a window of it: many small chunks cost few reads,
// and bytes that are passed over are never read.
class FileWindow {
 public:
  FileWindow(int fd, std::uint64_t position) : fd_(fd), position_(position), bytes_(kWindow) {
    struct stat st {};
    size_ = ::fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
  }

  // The next n bytes, left to be looked at again; null when the file ends before them. The window
  // grows to hold n bytes, so it never holds more than the file.
  const unsigned char* Look(std::uint64_t n) {
    if (position_ > size_ || n > size_ - position_) return nullptr;
    if (end_ - begin_ >= n) return bytes_.data() + begin_;
    std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    if (n > bytes_.size()) bytes_.resize(std::size_t(n));
    while (end_ < n) {
      const ssize_t got =
          ::pread(fd_, bytes_.data() + end_, bytes_.size() - end_, off_t(position_ + end_));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return nullptr;
      end_ += std::size_t(got);
    }
    return bytes_.data();
  }

  // Goes n bytes on.
  void Skip(std::uint64_t n) {
    position_ += n;
    if (n <= end_ - begin_) {
      begin_ += std::size_t(n);
    } else {
      begin_ = end_ = 0;
    }
  }

 private:
  static constexpr std::size_t kWindow = std::size_t{1} << 16;
  int fd_;
  std::uint64_t size_ = 0;
  std::uint64_t position_;  // in the file, of the window's first byte held
  std::vector<unsigned char> bytes_;
  std::size_t begin_ = 0, end_ = 0;  // the bytes held
};

// Image data is handed on in parts no larger than this.
constexpr std::size_t kPart = std::size_t{1} << 16;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A chunk's type as its header's second four bytes read.
constexpr std::uint32_t Type(const char (&name)[5]) {
  return std::uint32_t(name[0]) << 24 | std::uint32_t(name[1]) << 16 | std::uint32_t(name[2]) << 8 |
         std::uint32_t(name[3]);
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
  std::vector<unsigned char> out(std::size_t{1} << 16);
  FileWindow file(fd, 8);
  std::uint64_t inflated = 0;
  bool within = true;
  for (bool more = true; more;) {
    const unsigned char* header = file.Look(8);
    if (!header || Be32(header + 4) == Type("IEND")) break;
    const std::uint64_t length = Be32(header);
    const bool imageData = Be32(header + 4) == Type("IDAT");
    file.Skip(8);
    for (std::uint64_t left = imageData ? length : 0; more && left > 0;) {
      const std::size_t part = std::size_t(std::min<std::uint64_t>(kPart, left));
      const unsigned char* in = file.Look(part);
      if (!in) {
        more = false;
        break;
      }
      z.next_in = const_cast<unsigned char*>(in);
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
      file.Skip(part);
      left -= part;
    }
    if (!imageData) file.Skip(length);
    file.Skip(4);  // the CRC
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

// Hands libpng the file until its end chunk, or until the data goes past the last row; true when
// every row came. libpng gets each chunk whole (image data in parts, which it inflates as they
// come), so it never gathers one itself, at a cost that grows with the square of its length.
// A chunk of no use to the decoding reaches it as its name alone, unread. The one place a libpng
// error lands: neither this function nor a callback holds anything with a destructor across the
// calls into libpng.
bool Feed(png_structp png, png_infop info, FileWindow& file, Decoding& d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, png_uint_32(d.maxSide), png_uint_32(d.maxSide));
  png_set_progressive_read_fn(png, &d, OnInfo, OnRow, OnEnd);
  // Every chunk but the header, palette, transparency, image data and end is discarded: none of
  // the others changes the pixels as they are decoded here.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // The signature and the header chunk first, for the size that bounds the rest.
  constexpr std::size_t kHead = 8 + 8 + 13 + 4;
  const unsigned char* head = file.Look(kHead);
  if (!head) return false;
  png_process_data(png, info, const_cast<unsigned char*>(head), kHead);
  file.Skip(kHead);
  if (png_get_image_width(png, info) == 0) return false;  // no header chunk
  const std::uint64_t limit =
      RawSize(png_get_image_width(png, info), png_get_image_height(png, info),
              unsigned(png_get_channels(png, info)) * png_get_bit_depth(png, info),
              png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) +
      kMargin;
  d.limit = limit;
  // Also what libpng may allocate for a chunk.
  png_set_chunk_malloc_max(png, png_alloc_size_t(limit));
  for (bool passingOver = false; !d.ended && !d.beyond;) {
    const unsigned char* header = file.Look(8);
    if (!header) return false;  // the file ends early
    const std::uint32_t length = Be32(header);
    // What libpng turns down in any chunk's header.
    if (length > PNG_UINT_31_MAX || !IsLetter(header[4]) || !IsLetter(header[5]) ||
        !IsLetter(header[6]) || !IsLetter(header[7]))
      return false;
    const std::uint64_t whole = 8 + std::uint64_t(length) + 4;
    const std::uint32_t type = Be32(header + 4);
    if ((header[4] & 0x20) != 0 && type != Type("tRNS")) {
      // The first of a run is named, empty, so that libpng still checks where it stands (no
      // chunk may part the image data); the rest of the run stands where it does.
      if (!passingOver) {
        unsigned char named[12] = {};
        std::memcpy(named + 4, header + 4, 4);
        const std::uint32_t crc = std::uint32_t(crc32(0, named + 4, 4));
        for (int i = 0; i < 4; ++i) named[8 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        png_process_data(png, info, named, sizeof named);
      }
      passingOver = true;
      file.Skip(whole);
      continue;
    }
    passingOver = false;
    // Any critical chunk but these (a second header, one libpng does not know) fails the file.
    if (type != Type("PLTE") && type != Type("tRNS") && type != Type("IDAT") &&
        type != Type("IEND"))
      return false;
    if (type != Type("IDAT")) {
      const unsigned char* chunk = file.Look(whole);
      if (!chunk) return false;
      png_process_data(png, info, const_cast<unsigned char*>(chunk), std::size_t(whole));
      file.Skip(whole);
      continue;
    }
    for (std::uint64_t left = whole; left > 0 && !d.beyond;) {
      const std::size_t part = std::size_t(std::min<std::uint64_t>(kPart, left));
      const unsigned char* bytes = file.Look(part);
      if (!bytes) return false;
      png_process_data(png, info, const_cast<unsigned char*>(bytes), part);
      file.Skip(part);
      left -= part;
    }
  }
  return d.complete;
}

}  // namespace

QImage ReadPng(int fd, int maxSide) {
  Decoding d;
  d.maxSide = maxSide;
  FileWindow file(fd, 0);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  const bool fed = info && Feed(png, info, file, d);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!fed) return {};
  // libpng has inflated one row at most past the last; whether the rest stays within the margin
  // is counted from the file, for the rare picture that has any.
  if (d.beyond && !InflatesWithin(fd, d.limit)) return {};
  return std::move(d.image);
}
