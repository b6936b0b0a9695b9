#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QString>

#include "foundation/Assets.h"
#include "platform/WindowSystem.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
  PreferX11WindowSystem();
  QApplication qtApp(argc, argv);
  // Task bars match the windows to the menu entry by the entry's name, which the windows carry,
  // or by their class, the entry's StartupWMClass, whatever the program's file is called.
  QGuiApplication::setDesktopFileName(QStringLiteral(RS_APP_ID));
  QCoreApplication::setApplicationName(QStringLiteral("RuvakiSendoru"));
  // The texts are Japanese; IPAGothic covers them wherever the system default font does not.
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
  QApplication::setFont(font);
  const int code = _Main();
  // Sounds and cursors hold toolkit objects and must go before the toolkit does.
  ReleaseAssets();
  return code;
}
