#include <png.h>
#include <time.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <chrono>
#include <random>
#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "tests/support/BlackPng.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {
const Color kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0), kBlue(0, 0, 255),
    kGreen(0, 255, 0);

PicturePtr Filled(int w, int h, Color c, int depth = 32) {
  auto p = std::make_shared<Picture>(w, h, depth);
  p->Graphics().ForeColor = c;
  p->Graphics().FillRect(0, 0, w, h);
  return p;
}

void Put(Picture& p, int x, int y, Color c) {
  p.Graphics().ForeColor = c;
  p.Graphics().FillRect(x, y, 1, 1);
}

TEST(Picture, NewPicturesAreWhiteAndOutsideReadsWhite) {
  Picture p(3, 2);
  EXPECT_EQ(p.Pixel(0, 0), kWhite);
  EXPECT_EQ(p.Pixel(2, 1), kWhite);
  auto dark = Filled(3, 2, kBlack);
  EXPECT_EQ(dark->Pixel(1, 1), kBlack);
  EXPECT_EQ(dark->Pixel(-1, 0), kWhite);
  EXPECT_EQ(dark->Pixel(3, 0), kWhite);
  EXPECT_EQ(dark->Pixel(0, 2), kWhite);
}

// A picture drawn over the whole of another is shared with it until one of them is drawn on.
TEST(Picture, APictureDrawnOverAWholeTargetStaysApartFromIt) {
  auto source = Filled(4, 3, kBlue);
  Put(*source, 1, 1, kRed);
  auto target = std::make_shared<Picture>(4, 3);
  target->Graphics().DrawPicture(source, 0, 0);
  EXPECT_EQ(target->Pixel(1, 1), kRed);
  EXPECT_EQ(target->Pixel(3, 2), kBlue);

  Put(*source, 0, 0, kGreen);
  EXPECT_EQ(target->Pixel(0, 0), kBlue);
  Put(*target, 3, 2, kBlack);
  EXPECT_EQ(source->Pixel(3, 2), kBlue);
  EXPECT_EQ(source->Pixel(0, 0), kGreen);

  // Drawn in part, or from a picture of another size, the rest of a new target stays white.
  auto part = std::make_shared<Picture>(4, 3);
  part->Graphics().DrawPicture(source, 0, 0, 2, 3, 0, 0, 2, 3);
  EXPECT_EQ(part->Pixel(1, 1), kRed);
  EXPECT_EQ(part->Pixel(3, 2), kWhite);
  auto larger = std::make_shared<Picture>(5, 3);
  larger->Graphics().DrawPicture(source, 0, 0);
  EXPECT_EQ(larger->Pixel(0, 0), kGreen);
  EXPECT_EQ(larger->Pixel(4, 2), kWhite);
}

TEST(Picture, TransparentLeavesExactlyWhitePixelsUndrawn) {
  auto sprite = std::make_shared<Picture>(3, 1);  // white, red, near-white
  Put(*sprite, 1, 0, kRed);
  Put(*sprite, 2, 0, Color(254, 255, 255));

  auto target = Filled(3, 1, kBlue);
  sprite->SetTransparent(1);
  target->Graphics().DrawPicture(sprite, 0, 0);
  EXPECT_EQ(target->Pixel(0, 0), kBlue);
  EXPECT_EQ(target->Pixel(1, 0), kRed);
  EXPECT_EQ(target->Pixel(2, 0), Color(254, 255, 255));

  // Drawing into the sprite afterwards must not leave the old keyed image in use.
  Put(*sprite, 0, 0, kGreen);
  target->Graphics().DrawPicture(sprite, 0, 0);
  EXPECT_EQ(target->Pixel(0, 0), kGreen);

  sprite->SetTransparent(0);
  Put(*sprite, 0, 0, kWhite);
  target->Graphics().DrawPicture(sprite, 0, 0);
  EXPECT_EQ(target->Pixel(0, 0), kWhite);
}

TEST(Picture, MaskHoldsOnlyBlackAndWhite) {
  auto source = std::make_shared<Picture>(4, 1);
  Put(*source, 0, 0, Color(100, 100, 100));
  Put(*source, 1, 0, Color(200, 200, 200));
  Put(*source, 2, 0, kBlack);  // (3, 0) stays white
  auto mask = std::make_shared<Picture>(4, 1, 1);
  EXPECT_EQ(mask->Depth(), 1);
  mask->Graphics().UseOldRenderer = true;
  mask->Graphics().DrawPicture(source, 0, 0);
  EXPECT_EQ(mask->Pixel(0, 0), kBlack);
  EXPECT_EQ(mask->Pixel(1, 0), kWhite);
  EXPECT_EQ(mask->Pixel(2, 0), kBlack);
  EXPECT_EQ(mask->Pixel(3, 0), kWhite);
  EXPECT_EQ(mask->Pixel(4, 0), kWhite);  // outside the mask is cold
}

TEST(Graphics, DrawsASourceRectangleUnscaled) {
  // Four 2 x 2 tiles: red, green / blue, black.
  auto sheet = std::make_shared<Picture>(4, 4);
  auto& g = sheet->Graphics();
  g.ForeColor = kRed;
  g.FillRect(0, 0, 2, 2);
  g.ForeColor = kGreen;
  g.FillRect(2, 0, 2, 2);
  g.ForeColor = kBlue;
  g.FillRect(0, 2, 2, 2);
  g.ForeColor = kBlack;
  g.FillRect(2, 2, 2, 2);

  Picture target(10, 10);
  target.Graphics().UseOldRenderer = true;
  target.Graphics().DrawPicture(sheet, 5, 6, 2, 2, 2, 0, 2, 2);
  EXPECT_EQ(target.Pixel(5, 6), kGreen);
  EXPECT_EQ(target.Pixel(6, 7), kGreen);
  EXPECT_EQ(target.Pixel(7, 6), kWhite);
  EXPECT_EQ(target.Pixel(5, 8), kWhite);
  EXPECT_EQ(target.Pixel(4, 6), kWhite);

  target.Graphics().DrawPicture(sheet, 0, 0);
  EXPECT_EQ(target.Pixel(3, 3), kBlack);

  // A nil picture draws nothing and does not fail.
  target.Graphics().DrawPicture(nullptr, 0, 0);
  target.Graphics().DrawPicture(nullptr, 0, 0, 2, 2, 0, 0, 2, 2);
  EXPECT_EQ(target.Pixel(3, 3), kBlack);
}

TEST(Graphics, DrawingAPictureIntoItselfReadsTheOldPixels) {
  auto p = std::make_shared<Picture>(4, 1);
  Put(*p, 0, 0, kRed);
  p->Graphics().DrawPicture(p, 1, 0, 1, 1, 0, 0, 1, 1);
  p->Graphics().DrawPicture(p, 2, 0, 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(p->Pixel(1, 0), kRed);
  EXPECT_EQ(p->Pixel(2, 0), kRed);
  EXPECT_EQ(p->Pixel(3, 0), kRed);
}

TEST(Graphics, RectanglesCoverExactlyTheirPixels) {
  Picture p(6, 6);
  auto& g = p.Graphics();
  g.ForeColor = kBlack;
  g.DrawRect(1, 1, 4, 4);
  EXPECT_EQ(p.Pixel(1, 1), kBlack);
  EXPECT_EQ(p.Pixel(4, 4), kBlack);
  EXPECT_EQ(p.Pixel(2, 2), kWhite);
  EXPECT_EQ(p.Pixel(5, 5), kWhite);
  g.FillRect(0, 0, 6, 6);
  g.ClearRect(2, 2, 2, 2);
  EXPECT_EQ(p.Pixel(2, 3), kWhite);
  EXPECT_EQ(p.Pixel(4, 3), kBlack);
}

TEST(Graphics, TextSizeIsInPixels) {
  Picture p(100, 40);
  auto& g = p.Graphics();
  g.UseOldRenderer = true;
  g.TextSize = 12;
  double w12 = g.StringWidth("鬼鬼");
  g.TextSize = 24;
  double w24 = g.StringWidth("鬼鬼");
  EXPECT_GT(w12, 0);
  EXPECT_NEAR(w24, 2 * w12, 2);
  EXPECT_EQ(g.StringWidth(""), 0);
  if (QFontDatabase::families().contains("IPAGothic")) {
    // The default face is a fixed-pitch Gothic whose full-width characters are one em wide.
    EXPECT_DOUBLE_EQ(w12, 24);
    g.TextSize = 12;
    EXPECT_DOUBLE_EQ(g.StringWidth("ab"), 12);
  }
  g.TextSize = 12;
  g.Bold = true;
  EXPECT_GE(g.StringWidth("Ruvaki"), 1);
}

TEST(Graphics, StringSitsOnItsBaseline) {
  Picture p(60, 40);
  auto& g = p.Graphics();
  g.UseOldRenderer = true;
  g.TextSize = 12;
  g.Bold = true;
  g.ForeColor = kBlack;
  g.DrawString("鬼", 10, 20);
  int top = 40, bottom = -1, left = 60, right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (p.Pixel(x, y) != kWhite) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0) << "nothing was drawn";
  EXPECT_GE(top, 20 - g.TextAscent());
  EXPECT_LE(bottom, 20 + (g.TextHeight() - g.TextAscent()));
  EXPECT_LT(top, 20);
  EXPECT_GE(left, 10);
  EXPECT_LE(right, 10 + static_cast<int>(g.StringWidth("鬼")));
  // Without anti-aliasing there are only the two colours.
  int blended = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      if (p.Pixel(x, y) != kWhite && p.Pixel(x, y) != kBlack) ++blended;
  EXPECT_EQ(blended, 0);
}

TEST(Picture, OpensPngFilesAndRefusesOthers) {
  TempDir dir;
  QImage img(5, 3, QImage::Format_ARGB32);
  img.fill(QColor(10, 20, 30));
  ASSERT_TRUE(img.save(QString::fromStdString((dir / "a.png").string())));
  auto p = Picture::Open((dir / "a.png").string());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Width(), 5);
  EXPECT_EQ(p->Height(), 3);
  EXPECT_EQ(p->Depth(), 32);
  EXPECT_EQ(p->Pixel(4, 2), Color(10, 20, 30));
  EXPECT_FALSE(Picture::Open((dir / "missing.png").string()));
  EXPECT_FALSE(Picture::Open(dir.Write("bad.png", "not a picture").string()));
  // Neither waited on nor read without end.
  for (const SpecialFile kind : kEverySpecialFile) {
    const auto special = dir / (std::string(NameOf(kind)) + ".png");
    if (!MakeSpecialFile(special, kind)) continue;  // a device node needs root
    EXPECT_FALSE(Picture::Open(special.string())) << NameOf(kind);
  }
}

// png with its header claiming another size than its data holds.
std::string ClaimingSize(std::string png, int w, int h) {
  const auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  png.replace(16, 8, be32(std::uint32_t(w)) + be32(std::uint32_t(h)));
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  png.replace(29, 4, be32(std::uint32_t(crc)));
  return png;
}

// An interlaced black picture, 8 x 1024 at one bit a pixel: its seven passes' rows, each led by a
// filter byte, take 3840 bytes where its rows alone would take 2048.
const char kInterlaced[] =
    "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x08\x00\x00\x04\x00\x01\x00\x00\x00"
    "\x01\x83\x6f\x15\xce\x00\x00\x00\x1aIDAT\x78\xda\xed\xc1\x01\x0d\x00\x00\x00\xc2\xa0"
    "\xf7\x4f\x6d\x0f\x07\x14\x00\x00\x00\xfc\x1b\x0f\x00\x00\x01\xd5\xe2\xbc\x6e\x00\x00"
    "\x00\x00IEND\xae\x42\x60\x82";

// An 8 x 8 black RGB picture whose image data inflates to rowBytes bytes.
std::string BlackRows(std::size_t rowBytes) {
  const std::string rows(rowBytes, '\0');
  std::string packed(compressBound(uLong(rows.size())), '\0');
  uLongf length = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &length,
           reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
  packed.resize(length);
  return blackpng::Png(8, 8, packed);
}

// The bounds at their edges, and headers that disagree with the data.
TEST(Picture, OnlyPicturesWithinTheBoundsAreDecoded) {
  const int side = Picture::kMaxSide;
  const std::string small = BlackPng(8, 8);
  const std::size_t rows = 8 * (1 + 8 * 3);
  struct Case {
    const char* name;
    std::string bytes;
    int width = 0;  // 0: refused
    int height = 0;
  } cases[] = {
      {"as large as allowed", BlackPng(side, side), side, side},
      {"a pixel wider", BlackPng(side + 1, 1)},
      {"a pixel taller", BlackPng(1, side + 1)},
      {"a file as large as allowed",
       small + std::string(Picture::kMaxFileBytes - small.size(), '\0'), 8, 8},
      {"a byte larger", small + std::string(Picture::kMaxFileBytes - small.size() + 1, '\0')},
      {"a header claiming 5792 x 5792 over 8 x 8", ClaimingSize(small, 5792, 5792)},
      {"a header claiming 64 x 64 over 8 x 8", ClaimingSize(small, 64, 64)},
      {"a header claiming 8 x 8 over 5792 x 5792", ClaimingSize(BlackPng(5792, 5792), 8, 8)},
      {"interlaced", std::string(kInterlaced, sizeof kInterlaced - 1), 8, 1024},
      {"data 1 KiB past its rows", BlackRows(rows + 1024), 8, 8},
      {"data a byte further", BlackRows(rows + 1025)},
      {"data a row short", BlackRows(rows - 25)},
      {"no end chunk", small.substr(0, small.size() - 12)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const PicturePtr p = Picture::Open(dir.Write("p.png", c.bytes).string());
    EXPECT_EQ(p ? p->Width() : 0, c.width) << c.name;
    EXPECT_EQ(p ? p->Height() : 0, c.height) << c.name;
  }
}

// A PNG file as libpng writes it, of the colour type, depth and interlacing given, from random
// samples (any byte is a valid palette index at a full palette), with a palette and tRNS where the
// kind has them: tRNS makes the first pixel's colour transparent, or half the palette's entries
// partly so.
struct PngKind {
  const char* name;
  int colourType, depth;
  bool trns = false;
  bool interlaced = false;
};

std::string WritePng(const PngKind& kind, int w, int h, unsigned seed) {
  static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
  const std::size_t rowBytes = (std::size_t(w) * kChannels[kind.colourType] * kind.depth + 7) / 8;
  std::mt19937 rnd(seed);
  // Room for the first pixel's three 16-bit samples that the key reads, whatever the kind.
  std::vector<png_byte> samples(std::max<std::size_t>(rowBytes * std::size_t(h), 6));
  for (png_byte& b : samples) b = png_byte(rnd());
  std::vector<png_bytep> rows;
  for (int y = 0; y < h; ++y) rows.push_back(samples.data() + rowBytes * std::size_t(y));
  std::vector<png_color> palette(std::size_t{1} << std::min(kind.depth, 8));
  for (png_color& c : palette) c = {png_byte(rnd()), png_byte(rnd()), png_byte(rnd())};
  std::vector<png_byte> alphas(palette.size() / 2);
  for (png_byte& a : alphas) a = png_byte(rnd());
  const auto sample = [&](int i) {
    return kind.depth == 16 ? png_uint_16(samples[2 * i] << 8 | samples[2 * i + 1])
                            : png_uint_16(samples[i] >> (8 - kind.depth));
  };
  png_color_16 key{};
  key.gray = key.red = sample(0);
  key.green = sample(1);
  key.blue = sample(2);
  std::string file;

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), kind.depth, kind.colourType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (kind.trns) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), &key);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// Every kind of PNG file decodes to the pixels the toolkit's own reader gives, in the picture's
// format for its transparency: palettes, grey at every depth, 16 bits, alpha, tRNS and interlacing,
// interlaced also at sizes where some of its seven passes are empty. RGB at 16 bits with tRNS,
// where the toolkit's reader is wrong, is checked against pixels worked out by hand.
TEST(Picture, EveryKindOfPngReadsAsTheToolkitReadsIt) {
  const PngKind kinds[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
      {"grey 8, tRNS", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey 16, tRNS", PNG_COLOR_TYPE_GRAY, 16, true},
      {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16},
      {"RGB 8, tRNS", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
      {"palette 2, tRNS", PNG_COLOR_TYPE_PALETTE, 2, true},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8},
      {"palette 8, tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
      {"interlaced grey 1", PNG_COLOR_TYPE_GRAY, 1, false, true},
      {"interlaced palette 4, tRNS", PNG_COLOR_TYPE_PALETTE, 4, true, true},
      {"interlaced RGB 8", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"interlaced RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
  };
  const struct { int w, h; } sizes[] = {{13, 7}, {1, 1}, {1, 9}, {9, 1}, {3, 2}};
  TempDir dir;
  unsigned seed = 1;
  for (const PngKind& kind : kinds)
    for (const auto [w, h] : sizes) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << w << " x " << h);
      const std::string bytes = WritePng(kind, w, h, seed++);
      ASSERT_FALSE(bytes.empty());
      const auto path = dir.Write("kind.png", bytes);
      QImageReader reader(QString::fromStdString(path.string()), "png");
      const QImage expected = reader.read();
      ASSERT_FALSE(expected.isNull()) << reader.errorString().toStdString();
      const PicturePtr p = Picture::Open(path.string());
      ASSERT_TRUE(p);
      const QImage& got = p->Image();
      ASSERT_EQ(got.format(), expected.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
      EXPECT_TRUE(got == expected.convertToFormat(got.format()));
    }

  // 3 x 1: the key colour, one that differs from it in the low byte of red alone, and another.
  // Only the key is transparent; 16-bit samples that are multiples of 257 round exactly to 8 bits.
  const auto be16 = [](std::uint16_t v) { return std::string{char(v >> 8), char(v)}; };
  const std::string key = be16(0x1213) + be16(0x3434) + be16(0x5656);
  const std::string row = std::string(1, '\0') + key + be16(0x1212) + be16(0x3434) + be16(0x5656) +
                          be16(0xffff) + be16(0x0000) + be16(0x8080);
  std::string packed(compressBound(uLong(row.size())), '\0');
  uLongf length = uLongf(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &length,
           reinterpret_cast<const Bytef*>(row.data()), uLong(row.size()));
  packed.resize(length);
  const std::string header =
      blackpng::Be32(3) + blackpng::Be32(1) + std::string("\x10\x02\0\0\0", 5);
  const std::string trns = std::string("\x89PNG\r\n\x1a\n", 8) + blackpng::Chunk("IHDR", header) +
                           blackpng::Chunk("tRNS", key) + blackpng::Chunk("IDAT", packed) +
                           blackpng::Chunk("IEND", "");
  const PicturePtr p = Picture::Open(dir.Write("rgb16trns.png", trns).string());
  ASSERT_TRUE(p) << "RGB 16, tRNS";
  const QImage& got = p->Image();
  ASSERT_EQ(got.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(got.pixel(0, 0), 0x00000000u) << "the key colour";
  EXPECT_EQ(got.pixel(1, 0), 0xff123456u) << "the key colour but for its low bits";
  EXPECT_EQ(got.pixel(2, 0), 0xffff0080u);
}

// A small file that stands for a picture far larger than the program draws is refused before it is
// decoded, also one just within the toolkit's own limit (5792 x 5792, 128 MB decoded): such a
// picture in place of one of the program's costs neither memory nor time.
TEST(Picture, APictureFarLargerThanTheProgramDrawsIsRefusedBeforeItIsDecoded) {
  TempDir dir;
  const auto small = dir.Write("small.png", BlackPng(64, 64));
  const auto p = Picture::Open(small.string());
  ASSERT_TRUE(p) << "the file maker makes no valid PNG file";
  EXPECT_EQ(p->Width(), 64);
  EXPECT_EQ(p->Pixel(63, 63), kBlack);

  // The smaller cost first: a peak is measured only above the peak before.
  for (const int side : {5792, 8192}) {
    const auto huge = dir.Write("huge.png", BlackPng(side, side));
    EXPECT_LT(std::filesystem::file_size(huge), 1u << 20);
    const long peakBefore = PeakMemoryKb(getpid());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Picture::Open(huge.string())) << side;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << side;
    EXPECT_LT(PeakMemoryKb(getpid()) - peakBefore, 32 * 1024) << side << ": kB more at the peak";
  }
}

// A file within both bounds whose image data inflates far past its header's size (a thousand
// times the file, gigabytes at the largest file allowed) is damaged, found so as soon as the data
// passes that size, before the decoder would inflate all of it.
TEST(Picture, ImageDataBeyondItsHeadersSizeIsNotInflated) {
  TempDir dir;
  const int side = Picture::kMaxSide;
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {{"1 x 1", 1, 1}, {"as large as allowed", side, side}};
  for (const Case& c : cases) {
    const auto path = dir.Write("p.png", InflatingPng(c.width, c.height, Picture::kMaxFileBytes));
    ASSERT_LE(std::filesystem::file_size(path), Picture::kMaxFileBytes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Picture::Open(path.string())) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
  }
}
// The processor time this thread has used: what the work costs, whatever else keeps the machine
// busy.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The least processor time that opening the file at path takes over a few rounds, each checked
// to give a picture width pixels wide (0: none).
std::chrono::nanoseconds OpeningTime(const std::filesystem::path& path, int width) {
  auto least = std::chrono::nanoseconds::max();
  for (int round = 0; round < 3; ++round) {
    const auto start = ThreadTime();
    const PicturePtr p = Picture::Open(path.string());
    least = std::min(least, ThreadTime() - start);
    EXPECT_EQ(p ? p->Width() : 0, width) << path;
  }
  return least;
}

// A zlib stream of some `bytes` bytes that inflates to about a thousand times that.
std::string ZlibBomb(std::size_t bytes) {
  const std::string png = InflatingPng(1, 1, bytes);
  const auto* length = reinterpret_cast<const unsigned char*>(png.data() + 33);
  return png.substr(41,
                    std::size_t(length[0]) << 24 | length[1] << 16 | length[2] << 8 | length[3]);
}

// A picture whose file is nearly all a chunk that is not image data (private, text, a colour
// profile, padding; one long or many short) reads in about the processor time that a plain picture
// of its size takes, each time it is read, accepted or refused as its image data has it.
TEST(Picture, AChunkThatIsNotImageDataCostsNoMoreThanAPlainPictureOfItsSize) {
  const std::size_t room = Picture::kMaxFileBytes - 4096;
  const std::string small = BlackPng(8, 8);
  const auto before = [&](std::string png, const std::string& chunk) {
    return png.insert(33, chunk);
  };
  const auto after = [&](std::string png, const std::string& chunk) {
    return png.insert(png.size() - 12, chunk);
  };
  const std::string privateChunk = blackpng::Chunk("prVt", std::string(room, 'x'));
  // The picture's image data in two chunks, with chunk between them.
  const auto parting = [&](const std::string& chunk) {
    const std::string data = small.substr(41, small.size() - 41 - 12 - 4);
    const std::size_t half = data.size() / 2;
    return small.substr(0, 33) + blackpng::Chunk("IDAT", data.substr(0, half)) + chunk +
           blackpng::Chunk("IDAT", data.substr(half)) + blackpng::Chunk("IEND", "");
  };
  std::string tiny;
  for (const std::string one = blackpng::Chunk("tiNy", "1234"); tiny.size() < room;) tiny += one;
  const struct Case {
    const char* what;
    std::string bytes;
    int width;  // 0: refused
  } cases[] = {
      {"a private chunk", before(small, privateChunk), 8},
      {"a private chunk in a picture then refused, its data a row short",
       before(BlackRows(8 * (1 + 8 * 3) - 25), privateChunk), 0},
      {"a text inflating to gigabytes",
       before(small, blackpng::Chunk("zTXt", std::string("Comment\0\0", 9) + ZlibBomb(room))), 8},
      {"a colour profile inflating to gigabytes",
       before(small, blackpng::Chunk("iCCP", std::string("icc\0\0", 5) + ZlibBomb(room))), 8},
      {"padding after the image data", after(small, blackpng::Chunk("paDd", std::string(room, 0))),
       8},
      {"short chunks", before(small, tiny), 8},
      {"image data in two parts", parting(""), 8},
      {"a private chunk parting the image data", parting(privateChunk), 0},
      {"a critical chunk of no known kind",
       before(small, blackpng::Chunk("PRVT", std::string(room, 'x'))), 0},
  };

  // A plain picture as large as the largest: 16-bit RGBA noise, stored as it is.
  const int width = 1024, height = int((Picture::kMaxFileBytes - 4096) / (1 + width * 8 + 1));
  std::string rows;
  std::mt19937 rnd(7);
  for (int y = 0; y < height; ++y) {
    rows += '\0';
    for (int x = 0; x < width * 8; ++x) rows += char(rnd());
  }
  std::string stored(compressBound(uLong(rows.size())), '\0');
  uLongf length = uLongf(stored.size());
  compress2(reinterpret_cast<Bytef*>(stored.data()), &length,
            reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 0);
  stored.resize(length);
  const std::string header = blackpng::Be32(width) + blackpng::Be32(std::uint32_t(height)) +
                             std::string("\x10\x06\0\0\0", 5);
  const std::string plain = std::string("\x89PNG\r\n\x1a\n", 8) + blackpng::Chunk("IHDR", header) +
                            blackpng::Chunk("IDAT", stored) + blackpng::Chunk("IEND", "");
  TempDir dir;
  const auto plainPath = dir.Write("plain.png", plain);
  ASSERT_LE(plain.size(), Picture::kMaxFileBytes);
  const auto plainTime = OpeningTime(plainPath, width);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.bytes.size(), Picture::kMaxFileBytes);
    const auto time = OpeningTime(dir.Write("crafted.png", c.bytes), c.width);
    EXPECT_LT(time, 3 * plainTime)
        << std::chrono::duration<double, std::milli>(time).count() << " ms against "
        << std::chrono::duration<double, std::milli>(plainTime).count()
        << " ms for a plain picture";
  }
}
}  // namespace
