#include <QApplication>
#include <QFont>

#include "foundation/Assets.h"
#include "platform/WindowSystem.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  PreferX11WindowSystem();
  QApplication qtApp(argc, argv);
  // The texts are Japanese; IPAGothic covers them wherever the system default font does not.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
  QApplication::setFont(font);
  const int code = _Main();
  // Sounds and cursors hold toolkit objects and must go before the toolkit does.
  ReleaseAssets();
  return code;
}
