#pragma once
// PNG files made by the tests, of any size by their headers. Users link zlib.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace blackpng {
inline std::string Be32(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string Chunk(const std::string& type, const std::string& body) {
  const std::string typed = type + body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
  return Be32(uint32_t(body.size())) + typed + Be32(uint32_t(crc));
}

// A PNG file of w x h RGB pixels by its header, around the zlib stream of its image data.
inline std::string Png(int w, int h, const std::string& packed) {
  const std::string header =
      Be32(uint32_t(w)) + Be32(uint32_t(h)) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", packed) +
         Chunk("IEND", "");
}
}  // namespace blackpng

// A valid PNG file of black RGB pixels, compressed row by row as it is made, so that even one of a
// huge size costs little to make and little on disk.
inline std::string BlackPng(int w, int h) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE);
  std::vector<unsigned char> row(1 + size_t(w) * 3, 0), out(1 << 16);
  std::string packed;
  for (int y = 0; y < h; ++y) {
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, y + 1 == h ? Z_FINISH : Z_NO_FLUSH);
      packed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return blackpng::Png(w, h, packed);
}

// A PNG file of w x h pixels by its header, no larger than fileBytes, whose image data inflates to
// about a thousand times that: one MiB of zeros compressed once and repeated, so that even
// gigabytes cost nothing to make.
inline std::string InflatingPng(int w, int h, std::size_t fileBytes) {
  std::vector<unsigned char> zeros(std::size_t{1} << 20, 0), out(1 << 16);
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  z.next_in = zeros.data();
  z.avail_in = uInt(zeros.size());
  std::string mib;  // ends on a byte boundary with nothing to refer back to
  do {
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    mib.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
  } while (z.avail_out == 0);
  deflateEnd(&z);
  const uLong mibAdler = adler32(adler32(0, nullptr, 0), zeros.data(), uInt(zeros.size()));
  const std::size_t room = fileBytes - blackpng::Png(w, h, "").size() - 8;
  std::string packed("\x78\xda", 2);
  uLong adler = adler32(0, nullptr, 0);
  for (std::size_t i = 0; i < room / mib.size(); ++i) {
    packed += mib;
    adler = adler32_combine(adler, mibAdler, z_off_t(zeros.size()));
  }
  packed += std::string("\x03\x00", 2) + blackpng::Be32(uint32_t(adler));  // the last, empty block
  return blackpng::Png(w, h, packed);
}
