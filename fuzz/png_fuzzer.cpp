// Feeds arbitrary bytes to the reader of the program's pictures: nothing may crash or read outside
// the input, and a file it takes must have a size it can be read into. The seeds are the shipped
// pictures (copied to build-fuzz/png-seeds by `make fuzz`). The chunks' checksums are set right
// before reading, as a mutated file would otherwise stop at the first chunk it changed.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/PngReader.h"

namespace {
uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void FixChecksums(std::vector<uint8_t>& file) {
  for (size_t pos = 8; file.size() >= 12 && pos <= file.size() - 12;) {
    const uint32_t length = Be32(&file[pos]);
    if (length > file.size() - 12 - pos) return;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[pos + 4], length + 4));
    for (int i = 0; i < 4; ++i)
      file[pos + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    pos += 12 + length;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  FixChecksums(file);
  PngReader reader(file.data(), file.size());
  if (!reader.ReadHeader()) return 0;
  if (reader.Width() <= 0 || reader.Height() <= 0) std::abort();
  // Larger headers are valid, but their pixels would only slow the search.
  if (static_cast<long long>(reader.Width()) * reader.Height() > 1 << 20) return 0;
  const size_t stride = static_cast<size_t>(reader.Width()) + 3;  // rows need not be packed
  std::vector<uint32_t> pixels(stride * static_cast<size_t>(reader.Height()));
  reader.ReadPixels(pixels.data(), stride * 4);
  return 0;
}
