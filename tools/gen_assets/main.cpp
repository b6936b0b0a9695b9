// Draws every picture, sound and cursor of the game into one folder.
// Usage: gen_assets OUTDIR   (run with QT_QPA_PLATFORM=offscreen on a headless box)
// Output is deterministic: the only "randomness" is a fixed hash, so a rerun
// reproduces the committed files byte for byte.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTextStream>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Angles for the sine terms of the textures and the sounds are built from this constant, so a
// period of 1 in their arguments is one full turn.
constexpr double kPi = 3.14159265358979323846;

// Where the files go, and whether every one of them was written.
struct Output {
  // Folder the relative names passed to SaveImage and WriteWav are joined to with a "/"; main
  // creates it and its cursors subfolder before anything is written.
  QString dir;
  // Starts true and is only ever cleared, by a failed write, so one bad file makes main exit with
  // 1 while every later file is still attempted.
  bool ok = true;
};

// Opaque pictures are written with every row unfiltered: for this artwork the files come out no
// larger than with the toolkit's adaptive filters.
QByteArray PngChunk(const char* type, const QByteArray& body) {
  // Builds one PNG chunk: a big-endian length that counts the body alone, the four type bytes, the
  // body, then a CRC-32 over the type and body together. An empty body, as for IEND, gives a
  // length of 0 and still carries the CRC of its type.
  QByteArray out;
  // Appends the four bytes of v from the most significant one down; 253 gives 00 00 00 FD.
  const auto be32 = [&out](quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xff));
  };
  be32(quint32(body.size()));
  const QByteArray typed = QByteArray(type, 4) + body;
  out.append(typed);
  // Seeding zlib's crc32 with 0 starts a fresh checksum, so the result covers exactly the type and
  // body bytes.
  be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
  return out;
}

// Writes an 8-bit RGB PNG by hand; SaveImage routes every image without an alpha channel here.
// Returns false if compression fails, the file cannot be opened, fewer bytes are written than
// built, or the flush fails.
bool SaveOpaquePng(const QImage& img, const QString& path) {
  // Three bytes per pixel in red, green, blue order, the layout the IHDR below declares; any alpha
  // the source has is dropped here.
  const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
  QByteArray rows;
  for (int y = 0; y < rgb.height(); ++y) {
    // Each row starts with its filter type byte, 0 for none, so a 253-pixel-wide row takes 1 + 759
    // = 760 bytes.
    rows.append('\0');
    rows.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
  }
  // compressBound is zlib's worst case for this input, so compress2 can never run out of room;
  // packedSize then holds the real length.
  uLongf packedSize = compressBound(uLong(rows.size()));
  QByteArray packed(int(packedSize), '\0');
  // compress2 writes the zlib stream format, with header and checksum, which is what the IDAT
  // chunk carries.
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(rows.constData()), uLong(rows.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return false;
  // Drops the unused tail of the worst-case buffer so that only the compressed stream goes into
  // IDAT.
  packed.truncate(int(packedSize));
  QByteArray header;
  // IHDR opens with the width and then the height, each as four big-endian bytes.
  for (quint32 v : {quint32(rgb.width()), quint32(rgb.height())})
    for (int shift = 24; shift >= 0; shift -= 8) header.append(char((v >> shift) & 0xff));
  header.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no interlace
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The file is the 8-byte PNG signature and then three chunks, with all image data in a single
  // IDAT.
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
                         PngChunk("IDAT", packed) + PngChunk("IEND", QByteArray());
  return file.write(png) == png.size() && file.flush();
}

// Chooses the writer by the image's format: images with an alpha channel (cursors, desktop icons)
// go through Qt's PNG writer, while opaque ones, including every FlattenToKey result, go through
// SaveOpaquePng. A failure is reported on stderr and recorded in out.ok rather than stopping the
// run.
void SaveImage(Output& out, const QImage& img, const QString& relPath) {
  const QString path = out.dir + "/" + relPath;
  const bool saved = img.hasAlphaChannel() ? img.save(path, "PNG") : SaveOpaquePng(img, path);
  if (!saved) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    out.ok = false;
  }
}

// Integer hash so textures come out the same on every run and machine.
double HashNoise(int x, int y, int seed) {
  // Mixes the cell coordinates and seed with wrapping 32-bit arithmetic, so the same arguments
  // give the same value on every machine, with no state between calls.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Keeps the low 24 bits and divides by 2^24, giving a value in [0, 1) that never reaches 1.
  return (h & 0xFFFFFF) / double(0x1000000);
}

// Value noise: the four hash values at the corners of the unit cell holding (x, y), blended with
// smoothstep weights. At whole-number points it returns the hash itself, and between them it
// varies smoothly.
double SmoothNoise(double x, double y, int seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  // floor rather than truncation keeps fx and fy in [0, 1) for negative coordinates too.
  const double fx = x - xi, fy = y - yi;
  // Smoothstep 3f² − 2f³: fx = 0.5 gives 0.25 × 2 = 0.5, while fx = 0.1 gives 0.028, so the blend
  // eases out of each corner.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = HashNoise(xi, yi, seed), b = HashNoise(xi + 1, yi, seed);
  const double c = HashNoise(xi, yi + 1, seed), d = HashNoise(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Multiplies each channel by f, rounds, and clamps to 0..255; the result is always fully opaque
// whatever the input's alpha. For example, 0xD6 = 214 at f = 1.12 gives 239.68, which rounds to
// 240.
QColor Scaled(const QColor& c, double f) {
  auto ch = [f](int v) { return std::clamp(int(std::lround(v * f)), 0, 255); };
  return QColor(ch(c.red()), ch(c.green()), ch(c.blue()));
}

// Horizontal wood grain over a rectangle of an opaque image.
void PaintWood(QImage& img, const QRect& r, const QColor& base, int seed, double strength = 1.0) {
  // Both loops use right() and bottom(), which are inclusive in QRect, so every pixel of r is
  // painted, edges included.
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      // Noise stretched four times wider than it is tall shifts the phase of the rings, so the
      // stripes wander instead of running straight.
      const double warp = 3.0 * SmoothNoise(x / 45.0, y / 11.0, seed);
      // Without the warp, rings repeat every 1 / 0.11 ≈ 9 rows.
      const double ring = 0.5 + 0.5 * std::sin(2 * kPi * (y * 0.11 + warp));
      // Integer division makes groups of three columns share a hash, giving short horizontal
      // streaks rather than single-pixel speckle.
      const double fine = HashNoise(x / 3, y, seed + 7) - 0.5;
      // With strength 1, f ranges from 1 − 0.09 − 0.0175 − 0.025 = 0.8675 up to 1 + 0.0175 + 0.025
      // = 1.0425, so the base colour is mostly darkened, and lifted only a little.
      const double f = 1.0 + strength * (-0.09 * ring * ring + 0.035 * fine +
                                         0.05 * (SmoothNoise(x / 70.0, y / 30.0, seed + 3) - 0.5));
      img.setPixelColor(x, y, Scaled(base, f));
    }
  }
}

// Speckled cloth texture (die tray felt).
void PaintFelt(QImage& img, const QRect& r, const QColor& base, int seed) {
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      // f stays within 1 ± 0.055: per-pixel speckle plus a blotch about six pixels across.
      const double f = 1.0 + 0.06 * (HashNoise(x, y, seed) - 0.5) +
                       0.05 * (SmoothNoise(x / 6.0, y / 6.0, seed + 1) - 0.5);
      img.setPixelColor(x, y, Scaled(base, f));
    }
}

// Stored with alpha 0xFF because images in Format_RGB32 expect that byte set.
const QRgb kKey = 0xFFFFFFFF;              // the colour the game treats as see-through
// Stands in for pure white in sprites, which would otherwise match the key and show through.
const QColor kOffWhite(0xF6, 0xF4, 0xEE);  // for white details that must stay visible

// Sprites are drawn antialiased on a transparent layer, then flattened for the
// white-key transparency: every pixel is either the key or fully opaque, so no
// half-blended pale fringe shows on the board around a figure.
QImage FlattenToKey(const QImage& layer) {
  // Converting to the non-premultiplied format gives true colour values for partly covered edge
  // pixels, before they are made opaque below.
  QImage src = layer.convertToFormat(QImage::Format_ARGB32);
  QImage out(src.size(), QImage::Format_RGB32);
  for (int y = 0; y < src.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      const QRgb p = in[x];
      // Coverage below half becomes the key and the rest becomes fully opaque, so an antialiased
      // edge turns into a hard edge one pixel inside or outside the shape.
      if (qAlpha(p) < 128) {
        o[x] = kKey;
      } else {
        QRgb c = qRgb(qRed(p), qGreen(p), qBlue(p));
        // Only exact white is moved; a near-white such as 0xFFFFFE stays as it is.
        if ((c & 0xFFFFFF) == 0xFFFFFF) c = kOffWhite.rgb();
        o[x] = c;
      }
    }
  }
  return out;
}

QImage TransparentLayer(int w, int h) {
  // Premultiplied ARGB32 is the format QPainter draws into fastest; filling it with transparent
  // gives FlattenToKey coverage 0 wherever nothing is painted.
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// An empty family leaves QFont's default, which is what PickJapaneseFont returns when it finds
// none. The pixel size is truncated to a whole number, and full hinting is requested for the
// banner text.
QFont JpFont(const QString& jpFamily, double pixelSize, bool bold) {
  QFont f;
  if (!jpFamily.isEmpty()) f.setFamily(jpFamily);
  f.setPixelSize(int(pixelSize));
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// Families are tried in order: the two Latin faces first, then the Japanese one as a last
// fallback.
QFont LatinFont(const QString& jpFamily, int pixelSize, bool bold) {
  QFont f;
  f.setFamilies({"DejaVu Sans", "Nimbus Sans", jpFamily});
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

// Three tones of a side: the main face colour, the outline and shadow colour, and the highlight.
struct OniColours {
  QColor skin, dark, light;
};
const OniColours kRed{QColor(0xD8, 0x3B, 0x2C), QColor(0x6E, 0x12, 0x0C), QColor(0xF2, 0x7A, 0x5E)};
const OniColours kBlue{QColor(0x36, 0x64, 0xD4), QColor(0x10, 0x22, 0x6E),
                       QColor(0x7C, 0xA4, 0xF4)};
const QColor kHorn(0xF0, 0xDC, 0xA4);
const QColor kHornDark(0x7A, 0x5A, 0x2A);
const QColor kInk(0x1E, 0x14, 0x12);

// One oni face in a 29x29 box. Ruvaki wears two horns, Sendoru one big horn,
// so the sides differ in shape as well as in colour.
void DrawOniFace(QPainter& p, const OniColours& c, bool twoHorns) {
  // save and restore around the whole face keep its pens, brushes and render hints from leaking
  // into the caller's painter, which may already carry a translation and a scale.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  // All coordinates here are in a 29-unit box; callers scale it (25/29, 38/29, 19/29) to place
  // smaller or larger faces.
  const QPen outline(c.dark, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

  // horns first so the head overlaps their roots
  p.setPen(QPen(kHornDark, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kHorn);
  if (twoHorns) {
    QPainterPath l;
    l.moveTo(7.0, 11.5);
    l.quadTo(5.0, 6.0, 6.0, 1.6);
    l.quadTo(9.5, 5.0, 12.6, 8.8);
    l.closeSubpath();
    p.drawPath(l);
    QPainterPath r;
    r.moveTo(22.0, 11.5);
    r.quadTo(24.0, 6.0, 23.0, 1.6);
    r.quadTo(19.5, 5.0, 16.4, 8.8);
    r.closeSubpath();
    p.drawPath(r);
  } else {
    QPainterPath h;
    h.moveTo(9.8, 10.0);
    h.quadTo(12.6, 4.0, 14.5, 0.4);
    h.quadTo(16.4, 4.0, 19.2, 10.0);
    h.closeSubpath();
    p.drawPath(h);
  }

  // head with a soft shading toward the lower right
  QRadialGradient g(QPointF(11.5, 13.0), 13.0);
  g.setColorAt(0.0, c.light);
  g.setColorAt(0.55, c.skin);
  g.setColorAt(1.0, Scaled(c.skin, 0.82));
  // Painted after the horns, the head covers their lower ends.
  p.setPen(outline);
  p.setBrush(g);
  p.drawEllipse(QRectF(4.3, 7.2, 20.4, 20.2));

  // curly hair cap between the horns
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  QPainterPath hair;
  hair.moveTo(6.6, 12.2);
  hair.cubicTo(7.5, 7.2, 21.5, 7.2, 22.4, 12.2);
  hair.quadTo(20.5, 10.2, 18.7, 11.6);
  hair.quadTo(16.6, 9.6, 14.5, 11.4);
  hair.quadTo(12.4, 9.6, 10.3, 11.6);
  hair.quadTo(8.5, 10.2, 6.6, 12.2);
  p.drawPath(hair);

  // fierce brows
  p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(7.8, 13.4), QPointF(12.4, 15.0));
  p.drawLine(QPointF(21.2, 13.4), QPointF(16.6, 15.0));

  // eyes
  p.setPen(QPen(c.dark, 0.6));
  p.setBrush(QColor(0xFC, 0xF8, 0xE8));
  p.drawEllipse(QRectF(7.6, 15.0, 5.2, 4.2));
  p.drawEllipse(QRectF(16.2, 15.0, 5.2, 4.2));
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QRectF(9.5, 16.0, 2.3, 2.4));
  p.drawEllipse(QRectF(17.2, 16.0, 2.3, 2.4));

  // grinning mouth with two tusks
  p.setBrush(QColor(0x4A, 0x0C, 0x0A));
  p.setPen(QPen(kInk, 0.8));
  QPainterPath mouth;
  mouth.moveTo(9.2, 21.0);
  mouth.quadTo(14.5, 22.4, 19.8, 21.0);
  mouth.quadTo(14.5, 26.6, 9.2, 21.0);
  p.drawPath(mouth);
  // The tusks are drawn after the mouth so they overlap its edge; kOffWhite keeps them from
  // becoming key pixels once flattened.
  p.setBrush(kOffWhite);
  p.setPen(QPen(QColor(0x5A, 0x4A, 0x3A), 0.6));
  QPolygonF t1({QPointF(10.6, 23.0), QPointF(12.6, 23.9), QPointF(11.3, 20.2)});
  QPolygonF t2({QPointF(18.4, 23.0), QPointF(16.4, 23.9), QPointF(17.7, 20.2)});
  p.drawPolygon(t1);
  p.drawPolygon(t2);
  p.restore();
}

// Golden frame that marks the side to move.
void DrawLitFrame(QPainter& p) {
  // Fills a 29-unit tile: a ring three units wide in dark amber, with a 1.2-unit bright band laid
  // inside it, plus two sparkles at the lower corners.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath ring;
  ring.addRoundedRect(QRectF(0, 0, 29, 29), 6, 6);
  QPainterPath hole;
  hole.addRoundedRect(QRectF(3, 3, 23, 23), 4, 4);
  // Subtracting the inner rounded rectangle leaves only the ring, so the middle stays transparent
  // for the face drawn over it.
  ring = ring.subtracted(hole);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xC8, 0x7A, 0x08));
  p.drawPath(ring);
  QPainterPath inner;
  inner.addRoundedRect(QRectF(1, 1, 27, 27), 5, 5);
  QPainterPath innerHole;
  innerHole.addRoundedRect(QRectF(2.2, 2.2, 24.6, 24.6), 4.2, 4.2);
  p.setBrush(QColor(0xFF, 0xE0, 0x4C));
  p.drawPath(inner.subtracted(innerHole));
  // small sparkles in the corners
  p.setBrush(QColor(0xFF, 0xF4, 0xB0));
  for (QPointF s : {QPointF(4.0, 25.0), QPointF(25.0, 25.0)}) {
    // An eight-point star made of four long arms (2.2) and four short diagonals (0.7) around the
    // corner point.
    QPolygonF star({s + QPointF(0, -2.2), s + QPointF(0.7, -0.7), s + QPointF(2.2, 0),
                    s + QPointF(0.7, 0.7), s + QPointF(0, 2.2), s + QPointF(-0.7, 0.7),
                    s + QPointF(-2.2, 0), s + QPointF(-0.7, -0.7)});
    p.drawPolygon(star);
  }
  p.restore();
}

// A 2×2 sheet of 29-pixel cells: the row is the side (0 red with two horns, 1 blue with one) and
// the column is whether the frame is lit. The cell for side 1 when lit therefore starts at (29,
// 29).
QImage MakeCellPict() {
  QImage layer = TransparentLayer(58, 58);
  QPainter p(&layer);
  for (int side = 0; side < 2; ++side) {
    for (int lit = 0; lit < 2; ++lit) {
      p.save();
      p.translate(29 * lit, 29 * side);
      // The frame goes first so the face is painted over its inner edge.
      if (lit) DrawLitFrame(p);
      DrawOniFace(p, side == 0 ? kRed : kBlue, side == 0);
      p.restore();
    }
  }
  p.end();
  return FlattenToKey(layer);
}

const QColor kWood(0xD6, 0xAE, 0x74);
const QColor kGrid(0x5A, 0x38, 0x18);

QImage MakeFieldPict() {
  // 253 = 7 × 36 + 1: seven 35-pixel cells, each with a grid line on its left and top, plus one
  // closing line on the right and bottom.
  QImage img(253, 253, QImage::Format_RGB32);
  PaintWood(img, img.rect(), kWood, 11);
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 7; ++c) {
      // Cell c starts one pixel after the grid line at 36c, so column 6 covers x 217..251.
      const QRect cell(36 * c + 1, 36 * r + 1, 35, 35);
      // a faint bevel so each cell reads as a tile
      for (int i = 0; i < 35; ++i) {
        // Top and left edges are lightened by 1.12, bottom and right darkened by 0.88. The
        // top-left pixel is visited by both light passes and ends 1.12² brighter.
        img.setPixelColor(cell.left() + i, cell.top(),
                          Scaled(img.pixelColor(cell.left() + i, cell.top()), 1.12));
        img.setPixelColor(cell.left(), cell.top() + i,
                          Scaled(img.pixelColor(cell.left(), cell.top() + i), 1.12));
        img.setPixelColor(cell.left() + i, cell.bottom(),
                          Scaled(img.pixelColor(cell.left() + i, cell.bottom()), 0.88));
        img.setPixelColor(cell.right(), cell.top() + i,
                          Scaled(img.pixelColor(cell.right(), cell.top() + i), 0.88));
      }
    }
  }
  QPainter p(&img);
  // start corners tinted in each side's colour
  p.fillRect(QRect(2, 2, 33, 33), QColor(0xD8, 0x30, 0x20, 44));
  p.fillRect(QRect(218, 218, 33, 33), QColor(0x30, 0x50, 0xE8, 56));
  // star points, like on a go board, on the inner grid crossings
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(kGrid);
  for (QPoint s :
       {QPoint(72, 72), QPoint(180, 72), QPoint(72, 180), QPoint(180, 180), QPoint(126, 126)})
    p.drawEllipse(QPointF(s.x() + 0.5, s.y() + 0.5), 2.6, 2.6);
  // With antialiasing off, each grid line stays one whole pixel wide; drawn last, the lines cover
  // the bevels and tints where they meet.
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int i = 0; i < 8; ++i) {
    p.fillRect(QRect(36 * i, 0, 1, 253), kGrid);
    p.fillRect(QRect(0, 36 * i, 253, 1), kGrid);
  }
  return img;
}

QImage MakeDicePict() {
  // Six faces side by side, 19 pixels apart (6 × 19 = 114), each 22 pixels tall.
  QImage layer = TransparentLayer(114, 22);
  QPainter p(&layer);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor ivory(0xFA, 0xF5, 0xE6), side(0xD2, 0xC6, 0xA6), edge(0x5E, 0x50, 0x3A);
  const double lo = 5.0, mid = 9.5, hi = 14.0;
  // Pip centres for faces 1 to 6, indexed by value − 1, on a 3×3 grid at 5, 9.5 and 14. The entry
  // for one is never read, because the loop draws that face apart.
  const std::vector<std::vector<QPointF>> pips = {
      {{mid, mid}},
      {{hi, lo}, {lo, hi}},
      {{hi, lo}, {mid, mid}, {lo, hi}},
      {{lo, lo}, {hi, lo}, {lo, hi}, {hi, hi}},
      {{lo, lo}, {hi, lo}, {mid, mid}, {lo, hi}, {hi, hi}},
      {{lo, lo}, {hi, lo}, {lo, mid}, {hi, mid}, {lo, hi}, {hi, hi}},
  };
  for (int k = 0; k < 6; ++k) {
    p.save();
    p.translate(19 * k, 0);
    p.setPen(QPen(edge, 1.0));
    p.setBrush(side);
    // The full 18×21 body in the side colour; the 18×18 ivory top laid over it leaves a 3-pixel
    // strip at the bottom that reads as the die's side.
    p.drawRoundedRect(QRectF(0.5, 0.5, 18, 21), 4, 4);
    QLinearGradient top(0, 0, 18, 18);
    top.setColorAt(0, ivory);
    top.setColorAt(1, QColor(0xEC, 0xE4, 0xCC));
    p.setBrush(top);
    p.drawRoundedRect(QRectF(0.5, 0.5, 18, 18), 4, 4);
    p.setPen(Qt::NoPen);
    if (k == 0) {
      // the one is a large red pip
      p.setBrush(QColor(0xC8, 0x1E, 0x1E));
      p.drawEllipse(QPointF(mid, mid), 3.6, 3.6);
    } else {
      p.setBrush(QColor(0x22, 0x1C, 0x18));
      for (const QPointF& c : pips[k]) p.drawEllipse(c, 1.75, 1.75);
    }
    p.restore();
  }
  p.end();
  return FlattenToKey(layer);
}

QImage MakeDiceBackPict() {
  // Wood everywhere, then felt inset 3 pixels, leaving a 3-pixel wooden rim around a 245×24 tray.
  QImage img(251, 30, QImage::Format_RGB32);
  PaintWood(img, img.rect(), QColor(0x7A, 0x4E, 0x2A), 21);
  PaintFelt(img, QRect(3, 3, 245, 24), QColor(0x2E, 0x5C, 0x48), 22);
  QPainter p(&img);
  // inner shadow of the groove
  p.fillRect(QRect(3, 3, 245, 1), QColor(0x14, 0x2A, 0x20));
  p.fillRect(QRect(3, 3, 1, 24), QColor(0x14, 0x2A, 0x20));
  p.fillRect(QRect(3, 26, 245, 1), QColor(0x4C, 0x80, 0x68));
  p.fillRect(QRect(247, 3, 1, 24), QColor(0x4C, 0x80, 0x68));
  // rim highlights
  p.fillRect(QRect(0, 0, 251, 1), QColor(0xA8, 0x78, 0x4A));
  p.fillRect(QRect(0, 29, 251, 1), QColor(0x3A, 0x22, 0x10));
  p.setRenderHint(QPainter::Antialiasing, true);
  // the die leaves from the mover's end: tint the two ends in the side colours
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD8, 0x3B, 0x2C, 150));
  p.drawRoundedRect(QRectF(6, 7, 4, 16), 2, 2);
  p.setBrush(QColor(0x36, 0x64, 0xD4, 170));
  p.drawRoundedRect(QRectF(241, 7, 4, 16), 2, 2);
  // a faint ring where the roll comes to rest
  p.setPen(QPen(QColor(0x5E, 0x94, 0x78), 1.0));
  p.setBrush(Qt::NoBrush);
  // The ring spans x 88.5..161.5, centred on x 125, the middle column of the 251-pixel strip.
  p.drawRoundedRect(QRectF(88.5, 5.5, 73, 19), 9, 9);
  return img;
}

QImage MakePointBarPict() {
  QImage img(251, 20, QImage::Format_RGB32);
  PaintWood(img, img.rect(), QColor(0x7A, 0x4E, 0x2A), 31);
  QPainter p(&img);
  p.fillRect(QRect(0, 0, 251, 1), QColor(0xA8, 0x78, 0x4A));
  p.fillRect(QRect(0, 19, 251, 1), QColor(0x3A, 0x22, 0x10));
  // groove that holds the 24 pips (x 7..243, y 6..13)
  const QRect groove(5, 4, 241, 12);
  p.fillRect(groove, QColor(0x26, 0x1C, 0x16));
  p.fillRect(QRect(groove.left(), groove.top(), groove.width(), 1), QColor(0x12, 0x0C, 0x08));
  p.fillRect(QRect(groove.left(), groove.bottom(), groove.width(), 1), QColor(0x5A, 0x40, 0x2C));
  // side colours at the two ends, where each side's points gather
  p.fillRect(QRect(1, 4, 3, 12), kRed.skin);
  p.fillRect(QRect(247, 4, 3, 12), kBlue.skin);
  // centre mark: the gap sits here when the game is even
  p.fillRect(QRect(125, 1, 1, 3), QColor(0xF0, 0xC8, 0x50));
  p.fillRect(QRect(125, 16, 1, 3), QColor(0xF0, 0xC8, 0x50));
  return img;
}

QImage MakePointDispPict() {
  // An 8×8 bead whose radial gradient centre is shifted up and left so the highlight sits there;
  // after flattening, only the round shape stays opaque.
  QImage layer = TransparentLayer(8, 8);
  QPainter p(&layer);
  p.setRenderHint(QPainter::Antialiasing, true);
  QRadialGradient g(QPointF(3.0, 2.8), 5.5);
  g.setColorAt(0, QColor(0xFF, 0xEC, 0x9A));
  g.setColorAt(0.5, QColor(0xF0, 0xB8, 0x30));
  g.setColorAt(1, QColor(0xA8, 0x68, 0x10));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawEllipse(QRectF(0, 0, 8, 8));
  p.end();
  return FlattenToKey(layer);
}

QImage MakePlayerPict() {
  // A vertical strip of four 20×20 frames: frame 0 is the person, and frames 1 to 3 are monitors
  // showing that many lit bars.
  QImage layer = TransparentLayer(20, 80);
  QPainter p(&layer);
  p.setRenderHint(QPainter::Antialiasing, true);
  const QColor outline(0x24, 0x20, 0x1C);

  // a person: head and shoulders
  p.setPen(QPen(outline, 1.0));
  p.setBrush(QColor(0x3E, 0x6A, 0x92));
  QPainterPath body;
  body.moveTo(2.5, 19.5);
  body.cubicTo(2.5, 12.0, 17.5, 12.0, 17.5, 19.5);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(QColor(0xEC, 0xBE, 0x90));
  p.drawEllipse(QRectF(5.5, 1.5, 9, 9.5));
  p.setBrush(QColor(0x3A, 0x2A, 0x20));
  p.setPen(Qt::NoPen);
  QPainterPath hairCap;
  hairCap.moveTo(5.6, 6.0);
  hairCap.cubicTo(5.6, 0.6, 14.4, 0.6, 14.4, 6.0);
  hairCap.quadTo(10.0, 3.6, 5.6, 6.0);
  p.drawPath(hairCap);

  // computers: a monitor whose screen shows one, two or three level bars
  const QColor levelColour[3] = {QColor(0x6C, 0xD8, 0x6C), QColor(0xF2, 0xC4, 0x3C),
                                 QColor(0xF0, 0x5A, 0x36)};
  for (int level = 1; level <= 3; ++level) {
    p.save();
    // Frame `level` begins at y = 20 × level, so every monitor is drawn in the same local
    // coordinates.
    p.translate(0, 20 * level);
    p.setPen(QPen(outline, 1.0));
    p.setBrush(QColor(0x6A, 0x70, 0x7C));
    p.drawRoundedRect(QRectF(0.5, 1.5, 19, 14), 2, 2);
    p.setBrush(QColor(0x1A, 0x2C, 0x30));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(2, 3, 16, 11));
    p.setBrush(QColor(0x6A, 0x70, 0x7C));
    p.setPen(QPen(outline, 1.0));
    p.drawRect(QRectF(8.5, 15.5, 3, 2));
    p.drawRoundedRect(QRectF(4.5, 17.5, 11, 2), 1, 1);
    p.setPen(Qt::NoPen);
    // Antialiasing is turned off for the bars so each one stays a crisp block of whole pixels,
    // then turned back on before restore.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int b = 0; b < 3; ++b) {
      // Bars grow by 3: heights 3, 6 and 9 at x 4, 8 and 12, all ending at row 12 because the top
      // is 13 − h. Bar b is lit when b < level, in that level's colour; at level 2, bars 0 and 1
      // are lit and bar 2 keeps the unlit colour.
      const int h = 3 + 3 * b;
      const QRect bar(4 + 4 * b, 13 - h, 3, h);
      p.fillRect(bar, b < level ? levelColour[level - 1] : QColor(0x34, 0x4C, 0x50));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    p.restore();
  }
  p.end();
  return FlattenToKey(layer);
}

// Fills r, then darkens its top and left edges (×0.6) and lightens its bottom and right edges
// (×1.25), so the area looks sunk. The light edges are drawn last, so the top-right and
// bottom-left corner pixels end up light.
void PaintWell(QPainter& p, const QRect& r, const QColor& fill) {
  p.fillRect(r, fill);
  p.fillRect(QRect(r.left(), r.top(), r.width(), 1), Scaled(fill, 0.6));
  p.fillRect(QRect(r.left(), r.top(), 1, r.height()), Scaled(fill, 0.6));
  p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Scaled(fill, 1.25));
  p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Scaled(fill, 1.25));
}

QImage MakePlayerDispPict() {
  // Two 30-pixel panels side by side, red on the left and blue on the right. Together they cover
  // every pixel, so the unfilled image never shows.
  QImage img(60, 60, QImage::Format_RGB32);
  QPainter p(&img);
  for (int s = 0; s < 2; ++s) {
    const OniColours& c = s == 0 ? kRed : kBlue;
    const QRect panel(30 * s, 0, 30, 60);
    // The gradient runs down the panel from 0.62 to 0.38 of the side colour.
    QLinearGradient g(panel.topLeft(), panel.bottomLeft());
    g.setColorAt(0, Scaled(c.skin, 0.62));
    g.setColorAt(1, Scaled(c.skin, 0.38));
    p.fillRect(panel, g);
    p.fillRect(QRect(panel.left(), 0, 30, 1), Scaled(c.skin, 0.9));
    p.fillRect(QRect(panel.left(), 0, 1, 60), Scaled(c.skin, 0.8));
    p.fillRect(QRect(panel.left(), 59, 30, 1), Scaled(c.skin, 0.22));
    p.fillRect(QRect(panel.right(), 0, 1, 60), Scaled(c.skin, 0.22));
    // the side's oni as an emblem above the icon well
    p.save();
    p.translate(panel.left() + 2.5, 4.0);
    // Scaling by 25/29 shrinks the face's 29-unit box to 25 pixels; together with the 2.5 offset,
    // the face is centred in the 30-pixel panel.
    p.scale(25.0 / 29.0, 25.0 / 29.0);
    DrawOniFace(p, c, s == 0);
    p.restore();
    p.setRenderHint(QPainter::Antialiasing, false);
    // the player-type icon lands at (5, 39), 20x20
    PaintWell(p, QRect(panel.left() + 3, 37, 24, 24 - 1), QColor(0xEE, 0xE4, 0xCA));
  }
  return img;
}

const QColor kBackBase(0x26, 0x2E, 0x4A);
const QColor kWellFill(0x1A, 0x20, 0x36);

enum class ButtonState { Normal, Pushed, Disabled };

QImage MakeButton(bool start, ButtonState st) {
  // Filled with the well colour so the corners outside the round cap blend into the well painted
  // behind each button on the back picture.
  QImage img(30, 30, QImage::Format_RGB32);
  img.fill(kWellFill);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  const bool pushed = st == ButtonState::Pushed;
  const bool disabled = st == ButtonState::Disabled;

  QColor faceHi = disabled ? QColor(0x9C, 0x9C, 0xA2) : QColor(0xF4, 0xEC, 0xD8);
  QColor faceLo = disabled ? QColor(0x6C, 0x6C, 0x74) : QColor(0xB8, 0xA8, 0x88);
  QLinearGradient g(0, 0, 30, 30);
  // A pushed button swaps the gradient ends so that light comes from the lower right; with the
  // darker inner ring, the cap looks pressed in.
  g.setColorAt(0, pushed ? Scaled(faceLo, 0.9) : faceHi);
  g.setColorAt(1, pushed ? faceHi : faceLo);
  p.setPen(QPen(QColor(0x0C, 0x0E, 0x18), 1.2));
  p.setBrush(g);
  p.drawEllipse(QRectF(1.5, 1.5, 27, 27));
  // inner ring gives the cap its bevel
  p.setPen(QPen(pushed ? QColor(0, 0, 0, 60) : QColor(255, 255, 255, 110), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(3.5, 3.5, 23, 23));

  // A pushed symbol moves one pixel down and to the right, as though pressed along with the cap.
  const double d = pushed ? 1.0 : 0.0;
  QColor sym;
  if (disabled)
    sym = QColor(0x58, 0x58, 0x60);
  else if (start)
    sym = pushed ? QColor(0x1E, 0x84, 0x3C) : QColor(0x2A, 0xA8, 0x4E);
  else
    sym = pushed ? QColor(0xA8, 0x20, 0x1C) : QColor(0xD4, 0x32, 0x2A);
  p.setPen(QPen(Scaled(sym, 0.55), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(sym);
  if (start) {
    QPolygonF tri(
        {QPointF(11.5 + d, 8.5 + d), QPointF(21.5 + d, 15.0 + d), QPointF(11.5 + d, 21.5 + d)});
    p.drawPolygon(tri);
  } else {
    p.drawRoundedRect(QRectF(9.5 + d, 9.5 + d, 11, 11), 1.5, 1.5);
  }
  return img;
}

QImage MakeWinnerPict(int side, const QString& jpFamily) {
  const OniColours& c = side == 0 ? kRed : kBlue;
  // The banner is 200×64: a face 38 pixels tall on the left, and two centred lines of text in the
  // rest.
  const int w = 200, h = 64;
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, Scaled(c.skin, 1.05));
  g.setColorAt(1, Scaled(c.skin, 0.55));
  p.fillRect(img.rect(), g);
  // gold double border
  const QColor gold(0xF2, 0xC4, 0x4A), goldDark(0x8A, 0x5E, 0x12);
  p.fillRect(QRect(0, 0, w, 3), goldDark);
  p.fillRect(QRect(0, h - 3, w, 3), goldDark);
  p.fillRect(QRect(0, 0, 3, h), goldDark);
  p.fillRect(QRect(w - 3, 0, 3, h), goldDark);
  p.setPen(QPen(gold, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
  p.drawRect(QRectF(5.5, 5.5, w - 11, h - 11));

  // the winner's face
  p.save();
  p.translate(12, 14);
  // The 29-unit face grows to 38 pixels, placed at (12, 14), so it ends at about (50, 52), just
  // short of the text area at x 56.
  p.scale(38.0 / 29.0, 38.0 / 29.0);
  DrawOniFace(p, c, side == 0);
  p.restore();

  const QString name = side == 0 ? QStringLiteral("Ruvaki") : QStringLiteral("Sendoru");
  const QString tail = QStringLiteral("の勝ち！");
  // The text area runs from x 56 to 190 and from y 8 to 56.
  const QRectF textArea(56, 8, w - 56 - 10, h - 16);
  // Centres the text horizontally in textArea by its advance width, then strokes a 3-pixel outline
  // and fills over it. The fill hides the inner half of the stroke, so about 1.5 pixels of outline
  // show around each glyph.
  auto outlined = [&](const QString& text, const QFont& f, double baseline) {
    QFontMetricsF fm(f);
    const double x = textArea.left() + (textArea.width() - fm.horizontalAdvance(text)) / 2;
    QPainterPath path;
    path.addText(QPointF(x, baseline), f, text);
    p.setPen(QPen(Scaled(c.skin, 0.3), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF4, 0xD2));
    p.drawPath(path);
  };
  outlined(name, JpFont(jpFamily, 22, true), 31);
  outlined(tail, JpFont(jpFamily, 19, true), 54);
  return img;
}

void PaintSeigaiha(QImage& img, const QColor& base, const QColor& line) {
  img.fill(base);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Scallops of radius 14, with centres every 28 pixels across and rows every 7 pixels down.
  const double r = 14.0;
  // overlapping rows of concentric half circles, each row hiding the one above
  for (int row = -1; row * r * 0.5 < img.height() + r; ++row) {
    const double cy = row * r * 0.5;
    const double shift = (row % 2 == 0) ? 0.0 : r;
    for (double cx = -2 * r + shift; cx < img.width() + 2 * r; cx += 2 * r) {
      for (int k = 0; k < 4; ++k) {
        // Rings of radius 14, 10.6, 7.2 and 3.8, each first filled with the base colour. The fill
        // erases earlier rows under it, so every new row covers the lower part of the one above.
        const double rr = r - k * 3.4;
        p.setPen(Qt::NoPen);
        p.setBrush(base);
        p.drawEllipse(QPointF(cx, cy), rr, rr);
        p.setPen(QPen(line, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(cx, cy), rr - 0.8, rr - 0.8);
      }
    }
  }
}

QImage MakeBackPict() {
  // The back is 333×333; every control sits in a well, and the board area in the middle is 253
  // pixels square, the same size as MakeFieldPict's image.
  QImage img(333, 333, QImage::Format_RGB32);
  PaintSeigaiha(img, kBackBase, QColor(0x2F, 0x39, 0x5A));
  QPainter p(&img);

  // side ribbons linking each column to its player's corner
  QLinearGradient red(0, 40, 0, 268);
  red.setColorAt(0, QColor(0xD8, 0x3B, 0x2C, 0));
  red.setColorAt(1, QColor(0xD8, 0x3B, 0x2C, 120));
  p.fillRect(QRect(18, 44, 4, 222), red);
  QLinearGradient blue(0, 40, 0, 268);
  blue.setColorAt(0, QColor(0x36, 0x64, 0xD4, 0));
  blue.setColorAt(1, QColor(0x36, 0x64, 0xD4, 140));
  p.fillRect(QRect(311, 44, 4, 222), blue);

  // recessed wells behind every control, one pixel larger than the control
  auto well = [&](int x, int y, int w, int h) {
    PaintWell(p, QRect(x - 1, y - 1, w + 2, h + 2), kWellFill);
  };
  well(5, 5, 30, 30);      // quit button
  well(298, 5, 30, 30);    // start button
  well(41, 5, 251, 30);    // die
  well(41, 303, 251, 20);  // point bar
  well(5, 270, 30, 60);    // first side's selector
  well(298, 270, 30, 60);  // second side's selector

  // the board sits in a dark wooden frame with a soft drop shadow
  p.fillRect(QRect(37, 37, 259, 259), QColor(0x3A, 0x22, 0x10));
  p.fillRect(QRect(38, 38, 257, 257), QColor(0x6A, 0x42, 0x22));
  p.fillRect(QRect(39, 39, 255, 255), QColor(0x2A, 0x18, 0x0A));
  p.fillRect(QRect(40, 40, 253, 253), kWood);
  return img;
}

// Two oni on a corner of the board, on a rounded tile drawn at size x size pixels over the given
// background: the About window's icon at 32 on white, the desktop's icon at larger sizes with
// see-through corners.
QImage MakeBoardTile(int size, QImage::Format format, const QColor& background) {
  // The background shows outside the rounded tile: white for the 32-pixel About icon, and
  // transparent corners for the desktop icons.
  QImage img(size, size, format);
  img.fill(background);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Wood is grained at the full pixel size and then drawn into the 32-unit tile, which is size
  // pixels after scaling, so the grain stays pixel-fine at 256 just as at 16.
  QImage wood(size, size, QImage::Format_RGB32);
  PaintWood(wood, wood.rect(), kWood, 41);
  // From here on, all coordinates are in a 32-unit grid whatever the pixel size.
  p.scale(size / 32.0, size / 32.0);
  QPainterPath tile;
  tile.addRoundedRect(QRectF(0.5, 0.5, 31, 31), 5, 5);
  // Clipping to the rounded tile keeps the square wood image out of the corners.
  p.setClipPath(tile);
  p.drawImage(QRectF(0, 0, 32, 32), wood);
  p.setClipping(false);
  p.setPen(QPen(kGrid, 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(16, 1), QPointF(16, 31));
  p.drawLine(QPointF(1, 16), QPointF(31, 16));
  p.setPen(QPen(Scaled(kGrid, 0.8), 1.0));
  p.drawPath(tile);
  p.save();
  p.translate(-0.5, -0.5);
  // Faces are shrunk to 19 units: the red one at the top left, and the blue one offset by (13,
  // 12.5) so the two overlap diagonally.
  p.scale(19.0 / 29.0, 19.0 / 29.0);
  DrawOniFace(p, kRed, true);
  p.restore();
  p.save();
  p.translate(13.0, 12.5);
  p.scale(19.0 / 29.0, 19.0 / 29.0);
  DrawOniFace(p, kBlue, false);
  p.restore();
  return img;
}

QImage MakeIconPict() { return MakeBoardTile(32, QImage::Format_RGB32, Qt::white); }

// The maker's mark: a quill writing out one byte.
QImage MakeQuillbytePict() {
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient bg(0, 0, 32, 32);
  bg.setColorAt(0, QColor(0x2A, 0x3A, 0x62));
  bg.setColorAt(1, QColor(0x16, 0x1E, 0x36));
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

  // feather: vane along a curved shaft from the upper right to the nib
  QPainterPath vane;
  vane.moveTo(9.0, 21.0);
  vane.cubicTo(10.0, 12.0, 18.0, 4.5, 28.5, 2.5);
  vane.cubicTo(27.5, 9.0, 21.0, 17.5, 11.5, 22.5);
  vane.closeSubpath();
  QLinearGradient vg(10, 22, 28, 3);
  vg.setColorAt(0, QColor(0xE8, 0xD8, 0xB0));
  vg.setColorAt(1, QColor(0xFA, 0xF4, 0xE4));
  p.setBrush(vg);
  p.drawPath(vane);
  // notches in the vane
  p.setPen(QPen(QColor(0x2A, 0x3A, 0x62), 1.0));
  p.drawLine(QPointF(21.0, 12.5), QPointF(25.0, 11.0));
  p.drawLine(QPointF(15.0, 12.0), QPointF(15.5, 8.5));
  // shaft and nib
  p.setPen(QPen(QColor(0xA0, 0x82, 0x50), 1.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(27.0, 4.0), QPointF(10.0, 21.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2A, 0x24, 0x20));
  p.drawPolygon(QPolygonF({QPointF(10.8, 20.0), QPointF(12.0, 21.8), QPointF(6.5, 25.0)}));

  // the byte 1011 0110, written by the nib
  p.setRenderHint(QPainter::Antialiasing, false);
  // Cell i is the i-th bit from the left; set bits are drawn in gold and clear bits in blue-grey,
  // each as a 2×3 block three pixels apart.
  const int bits[8] = {1, 0, 1, 1, 0, 1, 1, 0};
  for (int i = 0; i < 8; ++i) {
    const QRect cell(5 + 3 * i, 26, 2, 3);
    if (bits[i])
      p.fillRect(cell, QColor(0xF2, 0xC4, 0x4A));
    else
      p.fillRect(cell, QColor(0x4A, 0x5A, 0x84));
  }
  return img;
}

// Only the 16x8 strip at (0,32) is ever shown; the rest holds larger versions
// of the same chip for anyone reading the sheet.
QImage MakeTargetSystemPict() {
  // The sheet is 16×40 on white: a 16×16 chip, a 16×16 box below it at y 16, and the 16×8 badge at
  // y 32.
  QImage img(16, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const QColor pin(0xA8, 0xAE, 0xB8), body(0x2E, 0x34, 0x40), core(0xD8, 0xA8, 0x38),
      led(0x5C, 0xD0, 0x6C);

  // large chip, 16x16
  for (int i = 0; i < 5; ++i) {
    p.fillRect(QRect(3 + 2 * i, 0, 1, 2), pin);
    p.fillRect(QRect(3 + 2 * i, 14, 1, 2), pin);
    p.fillRect(QRect(0, 3 + 2 * i, 2, 1), pin);
    p.fillRect(QRect(14, 3 + 2 * i, 2, 1), pin);
  }
  p.fillRect(QRect(2, 2, 12, 12), body);
  p.fillRect(QRect(5, 5, 6, 6), core);
  p.fillRect(QRect(3, 3, 1, 1), led);

  // a small desktop box with that chip inside, 16x16 at y 16
  p.fillRect(QRect(1, 17, 14, 10), QColor(0x50, 0x56, 0x62));
  p.fillRect(QRect(2, 18, 12, 8), QColor(0x1C, 0x2A, 0x3A));
  p.fillRect(QRect(5, 20, 6, 4), core);
  p.fillRect(QRect(6, 27, 4, 2), QColor(0x50, 0x56, 0x62));
  p.fillRect(QRect(3, 29, 10, 2), QColor(0x50, 0x56, 0x62));

  // the badge: a flat chip 16x8 with pins above and below
  for (int i = 0; i < 6; ++i) {
    p.fillRect(QRect(2 + 2 * i + 1, 32, 1, 1), pin);
    p.fillRect(QRect(2 + 2 * i + 1, 39, 1, 1), pin);
  }
  p.fillRect(QRect(1, 33, 14, 6), body);
  p.fillRect(QRect(6, 34, 4, 4), core);
  p.fillRect(QRect(2, 34, 1, 1), led);
  return img;
}

// id names the file cursors/<id>.png and starts that cursor's line in hotspots.txt, followed by
// hotSpot's x and y.
struct Cursor {
  int id;
  QImage image;
  QPoint hotSpot;
};

// The arrow's tip is at (1.5, 1.5), so the hot spot (1, 1) given in MakeCursors falls on the tip's
// pixel.
QPainterPath ArrowPath() {
  QPainterPath a;
  a.moveTo(1.5, 1.5);
  a.lineTo(1.5, 17.5);
  a.lineTo(5.5, 13.8);
  a.lineTo(8.3, 20.0);
  a.lineTo(10.8, 18.9);
  a.lineTo(8.1, 12.8);
  a.lineTo(13.2, 12.8);
  a.closeSubpath();
  return a;
}

// Strokes first and fills over it, so only the outer half of the edge shows: a width of 2.4 leaves
// a 1.2-pixel rim outside the shape.
void DrawOutlined(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& edge,
                  double edgeWidth) {
  p.setPen(QPen(edge, edgeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
}

// Digit badge at the arrow's lower right; quick-kick mode paints it hot and adds a boot.
QImage MakeMoveCursor(int n, bool quickKick, const QString& jpFamily) {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  DrawOutlined(p, ArrowPath(), QColor(0x10, 0x10, 0x10), Qt::white, 2.4);

  // The badge is a 7-radius disc at (19.5, 21.5), covering about 12.5..26.5 on both axes, clear of
  // the arrow's tip.
  const QPointF c(19.5, 21.5);
  const QColor fill = quickKick ? QColor(0xE8, 0x5A, 0x1C) : QColor(0xFF, 0xF6, 0xDC);
  const QColor ink = quickKick ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x20, 0x18, 0x10);
  p.setPen(QPen(QColor(0x20, 0x18, 0x10), 1.4));
  p.setBrush(fill);
  p.drawEllipse(c, 7.0, 7.0);
  QFont f = LatinFont(jpFamily, 12, true);
  p.setFont(f);
  p.setPen(ink);
  // The digit is centred in the disc's 14×14 bounding box.
  p.drawText(QRectF(c.x() - 7, c.y() - 7, 14, 14), Qt::AlignCenter, QString::number(n));

  if (quickKick) {
    QPainterPath boot;
    boot.moveTo(23.5, 1.5);
    boot.lineTo(27.5, 1.5);
    boot.lineTo(27.5, 7.0);
    boot.lineTo(30.5, 8.2);
    boot.lineTo(30.5, 10.8);
    boot.lineTo(23.5, 10.8);
    boot.closeSubpath();
    DrawOutlined(p, boot, QColor(0x5A, 0x32, 0x18), Qt::white, 2.0);
    // motion strokes behind the boot
    p.setPen(QPen(QColor(0xE8, 0x5A, 0x1C), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17.5, 4.0), QPointF(21.0, 4.0));
    p.drawLine(QPointF(16.0, 7.5), QPointF(21.0, 7.5));
  }
  return img;
}

QImage MakeWaitCursor() {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath glass;
  glass.moveTo(10.0, 6.0);
  glass.lineTo(22.0, 6.0);
  glass.cubicTo(22.0, 11.5, 17.5, 13.5, 17.5, 16.0);
  glass.cubicTo(17.5, 18.5, 22.0, 20.5, 22.0, 26.0);
  glass.lineTo(10.0, 26.0);
  glass.cubicTo(10.0, 20.5, 14.5, 18.5, 14.5, 16.0);
  glass.cubicTo(14.5, 13.5, 10.0, 11.5, 10.0, 6.0);
  // The glass is filled with alpha 235, so the finished cursor is slightly see-through inside.
  DrawOutlined(p, glass, QColor(0xE6, 0xF0, 0xF8, 235), QColor(0x20, 0x20, 0x28), 1.6);
  // sand: a little left on top, a heap below
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE0, 0xA8, 0x38));
  QPainterPath top;
  top.moveTo(12.4, 10.5);
  top.lineTo(19.6, 10.5);
  top.cubicTo(18.5, 12.5, 16.5, 13.5, 16.0, 15.5);
  top.cubicTo(15.5, 13.5, 13.5, 12.5, 12.4, 10.5);
  p.drawPath(top);
  QPainterPath heap;
  heap.moveTo(11.2, 25.0);
  heap.quadTo(16.0, 18.5, 20.8, 25.0);
  heap.closeSubpath();
  p.drawPath(heap);
  // A one-pixel stream of sand through the neck, from y 15.5 to 20.5, linking the top sand to the
  // heap.
  p.fillRect(QRectF(15.5, 15.5, 1.0, 5.0), QColor(0xE0, 0xA8, 0x38));
  // wooden caps
  QPainterPath caps;
  caps.addRoundedRect(QRectF(7.5, 3.0, 17, 3.5), 1.5, 1.5);
  caps.addRoundedRect(QRectF(7.5, 25.5, 17, 3.5), 1.5, 1.5);
  DrawOutlined(p, caps, QColor(0x8A, 0x54, 0x26), QColor(0x20, 0x14, 0x0A), 1.6);
  return img;
}

QImage MakeHandCursor() {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  auto rounded = [](const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
  };
  // The index finger's tip reaches up to y 1.5 at x 8..13, where MakeCursors puts the hot spot at
  // (10, 1).
  QPainterPath hand = rounded(QRectF(8.0, 1.5, 5.0, 15.0), 2.5);  // index finger
  hand = hand.united(rounded(QRectF(12.5, 9.5, 4.5, 8.0), 2.2));  // folded fingers
  hand = hand.united(rounded(QRectF(16.5, 10.5, 4.5, 8.0), 2.2));
  hand = hand.united(rounded(QRectF(20.5, 11.5, 4.0, 8.0), 2.0));
  hand = hand.united(rounded(QRectF(8.0, 13.0, 16.5, 11.5), 4.0));  // palm
  QPainterPath thumb;
  thumb.moveTo(9.0, 15.0);
  thumb.lineTo(4.8, 12.6);
  thumb.cubicTo(2.4, 11.6, 1.2, 14.4, 3.2, 16.0);
  thumb.lineTo(9.0, 21.5);
  thumb.closeSubpath();
  // All the parts are united into one path before drawing, so the outline runs around the whole
  // hand and not through the joins.
  hand = hand.united(thumb);
  DrawOutlined(p, hand, Qt::white, QColor(0x10, 0x10, 0x10), 1.6);
  DrawOutlined(p, rounded(QRectF(10.0, 24.5, 13.0, 5.0), 1.0), QColor(0xD8, 0xDC, 0xE4),
               QColor(0x10, 0x10, 0x10), 1.6);
  // knuckle creases
  p.setPen(QPen(QColor(0x50, 0x50, 0x50), 0.9, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(16.8, 12.5), QPointF(16.8, 16.0));
  p.drawLine(QPointF(20.7, 13.5), QPointF(20.7, 17.0));
  p.drawLine(QPointF(12.9, 12.0), QPointF(12.9, 15.0));
  return img;
}

// Ids run in order: 168 is the wait cursor, 169–174 the move cursors for 1 to 6, 175 the hand, and
// 176–181 the quick-kick move cursors for 1 to 6.
std::vector<Cursor> MakeCursors(const QString& jpFamily) {
  std::vector<Cursor> cursors;
  cursors.push_back({168, MakeWaitCursor(), QPoint(16, 16)});
  for (int n = 1; n <= 6; ++n)
    cursors.push_back({168 + n, MakeMoveCursor(n, false, jpFamily), QPoint(1, 1)});
  cursors.push_back({175, MakeHandCursor(), QPoint(10, 1)});
  for (int n = 1; n <= 6; ++n)
    cursors.push_back({175 + n, MakeMoveCursor(n, true, jpFamily), QPoint(1, 1)});
  return cursors;
}

// The sample rate of every sound file; Render, the phase steps and the WAV header all use it.
constexpr int kRate = 22050;

// Fixed-seed generator for the noisy parts of the sounds.
struct Lcg {
  // Generator state, advanced on each call; a fixed seed gives the same sequence on every run.
  uint32_t s;
  // In [-1, 1).
  double Next() {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits, divided by 2^23, give [0, 2), and subtracting 1 makes the range [−1, 1).
    return (s >> 8) / double(1 << 23) - 1.0;
  }
};

void WriteWav(Output& out, const std::vector<double>& samples, const QString& name) {
  // Two bytes per 16-bit mono sample.
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  QByteArray b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&b](uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
  };
  b.append("RIFF");
  // RIFF size = 4 for "WAVE" + 24 for the fmt chunk + 8 for the data header + the data, which
  // gives 36 + dataBytes.
  u32(36 + dataBytes);
  b.append("WAVE");
  b.append("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);  // bytes per second
  u16(2);          // block align
  u16(16);         // bits per sample
  b.append("data");
  u32(dataBytes);
  // Each sample is clamped to ±1, scaled by 32767 and rounded, then written little-endian as its
  // 16-bit two's complement; 0.5 becomes lround(16383.5) = 16384.
  for (double s : samples) u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0))));

  QFile f(out.dir + "/" + name);
  // A failed open or a short write is reported and recorded in out.ok, as in SaveImage.
  if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    out.ok = false;
  }
}

std::vector<double> Render(double seconds, const std::function<double(double)>& fn) {
  // The sample count is seconds × kRate, truncated: 0.08 s gives 1764 samples. fn is called once
  // per sample, in increasing time order, which the stateful lambdas in MakeSounds depend on.
  std::vector<double> out(size_t(seconds * kRate));
  for (size_t i = 0; i < out.size(); ++i) out[i] = fn(double(i) / kRate);
  // fade both ends so no sound starts or stops with a click; the tail gets longer
  const size_t fadeIn = std::min<size_t>(out.size() / 4, 66);
  const size_t fadeOut = std::min<size_t>(out.size() / 5, size_t(0.04 * kRate));
  for (size_t i = 0; i < fadeIn; ++i) out[i] *= double(i) / fadeIn;
  // The last sample is multiplied by 0, so every sound ends exactly at silence.
  for (size_t i = 0; i < fadeOut; ++i) out[out.size() - 1 - i] *= double(i) / fadeOut;
  return out;
}

// Scales a sound to the given peak so the effects sit at matching loudness.
std::vector<double> PeakAt(std::vector<double> samples, double peak) {
  // A buffer of all zeros keeps m at 0 and is returned unscaled, avoiding a division by zero.
  double m = 0;
  for (double v : samples) m = std::max(m, std::abs(v));
  if (m > 0)
    for (double& v : samples) v *= peak / m;
  return samples;
}

// A bell-like note: fundamental plus a few inharmonic partials.
double Bell(double t, double freq, double decay) {
  // Returning 0 for negative t lets a caller start a note later just by passing t minus its start
  // time.
  if (t < 0) return 0;
  // A 2.5 ms linear attack (t × 400 reaches 1 at t = 0.0025), then exponential decay at the given
  // rate.
  const double env = std::exp(-t * decay) * std::min(1.0, t * 400.0);
  // The partials at 2.76× and 5.4× the fundamental die away faster than it, so the tone grows
  // purer as it fades.
  return env * (0.6 * std::sin(2 * kPi * freq * t) +
                0.25 * std::sin(2 * kPi * freq * 2.76 * t) * std::exp(-t * 6) +
                0.12 * std::sin(2 * kPi * freq * 5.4 * t) * std::exp(-t * 12));
}

void MakeSounds(Output& out) {
  auto ping = [](double t) { return 0.5 * std::exp(-t * 30) * std::sin(2 * kPi * 880 * t); };
  WriteWav(out, PeakAt(Render(0.08, ping), 0.45), "SoundVolSnd.wav");

  // 0.1 s of silence is 2205 zero samples; PeakAt is skipped because it would leave zeros
  // unchanged anyway.
  WriteWav(out, std::vector<double>(size_t(0.1 * kRate), 0.0), "SilenceSnd.wav");

  {
    // Each sound sits in its own block, so its generator and filter state start fresh and do not
    // depend on the sounds before it.
    Lcg rng{12345u};
    double lp = 0;
    auto click = [&](double t) {
      // A one-pole low-pass filter on the noise; lp carries over between calls, so the result
      // depends on Render calling fn in sample order.
      lp += 0.35 * (rng.Next() - lp);  // soft, dull click
      return std::exp(-t * 90) * (0.45 * lp + 0.3 * std::sin(2 * kPi * 1250 * t));
    };
    WriteWav(out, PeakAt(Render(0.07, click), 0.4), "MoveSnd.wav");
  }
  {
    Lcg rng{777u};
    double phase = 0;
    auto kick = [&](double t) {
      // The pitch falls from 165 Hz at t = 0 toward 45 Hz.
      const double f = 45 + 120 * std::exp(-t * 25);  // pitch falls like a hit drum
      // Adding up the phase one sample at a time keeps the sine continuous while its frequency
      // changes.
      phase += 2 * kPi * f / kRate;
      const double body = std::exp(-t * 14) * std::sin(phase);
      const double hit = std::exp(-t * 120) * rng.Next();
      return 0.75 * body + 0.35 * hit;
    };
    WriteWav(out, PeakAt(Render(0.26, kick), 0.8), "KickSnd.wav");
  }
  {
    Lcg rng{4242u};
    double lp = 0, phase = 0;
    auto step = [&](double t) {
      // The pitch falls from 108 Hz toward 38 Hz, lower and slower than the kick.
      const double f = 38 + 70 * std::exp(-t * 18);
      phase += 2 * kPi * f / kRate;
      const double thump = std::exp(-t * 10) * std::sin(phase);
      // The much smaller coefficient (0.08) filters the noise harder than in the click, giving a
      // low rumble that the ×4 below makes louder again.
      lp += 0.08 * (rng.Next() - lp);
      // a wobbling squelch after the stomp
      const double squash = std::exp(-t * 9) * (0.5 + 0.5 * std::sin(2 * kPi * 22 * t)) * lp * 4.0;
      return 0.65 * thump + 0.35 * squash;
    };
    WriteWav(out, PeakAt(Render(0.32, step), 0.8), "StepSnd.wav");
  }
  {
    // falling four-note phrase, settling on the low tonic
    const double notes[4] = {783.99, 659.25, 523.25, 392.00};
    // Onset times of the four notes, in seconds; the last note uses decay 5 instead of 9, so it
    // rings longest.
    const double at[4] = {0.0, 0.13, 0.26, 0.40};
    auto end = [&](double t) {
      double s = 0;
      for (int i = 0; i < 4; ++i) s += Bell(t - at[i], notes[i], i == 3 ? 5.0 : 9.0);
      return 0.42 * s;
    };
    WriteWav(out, PeakAt(Render(0.78, end), 0.6), "EndSnd.wav");
  }
  {
    // low gong under a rising chime
    const double notes[4] = {523.25, 659.25, 783.99, 1046.50};
    auto start = [&](double t) {
      // A 130.8 Hz tone with a partial at 2.4×, decaying slowly under the bells.
      double s = 0.5 * std::exp(-t * 4) *
                 (std::sin(2 * kPi * 130.8 * t) + 0.4 * std::sin(2 * kPi * 130.8 * 2.4 * t));
      // The bells enter 0.09 s apart, rising through the four notes.
      for (int i = 0; i < 4; ++i) s += 0.7 * Bell(t - 0.09 * i, notes[i], 7.0);
      return 0.36 * s;
    };
    WriteWav(out, PeakAt(Render(0.8, start), 0.6), "StartSnd.wav");
  }
}

QString PickJapaneseFont() {
  // The first family of the list that is installed wins; if none is, the empty string makes JpFont
  // keep Qt's default family.
  const QStringList families = QFontDatabase::families();
  for (const char* want : {"IPAGothic", "IPAPGothic", "Noto Sans CJK JP", "Droid Sans Fallback"}) {
    if (families.contains(QString::fromLatin1(want))) return QString::fromLatin1(want);
  }
  std::fprintf(stderr, "note: no Japanese font found, banners use the default font\n");
  return QString();
}

}  // namespace

int main(int argc, char** argv) {
  // A QGuiApplication must exist before fonts are queried or text is painted. It also takes the
  // options it recognises out of argc and argv, so the check below sees only what remains.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_assets OUTDIR\n");
    return 2;
  }
  Output out;
  out.dir = QString::fromLocal8Bit(argv[1]);
  // mkpath creates the output folder and its cursors subfolder together; if that fails, the
  // program exits before writing anything.
  if (!QDir().mkpath(out.dir + "/cursors")) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const QString jpFamily = PickJapaneseFont();

  SaveImage(out, MakeIconPict(), "IconPict.png");
  SaveImage(out, MakeQuillbytePict(), "QuillbytePict.png");
  SaveImage(out, MakeTargetSystemPict(), "TargetSystemPict.png");
  SaveImage(out, MakeBackPict(), "BackPict.png");
  SaveImage(out, MakeFieldPict(), "FieldPict.png");
  SaveImage(out, MakeCellPict(), "CellPict.png");
  SaveImage(out, MakePointBarPict(), "PointBarPict.png");
  SaveImage(out, MakePointDispPict(), "PointDispPict.png");
  SaveImage(out, MakeDicePict(), "DicePict.png");
  SaveImage(out, MakeDiceBackPict(), "DiceBackPict.png");
  SaveImage(out, MakePlayerDispPict(), "PlayerDispPict.png");
  SaveImage(out, MakePlayerPict(), "PlayerPict.png");
  SaveImage(out, MakeButton(true, ButtonState::Normal), "StartButtonPictN.png");
  SaveImage(out, MakeButton(true, ButtonState::Pushed), "StartButtonPictR.png");
  SaveImage(out, MakeButton(true, ButtonState::Disabled), "StartButtonPictD.png");
  SaveImage(out, MakeButton(false, ButtonState::Normal), "QuitButtonPictN.png");
  SaveImage(out, MakeButton(false, ButtonState::Pushed), "QuitButtonPictR.png");
  SaveImage(out, MakeButton(false, ButtonState::Disabled), "QuitButtonPictD.png");
  SaveImage(out, MakeWinnerPict(0, jpFamily), "Winner0Pict.png");
  SaveImage(out, MakeWinnerPict(1, jpFamily), "Winner1Pict.png");
  // The program's icon on the desktop, under the application's id, in the sizes desktops ask for.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // One folder per size, of the form icons/hicolor/<size>x<size>/apps. The result of mkpath is
    // not checked here, so a missing folder shows up as a failed SaveImage instead.
    const QString folder = QString("icons/hicolor/%1x%1/apps").arg(size);
    QDir().mkpath(out.dir + "/" + folder);
    // The premultiplied ARGB image has an alpha channel, so SaveImage saves it through Qt's writer
    // and the transparent corners are kept.
    SaveImage(out, MakeBoardTile(size, QImage::Format_ARGB32_Premultiplied, Qt::transparent),
              folder + "/io.github.ruvakisendoru.RuvakiSendoru.png");
  }

  MakeSounds(out);

  QFile hot(out.dir + "/cursors/hotspots.txt");
  // If the file cannot be opened, the program exits with 1 at once, after every picture and sound
  // has already been written.
  if (!hot.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::fprintf(stderr, "cannot write hotspots.txt\n");
    return 1;
  }
  QTextStream ts(&hot);
  for (const Cursor& c : MakeCursors(jpFamily)) {
    // Converted to straight ARGB32 before saving, so the PNG stores colour values that are not
    // premultiplied.
    SaveImage(out, c.image.convertToFormat(QImage::Format_ARGB32),
              QString("cursors/%1.png").arg(c.id));
    ts << c.id << ' ' << c.hotSpot.x() << ' ' << c.hotSpot.y() << '\n';
  }
  ts.flush();
  // Returns 0 only if every file was written and the text stream reported no error after the
  // flush.
  return out.ok && ts.status() == QTextStream::Ok ? 0 : 1;
}
