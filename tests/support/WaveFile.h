#pragma once
// RIFF/WAVE files made chunk by chunk, headers that lie about their chunks included.
#include <cstddef>
#include <cstdint>
#include <string>

namespace wavefile {

inline std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}
inline std::string Le16(std::uint16_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

inline std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id + Le32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2) c.push_back('\0');
  return c;
}

// A chunk whose header claims another length than the body it carries.
inline std::string ChunkClaiming(const std::string& id, std::uint32_t claimed,
                                 const std::string& body) {
  return id + Le32(claimed) + body;
}

// An fmt chunk's fields, 16-bit mono PCM at 8 kHz unless told.
struct Format {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int alignDelta = 0;      // added to the block size the other fields give
  std::string extra = {};  // bytes after the first 16
};

inline std::string Fmt(const Format& f = {}) {
  const auto align = static_cast<std::uint16_t>(f.channels * (f.bits / 8) + f.alignDelta);
  return Chunk("fmt ", Le16(f.tag) + Le16(f.channels) + Le32(f.rate) + Le32(f.rate * align) +
                           Le16(align) + Le16(f.bits) + f.extra);
}

inline std::string Wave(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// n bytes of silence.
inline std::string Samples(std::size_t n) { return std::string(n, '\0'); }

}  // namespace wavefile
