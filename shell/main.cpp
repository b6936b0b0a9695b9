#include <QApplication>
#include <QFont>

#include "foundation/Assets.h"
#include "platform/Fonts.h"
#include "platform/Picture.h"
#include "platform/Style.h"
#include "platform/WindowSystem.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  PreferX11WindowSystem();
  // While the toolkit starts, a thread of its own decodes the first window's pictures and then
  // loads the font configuration that the first text layout needs.
  PrefetchPictures(LoadFontConfiguration);
  QApplication qtApp(argc, argv);
  // The texts are Japanese; IPAGothic covers them wherever the system default font does not.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
  QApplication::setFont(font);
  UseDeferredStyle();
  // The main window's first layout reads the font configuration; the thread must have loaded it by
  // then, as it has in all but a crowded start.
  Picture::FinishPrefetch();
  const int code = _Main();
  // Sounds and cursors hold toolkit objects and must go before the toolkit does.
  ReleaseAssets();
  return code;
}
