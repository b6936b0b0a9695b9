#include "platform/PngReader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Larger pictures are left to the toolkit, which has its own limit.
constexpr long long kMaxPixels = 1LL << 26;

uint32_t Be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool TypeIs(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunks that say nothing about how the pixels read; any other one sends the file to the toolkit.
bool Harmless(const unsigned char* type) {
  return TypeIs(type, "tEXt") || TypeIs(type, "zTXt") || TypeIs(type, "iTXt") ||
         TypeIs(type, "tIME") || TypeIs(type, "pHYs");
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

bool Unfilter(unsigned char filter, unsigned char* cur, const unsigned char* prev, size_t length,
              size_t bpp) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (size_t i = bpp; i < length; ++i)
        cur[i] = static_cast<unsigned char>(cur[i] + cur[i - bpp]);
      return true;
    case 2:
      for (size_t i = 0; i < length; ++i) cur[i] = static_cast<unsigned char>(cur[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < length; ++i) {
        const int left = i >= bpp ? cur[i - bpp] : 0;
        cur[i] = static_cast<unsigned char>(cur[i] + ((left + prev[i]) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < length; ++i) {
        const int left = i >= bpp ? cur[i - bpp] : 0;
        const int upLeft = i >= bpp ? prev[i - bpp] : 0;
        cur[i] = static_cast<unsigned char>(cur[i] + Paeth(left, prev[i], upLeft));
      }
      return true;
    default: return false;
  }
}

struct Inflater {
  z_stream z{};
  bool ready = false;
  Inflater() { ready = inflateInit(&z) == Z_OK; }
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
};
}  // namespace

bool PngReader::ReadHeader() {
  if (size_ < sizeof kSignature || std::memcmp(data_, kSignature, sizeof kSignature) != 0)
    return false;
  size_t pos = sizeof kSignature;
  bool sawHeader = false, sawData = false, dataEnded = false;
  while (true) {
    if (size_ - pos < 12) return false;
    const uint32_t length = Be32(data_ + pos);
    if (length > size_ - pos - 12) return false;
    const unsigned char* type = data_ + pos + 4;
    const unsigned char* body = type + 4;
    const uLong crc = crc32(crc32(0, nullptr, 0), type, static_cast<uInt>(length + 4));
    if (crc != Be32(body + length)) return false;
    if (!sawHeader) {
      if (!TypeIs(type, "IHDR") || length != 13) return false;
      const uint32_t w = Be32(body), h = Be32(body + 4);
      // 8 bits per sample; RGB or RGBA; deflate; adaptive filters; no interlace.
      if (w == 0 || h == 0 || w > 0x7FFF || h > 0x7FFF) return false;
      if (static_cast<long long>(w) * h > kMaxPixels) return false;
      if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] || body[11] || body[12])
        return false;
      width_ = static_cast<int>(w);
      height_ = static_cast<int>(h);
      channels_ = body[9] == 6 ? 4 : 3;
      sawHeader = true;
    } else if (TypeIs(type, "IDAT")) {
      if (dataEnded) return false;
      if (!sawData) firstData_ = pos;
      sawData = true;
    } else if (TypeIs(type, "IEND")) {
      return sawData && length == 0;
    } else if (Harmless(type)) {
      dataEnded = sawData;
    } else {
      return false;
    }
    pos += 12 + length;
  }
}

bool PngReader::ReadPixels(uint32_t* rows, size_t stride) {
  if (firstData_ == 0 || !rows) return false;
  Inflater inflater;
  if (!inflater.ready) return false;
  z_stream& z = inflater.z;
  const size_t bpp = static_cast<size_t>(channels_);
  const size_t length = static_cast<size_t>(width_) * bpp;
  // Each row is its filter byte and its samples; the row above is needed to unfilter it.
  std::vector<unsigned char> buffer(2 * (length + 1), 0);
  unsigned char* prev = buffer.data() + 1;
  unsigned char* cur = buffer.data() + length + 2;
  unsigned char spare = 0;  // once every row is in, room for a byte too many
  int row = 0;
  size_t filled = 0;
  bool ended = false;
  size_t pos = firstData_;
  // ReadHeader has seen that the IDAT chunks follow each other and that IEND comes after them.
  for (; TypeIs(data_ + pos + 4, "IDAT"); pos += 12 + Be32(data_ + pos)) {
    if (ended) return false;  // data after the end of the stream
    z.next_in = const_cast<Bytef*>(data_ + pos + 8);
    z.avail_in = Be32(data_ + pos);
    while (z.avail_in > 0 && !ended) {
      const bool allRows = row == height_;
      z.next_out = allRows ? &spare : cur - 1 + filled;
      z.avail_out = allRows ? 1 : static_cast<uInt>(length + 1 - filled);
      const int status = inflate(&z, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) return false;
      if (allRows) {
        if (z.avail_out == 0) return false;  // more pixels than the picture holds
      } else {
        filled = length + 1 - z.avail_out;
      }
      if (filled == length + 1) {
        if (!Unfilter(cur[-1], cur, prev, length, bpp)) return false;
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(rows) +
                                                static_cast<size_t>(row) * stride);
        const unsigned char* s = cur;
        for (int x = 0; x < width_; ++x, s += bpp) {
          const uint32_t alpha = bpp == 4 ? s[3] : 0xFF;
          out[x] = (alpha << 24) | (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
        }
        std::swap(prev, cur);
        filled = 0;
        ++row;
      }
      ended = status == Z_STREAM_END;
    }
    if (ended && z.avail_in > 0) return false;
  }
  // The stream must end, its checksum right, exactly with the last row.
  return ended && row == height_;
}
