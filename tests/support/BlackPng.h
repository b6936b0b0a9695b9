#pragma once
// A valid PNG file of black RGB pixels, compressed row by row as it is made, so that even one of a
// huge size costs little to make and little on disk. Users link zlib.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::string BlackPng(int w, int h) {
  const auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const auto chunk = [&](const std::string& type, const std::string& body) {
    const std::string typed = type + body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return be32(uint32_t(body.size())) + typed + be32(uint32_t(crc));
  };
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
  const std::string header =
      be32(uint32_t(w)) + be32(uint32_t(h)) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}
