#include <QApplication>
#include <QFont>
#include <thread>

#include "foundation/Assets.h"
#include "platform/Fonts.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  // The font configuration that the first text layout needs loads while the toolkit starts.
  std::thread fonts(LoadFontConfiguration);
  QApplication qtApp(argc, argv);
  // The texts are Japanese; IPAGothic covers them wherever the system default font does not.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
  QApplication::setFont(font);
  // Before the main window's first layout: the font library leaks when two threads load it at once.
  fonts.join();
  const int code = _Main();
  // Sounds and cursors hold toolkit objects and must go before the toolkit does.
  ReleaseAssets();
  return code;
}
