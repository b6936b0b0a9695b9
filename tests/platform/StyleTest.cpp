#include <gtest/gtest.h>
#include <link.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

#include "platform/Style.h"

namespace {
// How many of the toolkit's picture-format plugins the process has loaded.
int PicturePluginsLoaded() {
  int count = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/imageformats/"))
          ++*static_cast<int*>(data);
        return 0;
      },
      &count);
  return count;
}
}  // namespace

// The style stays the application's for the rest of the process, which runs this test alone.
TEST(StyleTest, MenuBarOverflowArrowIsReadWhenFirstDrawnAndIsTheToolkitsOwn) {
  UseDeferredStyle();
  ASSERT_EQ(PicturePluginsLoaded(), 0) << "something before the test read a picture";

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new QMenuBar(&window);
  bar->setNativeMenuBar(false);
  for (const char* title : {"ファイル", "編集", "ゲーム", "help"}) bar->addMenu(title);
  layout->setMenuBar(bar);
  EXPECT_EQ(PicturePluginsLoaded(), 0) << "making a menu bar read its overflow arrow";

  // Too narrow for its titles, the bar shows the arrow, as the toolkit's style draws it.
  window.setFixedSize(60, 40);
  window.show();
  QApplication::processEvents();
  auto* arrow = bar->findChild<QToolButton*>();
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->isVisible());
  const QImage shown = arrow->icon().pixmap(QSize(16, 16)).toImage();
  auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  const QImage own = style->baseStyle()
                         ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar)
                         .pixmap(QSize(16, 16))
                         .toImage();
  EXPECT_FALSE(shown.isNull());
  EXPECT_EQ(shown, own);
}
