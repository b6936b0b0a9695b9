#include "platform/PngData.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace {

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

}  // namespace

bool PngDataWithinHeader(int fd) {
  // The signature, then the header chunk: length, type, width, height, depth, colour type,
  // compression, filter, interlace.
  std::array<unsigned char, 8 + 8 + 13> head{};
  if (!ReadAt(fd, head.data(), head.size(), 0) || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
    return true;
  const std::uint32_t width = Be32(&head[16]), height = Be32(&head[20]);
  const unsigned depth = head[24], colourType = head[25];
  unsigned channels = 0;
  switch (colourType) {
    case 0:
    case 3: channels = 1; break;
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return true;
  }
  // A margin for what a writer may flush beyond the rows; far below any cost.
  constexpr std::uint64_t kMargin = 1024;
  const std::uint64_t limit = RawSize(width, height, channels * depth, head[28] != 0) + kMargin;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return true;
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
          // The end of the stream, or data the decoder turns down itself.
          if (!within || (rc != Z_OK && rc != Z_BUF_ERROR)) more = false;
        } while (more && (z.avail_in > 0 || z.avail_out == 0));
      }
    }
    offset += 12 + length;
  }
  inflateEnd(&z);
  return within;
}
