/*
 * Tests PngReader, which parses a PNG held in memory with ReadHeader and then decodes it into ARGB
 * words with ReadPixels, and checks Picture::Open's prefetching. The helpers build files chunk by
 * chunk, so each case can bend one detail of an otherwise valid file. Decoded pixels are compared
 * with what the toolkit's reader gives for the same bytes. Files the reader turns down must fail
 * at the header or at the pixels, and Picture::Open must still open them. Prefetch decodes files
 * on another thread; Open takes each prefetched picture once, and FinishPrefetch waits for the
 * work handed on.
 */
#include "platform/PngReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Picture.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The CRC covers the type and the body but not the length, and the length counts the body alone,
// as PNG lays out a chunk.
std::string Chunk(const std::string& type, const std::string& body) {
  const std::string typed = type + body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
  return Be32(uint32_t(body.size())) + typed + Be32(uint32_t(crc));
}

// compress2 shrinks size from the bound to the stream's real length, so the resize trims the
// unused tail.
std::string Deflate(const std::string& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            uLong(raw.size()), 9);
  out.resize(size);
  return out;
}

// IHDR's thirteen bytes are width, height, bit depth, colour type, then compression, filter and
// interlace methods; depth comes before colour type here, unlike the parameter order.
std::string Header(int w, int h, int colourType, int depth = 8, int interlace = 0) {
  return Chunk("IHDR", Be32(uint32_t(w)) + Be32(uint32_t(h)) + char(depth) + char(colourType) +
                           '\0' + '\0' + char(interlace));
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

// Rows of random samples, each row filtered with the filter of its number (0..4 in turn), the way
// an encoder may choose them.
struct Filtered {
  std::string raw;       // filter bytes and filtered samples
  std::string unpacked;  // the samples themselves
};

// Six samples in seven fall in 200..202, so the filters give small differences, while the rest are
// random and make large ones. The left (a) and upper-left (c) bytes are one whole pixel back,
// channels bytes, and read as 0 at the row's start; the row above (b) is all zeros for row 0. The
// char subtraction wraps modulo 256, as PNG filtering does. For example, Average with a = 201 and
// b = 200 predicts 401 / 2 = 200.
Filtered RandomRows(int w, int h, int channels, unsigned seed) {
  std::mt19937 rnd(seed);
  const size_t length = size_t(w) * size_t(channels);
  std::vector<unsigned char> prev(length, 0), cur(length);
  Filtered f;
  for (int y = 0; y < h; ++y) {
    for (auto& c : cur) c = static_cast<unsigned char>(rnd() % 7 == 0 ? rnd() : 200 + rnd() % 3);
    const int filter = y % 5;
    f.raw += char(filter);
    for (size_t i = 0; i < length; ++i) {
      const int a = i >= size_t(channels) ? cur[i - channels] : 0;
      const int b = prev[i];
      const int c = i >= size_t(channels) ? prev[i - channels] : 0;
      int predictor = 0;
      if (filter == 1) predictor = a;
      if (filter == 2) predictor = b;
      if (filter == 3) predictor = (a + b) / 2;
      if (filter == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        // Paeth breaks ties in the order a, b, c.
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      f.raw += char(cur[i] - predictor);
    }
    f.unpacked.append(reinterpret_cast<const char*>(cur.data()), length);
    prev = cur;
  }
  return f;
}

// Extra chunks go between IHDR and IDAT.
std::string Png(int w, int h, int colourType, const std::string& idat,
                const std::string& extra = "") {
  return kSignature + Header(w, h, colourType) + extra + Chunk("IDAT", idat) + Chunk("IEND", "");
}

struct Decoded {
  bool header = false;
  bool pixels = false;
  std::vector<uint32_t> argb;
};

// A w or h of 0 skips that size check. The output is sized only after a good header, with a stride
// of four bytes a pixel.
Decoded Read(const std::string& file, int w = 0, int h = 0) {
  PngReader reader(reinterpret_cast<const unsigned char*>(file.data()), file.size());
  Decoded d;
  d.header = reader.ReadHeader();
  if (!d.header) return d;
  EXPECT_TRUE(w == 0 || reader.Width() == w);
  EXPECT_TRUE(h == 0 || reader.Height() == h);
  d.argb.resize(size_t(reader.Width()) * size_t(reader.Height()));
  d.pixels = reader.ReadPixels(d.argb.data(), size_t(reader.Width()) * 4);
  return d;
}

// What the toolkit's own decoder makes of the same bytes, as ARGB.
std::vector<uint32_t> ToolkitPixels(const std::string& file) {
  QByteArray bytes(file.data(), qsizetype(file.size()));
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "png");
  // ARGB32 is not premultiplied and has no row padding, so each row copies exactly width words to
  // compare with the reader's.
  const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
  std::vector<uint32_t> out;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    out.insert(out.end(), line, line + image.width());
  }
  return out;
}

// Eleven rows cycle each filter type at least twice, for RGB (colour type 2) and RGBA (type 6).
TEST(PngReader, ReadsEveryFilterAsTheToolkitDoes) {
  for (int channels : {3, 4}) {
    SCOPED_TRACE(channels);
    const int w = 17, h = 11;
    const Filtered rows = RandomRows(w, h, channels, 7u + unsigned(channels));
    const std::string file = Png(w, h, channels == 4 ? 6 : 2, Deflate(rows.raw));
    const Decoded d = Read(file, w, h);
    ASSERT_TRUE(d.header && d.pixels);
    EXPECT_EQ(d.argb, ToolkitPixels(file));
    const auto* s = reinterpret_cast<const unsigned char*>(rows.unpacked.data());
    const uint32_t alpha = channels == 4 ? s[3] : 0xFF;
    // The first pixel is also built by hand from the raw samples, so an error both decoders shared
    // would still show; RGB gets alpha 0xFF.
    EXPECT_EQ(d.argb[0], (alpha << 24) | (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2]);
  }
}

TEST(PngReader, ReadsTheShippedPicturesAsTheToolkitDoes) {
  // Two directories above the running executable, found through /proc and so on Linux only.
  const auto resources =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources";
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(resources)) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Decoded d = Read(file);
    ASSERT_TRUE(d.header && d.pixels);
    EXPECT_EQ(d.argb, ToolkitPixels(file));
    ++pictures;
  }
  // Guards against an empty or wrong directory passing with nothing read.
  EXPECT_GE(pictures, 20);
}

TEST(PngReader, DataSplitOverManyChunksAndTextChunksAreRead) {
  const Filtered rows = RandomRows(9, 5, 3, 3);
  const std::string packed = Deflate(rows.raw);
  std::string file = kSignature + Header(9, 5, 2) + Chunk("tEXt", std::string("A\0b", 3));
  // Three-byte IDAT pieces make the stream cross many chunk boundaries; tEXt before and tIME after
  // the data must be skipped.
  for (size_t at = 0; at < packed.size(); at += 3) file += Chunk("IDAT", packed.substr(at, 3));
  file += Chunk("tIME", std::string(7, '\1')) + Chunk("IEND", "");
  const Decoded d = Read(file, 9, 5);
  ASSERT_TRUE(d.header && d.pixels);
  EXPECT_EQ(d.argb, ToolkitPixels(file));
}

// Damaged or merely unusual files are turned down (and left to the toolkit), never read outside
// the bytes given.
TEST(PngReader, TurnsDownWhatItDoesNotReadWhole) {
  const Filtered rows = RandomRows(6, 4, 3, 5);
  const std::string packed = Deflate(rows.raw);
  const std::string good = Png(6, 4, 2, packed);
  ASSERT_TRUE(Read(good).pixels);

  std::string badCrc = good;
  badCrc[kSignature.size() + 20] ^= 1;  // inside IHDR's CRC
  std::string badFilter = rows.raw;
  // Filter types run 0..4, so 5 is unknown.
  badFilter[0] = 5;
  std::string shortRow = rows.raw;
  shortRow.pop_back();
  // One row is 1 + 6 × 3 = 19 bytes, so this adds a whole extra row.
  std::string extraRow = rows.raw + std::string(19, '\0');
  std::string badChecksum = packed;
  // The zlib stream ends with its Adler-32 checksum, so this spoils only the checksum.
  badChecksum.back() ^= 1;
  struct Case {
    const char* name;
    std::string file;
    // Whether ReadHeader is expected to accept the file; ReadPixels must refuse every case. The
    // header cases show that gamma, tRNS, a missing IDAT and IDAT parted by another chunk are all
    // turned down before any pixel is decoded.
    bool header;
  };
  const Case cases[] = {
      {"empty", "", false},
      {"signature only", kSignature, false},
      {"not a PNG", std::string("GIF89a") + good.substr(6), false},
      {"bad CRC", badCrc, false},
      {"no IEND", good.substr(0, good.size() - 12), false},
      {"cut inside IDAT", good.substr(0, good.size() - 20), false},
      {"IHDR not first", kSignature + Chunk("tEXt", "a") + good.substr(8), false},
      {"16 bits", kSignature + Header(6, 4, 2, 16) + Chunk("IDAT", packed) + Chunk("IEND", ""),
       false},
      {"palette",
       kSignature + Header(6, 4, 3) + Chunk("PLTE", std::string(6, '\0')) + Chunk("IDAT", packed) +
           Chunk("IEND", ""),
       false},
      {"grey", kSignature + Header(6, 4, 0) + Chunk("IDAT", packed) + Chunk("IEND", ""), false},
      {"interlaced", kSignature + Header(6, 4, 2, 8, 1) + Chunk("IDAT", packed) + Chunk("IEND", ""),
       false},
      {"colour key", Png(6, 4, 2, packed, Chunk("tRNS", std::string(6, '\0'))), false},
      {"gamma", Png(6, 4, 2, packed, Chunk("gAMA", Be32(45455))), false},
      {"no IDAT", kSignature + Header(6, 4, 2) + Chunk("IEND", ""), false},
      {"zero width", Png(0, 4, 2, packed), false},
      {"huge", Png(30000, 30000, 6, packed), false},
      {"IDAT after other chunk",
       kSignature + Header(6, 4, 2) + Chunk("IDAT", packed.substr(0, 5)) + Chunk("tEXt", "a") +
           Chunk("IDAT", packed.substr(5)) + Chunk("IEND", ""),
       false},
      {"unknown filter", Png(6, 4, 2, Deflate(badFilter)), true},
      {"too few samples", Png(6, 4, 2, Deflate(shortRow)), true},
      {"too many samples", Png(6, 4, 2, Deflate(extraRow)), true},
      {"bad stream checksum", Png(6, 4, 2, badChecksum), true},
      {"not deflate", Png(6, 4, 2, "garbage!"), true},
      {"data after the stream",
       kSignature + Header(6, 4, 2) + Chunk("IDAT", packed) + Chunk("IDAT", "x") +
           Chunk("IEND", ""),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Read(c.file);
    EXPECT_EQ(d.header, c.header);
    EXPECT_FALSE(d.pixels);
  }
}

// A failed ASSERT here returns only from this helper; the calling test goes on.
void WriteFile(const std::filesystem::path& path, const QImage& image) {
  QImageWriter writer(QString::fromStdString(path.string()), "png");
  ASSERT_TRUE(writer.write(image));
}

// RGB32 carries no alpha, so the written file is plain RGB.
QImage Solid(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Files the reader turns down are still opened by the toolkit's decoder.
TEST(PictureOpen, LeavesOtherPngKindsToTheToolkit) {
  TempDir dir;
  // The reader turns down grey files, so this pixel can only come from the toolkit's decoder.
  QImage grey(4, 3, QImage::Format_Grayscale8);
  grey.fill(90);
  WriteFile(dir / "grey.png", grey);
  auto p = Picture::Open((dir / "grey.png").string());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Pixel(3, 2), Color(90, 90, 90));
}

// A picture decoded ahead is the one Open gives, unless its file changed in between.
TEST(PictureOpen, TakesPrefetchedPicturesOnlyWhileTheirFileIsUnchanged) {
  TempDir dir;
  const auto same = dir / "same.png", changed = dir / "changed.png", last = dir / "last.png";
  // Two contents of one size: a file rewritten in place with the other one and its time set back
  // is still the same file to the stamp, so a picture decoded ahead shows the first content.
  WriteFile(dir / "a.png", Solid(3, 2, qRgb(1, 2, 3)));
  WriteFile(dir / "b.png", Solid(3, 2, qRgb(9, 8, 7)));
  // The two files must match in size so that rewriting same with b.png changes its content and
  // nothing else that stat reports as size.
  ASSERT_EQ(std::filesystem::file_size(dir / "a.png"), std::filesystem::file_size(dir / "b.png"));
  std::filesystem::copy_file(dir / "a.png", same);
  WriteFile(changed, Solid(3, 2, qRgb(4, 5, 6)));
  WriteFile(last, Solid(1, 1, qRgb(0, 0, 0)));
  Picture::Prefetch(
      {same.string(), changed.string(), (dir / "missing.png").string(), last.string()});
  ASSERT_TRUE(Picture::Open(last.string()));  // the files are decoded in order: all are done

  // The times are saved before the rewrite and put back after it, so same keeps the size and times
  // it had when it was prefetched.
  struct stat before {};
  ASSERT_EQ(::stat(same.c_str(), &before), 0);
  std::filesystem::copy_file(dir / "b.png", same,
                             std::filesystem::copy_options::overwrite_existing);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, same.c_str(), times, 0), 0);
  // changed gets a new width, 5 × 1, so its prefetched 3 × 2 picture cannot be mistaken for the
  // new one.
  std::filesystem::remove(changed);
  WriteFile(changed, Solid(5, 1, qRgb(7, 8, 9)));

  auto a = Picture::Open(same.string());
  ASSERT_TRUE(a);
  // The prefetched picture shows the first content, although the file now holds b.png's.
  EXPECT_EQ(a->Pixel(2, 1), Color(1, 2, 3));
  auto again = Picture::Open(same.string());  // taken once: read from the file now
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Pixel(2, 1), Color(9, 8, 7));
  auto b = Picture::Open(changed.string());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Width(), 5);
  EXPECT_EQ(b->Pixel(4, 0), Color(7, 8, 9));
  // A file that failed to prefetch still fails to open, without a picture left behind.
  EXPECT_FALSE(Picture::Open((dir / "missing.png").string()));
}

// Work handed on with the pictures runs on their thread once they are decoded, and without any
// pictures too (the program hands on the font configuration so); FinishPrefetch waits for it.
TEST(PictureOpen, FinishPrefetchWaitsForTheWorkHandedOnAfterThePictures) {
  TempDir dir;
  const std::string file = (dir / "a.png").string();
  WriteFile(dir / "a.png", Solid(2, 2, qRgb(1, 2, 3)));
  std::thread::id thread;
  bool pictureDecoded = false;
  // The work runs after the pictures on the prefetch thread; the 50 ms sleep makes a
  // FinishPrefetch that did not wait return before thread is set.
  Picture::Prefetch({file}, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a slow start shows a short wait
    thread = std::this_thread::get_id();
    // TakePrefetched inside the work shows that the picture was ready before the work began.
    pictureDecoded = !Picture::TakePrefetched(file).isNull();
  });
  Picture::FinishPrefetch();
  EXPECT_NE(thread, std::thread::id()) << "FinishPrefetch returned before the work ran";
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_TRUE(pictureDecoded);
  // A second call with nothing pending must return rather than block.
  Picture::FinishPrefetch();  // again, and with nothing left to wait for
}

TEST(PictureOpen, PrefetchWithNoPicturesStillRunsTheWorkHandedOn) {
  std::thread::id thread;
  // Even with an empty list the work runs on a thread other than the caller's.
  Picture::Prefetch({}, [&] { thread = std::this_thread::get_id(); });
  Picture::FinishPrefetch();
  EXPECT_NE(thread, std::thread::id());
  EXPECT_NE(thread, std::this_thread::get_id());
}

}  // namespace
