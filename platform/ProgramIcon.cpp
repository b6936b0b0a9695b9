#include "platform/ProgramIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QTimer>

// Outside any namespace, as the resource's initialiser is declared there. Calling it keeps the
// linker from dropping the built-in icon out of the static library.
static void RegisterBuiltInIcon() { Q_INIT_RESOURCE(icon); }

namespace {

// The installed icon theme's, by the name the menu entry gives, so that the windows match the
// menu; where no theme has it (a build tree, a prefix outside the data folders), the same
// pictures built into the program. The toolkit keeps the icon until it goes itself.
void SetProgramIcon() {
  RegisterBuiltInIcon();
  QIcon builtIn;
  builtIn.addFile(QStringLiteral(":/icon/48.png"));
  builtIn.addFile(QStringLiteral(":/icon/128.png"));
  QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("RuvakiSendoru"), builtIn));
}

}  // namespace

void SetProgramIconAfterFirstPaint() {
  static bool posted = false;
  if (posted || !qGuiApp) return;
  posted = true;
  // Posted, so that it runs once the paint has reached the screen.
  QTimer::singleShot(0, qGuiApp, [] { SetProgramIcon(); });
}
