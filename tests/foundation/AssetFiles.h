#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <QColor>
#include <QImage>

// Small asset files that tests put in place of the real ones.
namespace assetfiles {

inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

// A short silent 16-bit mono PCM WAV file.
inline void WriteWav(const std::filesystem::path& path) {
  const std::uint32_t samples = 80;
  std::string s = "RIFF";
  Put32(s, 36 + samples * 2);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);
  Put16(s, 1);
  Put32(s, 8000);
  Put32(s, 16000);
  Put16(s, 2);
  Put16(s, 16);
  s += "data";
  Put32(s, samples * 2);
  s.append(samples * 2, '\0');
  std::ofstream(path, std::ios::binary).write(s.data(), static_cast<std::streamsize>(s.size()));
}

// A PNG of the given size in one colour.
inline void WritePng(const std::filesystem::path& path, int w, int h, QColor colour = Qt::red) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(colour);
  image.save(QString::fromStdString(path.string()), "PNG");
}

}  // namespace assetfiles
