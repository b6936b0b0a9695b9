/*
 * Checks, pixel by pixel, that a window draws its backdrop picture around an opaque canvas
 * control. The cases are an opaque picture with and without a back colour, and a picture whose
 * white pixels are left undrawn over a back colour. Each case writes a pattern picture to a
 * temporary directory, builds the window, grabs its content and compares each pixel with the
 * picture, the canvas or the back colour.
 */
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/Canvas.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "tests/platform/GuiSupport.h"
#include "tests/support/TestSupport.h"

namespace {
constexpr int kWidth = 60;
constexpr int kHeight = 40;
const Color kBack(200, 30, 90);
const Color kCanvas(0, 160, 0);

// A window whose content is a backdrop with an opaque canvas on it, so that the area the window
// paints itself is a rectangle with a hole.
class BackdropWindow : public Window {
 public:
  // The picture and the back-colour flag are kept here until Layout applies them when the window
  // is built.
  BackdropWindow(PicturePtr backdrop, bool backColor)
      : backdrop_(std::move(backdrop)), backColor_(backColor) {}
  void Layout() override {
    SetBackdrop(backdrop_);
    SetSize(kWidth, kHeight);
    SetResizeable(false);
    SetBackColor(kBack);
    SetHasBackColor(backColor_);
  }
  void CreateControls() override {
    auto canvas = std::make_shared<Canvas>();
    AddControl(canvas, "Hole");
    // The canvas covers x 20 to 44 and y 12 to 26, the same hole the pixel check expects.
    canvas->SetBounds(20, 12, 25, 15);
    canvas->Paint = [](Graphics& g) {
      g.ForeColor = kCanvas;
      g.FillRect(0, 0, g.Width(), g.Height());
    };
  }

 private:
  PicturePtr backdrop_;
  bool backColor_;
};

// A picture file without alpha, every pixel different, with pure white pixels scattered in it.
PicturePtr PatternPicture(const TempDir& dir) {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  // Pixels where x + y is a multiple of 7 are pure white; all others stay within 0..255 (x * 4 at
  // most 236, y * 6 at most 234).
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      img.setPixel(x, y,
                   (x + y) % 7 == 0 ? qRgb(255, 255, 255) : qRgb(x * 4, y * 6, (x * y) % 251));
  const std::string path = (dir / "pattern.png").string();
  // Returns nullptr if the file cannot be written; the caller stops the case on that.
  if (!img.save(QString::fromStdString(path), "PNG")) return nullptr;
  return Picture::Open(path);
}

class WindowBackdrop : public GuiTest {};

TEST_F(WindowBackdrop, ShowsThePictureAroundItsControlsExactly) {
  struct Case {
    const char* name;
    bool transparent;  // white pixels of the picture left undrawn
    bool backColor;
  };
  const Case cases[] = {
      {"opaque picture", false, false},
      {"opaque picture over a back colour", false, true},
      {"white-keyed picture over a back colour", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PicturePtr picture = PatternPicture(dir);
    ASSERT_TRUE(picture);
    // With 1, the picture's white pixels are not drawn, so the back colour shows through them.
    picture->SetTransparent(c.transparent ? 1 : 0);
    auto w = std::make_shared<BackdropWindow>(picture, c.backColor);
    w->Construct();
    ASSERT_EQ(w->Width(), kWidth);
    const QImage shot = w->ContentWidget()->grab().toImage();

    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        Color want = picture->Pixel(x, y);
        // Inside the canvas bounds the canvas colour is expected; elsewhere a white pixel of a
        // transparent picture shows kBack instead.
        if (x >= 20 && x < 45 && y >= 12 && y < 27) {
          want = kCanvas;
        } else if (c.transparent && want == Color(255, 255, 255)) {
          want = kBack;
        }
        const QRgb got = shot.pixel(x, y);
        // Every wrong pixel is counted, but only the first five are reported, one by one.
        if (Color(qRed(got), qGreen(got), qBlue(got)) != want && wrong++ < 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // Closing the window and running pending events leaves no window from this case when the next
    // one starts.
    w->Close();
    RunPendingEvents();
  }
}
}  // namespace
