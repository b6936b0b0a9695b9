/*
 * Drives the about box with synthetic Qt key and mouse events. It checks that any key or click
 * closes the box while the handler reports the event as not handled, that a modal show returns
 * once the box closes, and that the icon swaps between two pictures on hover. AboutWindow() hands
 * back the open box while one is open, and a new one once a closed box has gone through
 * RunPendingEvents. The other tests check that the name and notice fit their labels on one line,
 * check the badge's size and picture offset, and check that a box without its pictures still opens
 * blank and closes.
 */
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/Assets.h"
#include "foundation/TargetSystemDisplay.h"
#include "platform/Canvas.h"
#include "platform/FolderItem.h"
#include "platform/Label.h"
#include "shell/AboutWindow.h"
#include "tests/platform/GuiSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using AboutTest = GuiTest;

// sendEvent delivers the press synchronously, so the box has already reacted when the call returns
// and IsClosed can be checked at once.
void PressKey(QWidget* target, Qt::Key key, const QString& text) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &e);
}

// Only a left-button press is sent, with no release; the callers check IsClosed right after it, so
// the press alone must close the box.
void Click(QWidget* target, int x, int y) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &e);
}

// A pixel where the two pictures differ, so the icon canvas shows which one it draws.
QPoint TellingPixel(const Picture& a, const Picture& b) {
  // Scans in a's size, so b is assumed to cover at least that area. It returns (-1, -1) when every
  // pixel matches, which the icon test rejects through its ASSERT_GE.
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return {x, y};
  return {-1, -1};
}

// Reads the painted surface, not the backdrop field, so this tells what the canvas actually shows
// at that one point.
bool ShowsPicture(Canvas& c, const PicturePtr& p, QPoint at) {
  return c.SurfacePixel(at.x(), at.y()) == p->Pixel(at.x(), at.y());
}

TEST_F(AboutTest, AnyKeyClosesTheBoxAndIsReportedAsNotHandled) {
  // Printable, control and function keys, with and without text, must all close the box.
  const std::vector<std::pair<Qt::Key, QString>> keys = {{Qt::Key_A, "a"},
                                                         {Qt::Key_Escape, ""},
                                                         {Qt::Key_Return, "\r"},
                                                         {Qt::Key_Space, " "},
                                                         {Qt::Key_F5, ""}};
  for (const auto& [key, text] : keys) {
    auto w = AboutWindow();
    ASSERT_TRUE(w->Visible());
    PressKey(w->Widget(), key, text);
    EXPECT_TRUE(w->IsClosed()) << "key " << key;
    // Lets the closed box go, so the next AboutWindow() call opens a new box instead of handing
    // back this closed one.
    RunPendingEvents();
  }
  auto w = AboutWindow();
  // Calls the handler directly to see its result: false (not handled) even though the box did
  // close.
  EXPECT_FALSE(w->Event_KeyDown("x"));
  EXPECT_TRUE(w->IsClosed());
}

TEST_F(AboutTest, AClickAnywhereInTheBoxClosesItAndIsReportedAsNotHandled) {
  struct Target {
    const char* what;
    std::function<QWidget*(class AboutWindow&)> widget;
  };
  const std::vector<Target> targets = {
      {"empty area", [](class AboutWindow& w) { return w.ContentWidget(); }},
      {"AppName", [](class AboutWindow& w) { return w.AppName().Widget(); }},
      {"AppCopy", [](class AboutWindow& w) { return w.AppCopy().Widget(); }},
      {"AppIcon", [](class AboutWindow& w) { return w.AppIcon().Widget(); }},
      {"badge", [](class AboutWindow& w) { return w.TheTargetSystemDisplay().Widget(); }},
  };
  for (const Target& t : targets) {
    auto w = AboutWindow();
    // The event goes straight to each child widget, so the child itself, not the content beneath
    // it, must react to the click.
    Click(t.widget(*w), 4, 4);
    EXPECT_TRUE(w->IsClosed()) << t.what;
    RunPendingEvents();
  }
  auto w = AboutWindow();
  EXPECT_FALSE(w->Event_MouseDown(100, 40));
  EXPECT_TRUE(w->IsClosed());
}

TEST_F(AboutTest, ShownModallyItReturnsOnceAKeyHasClosedIt) {
  auto w = AboutWindow();
  // Queued, the key press runs from inside the event loop that ShowModal keeps, so ShowModal can
  // only return after this key closed the box.
  QMetaObject::invokeMethod(
      qApp, [w] { PressKey(w->Widget(), Qt::Key_Q, "q"); }, Qt::QueuedConnection);
  w->ShowModal();
  EXPECT_TRUE(w->IsClosed());
}

TEST_F(AboutTest, TheIconTurnsIntoTheLogoUnderThePointerAndBack) {
  auto w = AboutWindow();
  ASSERT_NE(IconPict(), nullptr);
  ASSERT_NE(QuillbytePict(), nullptr);
  // Without a pixel where icon and logo differ, the picture checks below could not tell the two
  // apart, hence the assertion that follows.
  const QPoint at = TellingPixel(*IconPict(), *QuillbytePict());
  ASSERT_GE(at.x(), 0) << "icon and logo look the same";
  Canvas& icon = w->AppIcon();
  EXPECT_EQ(icon.Backdrop(), IconPict());
  EXPECT_TRUE(ShowsPicture(icon, IconPict(), at));

  // Entering swaps in the logo; unlike a click, this must leave the box open.
  icon.DeliverMouseEnter();
  EXPECT_EQ(icon.Backdrop(), QuillbytePict());
  EXPECT_TRUE(ShowsPicture(icon, QuillbytePict(), at));
  EXPECT_FALSE(w->IsClosed()) << "hovering does not close the box";

  icon.DeliverMouseExit();
  EXPECT_EQ(icon.Backdrop(), IconPict());
  EXPECT_TRUE(ShowsPicture(icon, IconPict(), at));
}

TEST_F(AboutTest, ABoxClosedWithThePointerOnTheIconIsFollowedByAFreshOneWithTheIcon) {
  auto first = AboutWindow();
  // While a box is open, a second AboutWindow() call returns that same box.
  EXPECT_EQ(AboutWindow(), first) << "one box while it is open";
  // The pointer is left on the icon when the box closes; the next box must still start from the
  // icon and not inherit the hover state.
  first->AppIcon().DeliverMouseEnter();
  ASSERT_EQ(first->AppIcon().Backdrop(), QuillbytePict());
  PressKey(first->Widget(), Qt::Key_A, "a");
  ASSERT_TRUE(first->IsClosed());
  RunPendingEvents();

  auto next = AboutWindow();
  EXPECT_NE(next, first);
  EXPECT_FALSE(next->IsClosed());
  EXPECT_EQ(next->AppIcon().Backdrop(), IconPict());
  const QPoint at = TellingPixel(*IconPict(), *QuillbytePict());
  EXPECT_TRUE(ShowsPicture(next->AppIcon(), IconPict(), at));
}

TEST_F(AboutTest, NameVersionNoticeAndBadgeFitTheirPlaces) {
  // The program's own font: Japanese texts fall back to IPAGothic.
  const QFont saved = QApplication::font();
  // IPAGothic comes first, with the current family as the fallback; the saved font is put back on
  // the last line of the test.
  QFont font = saved;
  font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
  QApplication::setFont(font);
  auto w = AboutWindow();
  EXPECT_EQ(w->AppName().Text(), "RuvakiSendoru 10.0.0");
  for (Label* label : {&w->AppName(), &w->AppCopy()}) {
    const QString text = QString::fromStdString(label->Text());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains('\n') || text.contains('\r')) << "one line";
    // The text's pixel width in the label's own font must not exceed the label's width, or the
    // text would be clipped.
    EXPECT_LE(QFontMetrics(label->Widget()->font()).horizontalAdvance(text), label->Width())
        << label->Text() << " is cut off";
  }
  EXPECT_TRUE(w->AppCopy().Text().find("2026") != std::string::npos)
      << "the notice carries its year";

  TargetSystemDisplay& badge = w->TheTargetSystemDisplay();
  EXPECT_EQ(badge.Width(), 16);
  EXPECT_EQ(badge.Height(), 8);
  ASSERT_NE(TargetSystemPict(), nullptr);
  // One pixel is compared: surface (7, 3) against picture (7, 35), so the badge draws from 32 rows
  // down into the picture.
  EXPECT_EQ(badge.SurfacePixel(7, 3), TargetSystemPict()->Pixel(7, 35));
  QApplication::setFont(saved);
}

TEST_F(AboutTest, WithoutItsPicturesTheBoxStillOpensBlankAndCloses) {
  // Points the executable into an empty temporary folder, so the asset lookup finds no pictures
  // once it is reset.
  TempDir dir;
  FilesForTesting::SetExecutablePath(dir / "bin" / "RuvakiSendoru");
  AssetsForTesting::Reset();
  {
    auto w = AboutWindow();
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->AppIcon().Backdrop(), nullptr);
    // With no backdrop, the canvas paints white.
    EXPECT_EQ(w->AppIcon().SurfacePixel(16, 16), Color(255, 255, 255));
    w->AppIcon().DeliverMouseEnter();
    EXPECT_EQ(w->AppIcon().Backdrop(), nullptr);
    w->AppIcon().DeliverMouseExit();
    Click(w->ContentWidget(), 100, 40);
    EXPECT_TRUE(w->IsClosed());
    RunPendingEvents();
  }
  // Clears the path override and resets the assets, so later tests find the real pictures again.
  FilesForTesting::SetExecutablePath(std::nullopt);
  AssetsForTesting::Reset();
}

}  // namespace
