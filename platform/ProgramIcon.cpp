#include "platform/ProgramIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>

// Outside any namespace, as the resource's initialiser is declared there. Calling it keeps the
// linker from dropping the built-in icon out of the static library.
static void RegisterBuiltInIcon() { Q_INIT_RESOURCE(icon); }

// The installed icon theme's, by the name the menu entry gives, so that the windows match the
// menu; where no theme has it (a build tree, a prefix outside the data folders), the same
// pictures built into the program. The toolkit keeps the icon until it goes itself.
void SetProgramIcon() {
  if (!qGuiApp) return;
  RegisterBuiltInIcon();
  QIcon builtIn;
  builtIn.addFile(QStringLiteral(":/icon/48.png"));
  builtIn.addFile(QStringLiteral(":/icon/128.png"));
  QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("RuvakiSendoru"), builtIn));
}
