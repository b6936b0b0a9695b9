#include "platform/ProgramIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QTimer>

// Outside any namespace, as the resource's initialiser is declared there. Calling it keeps the
// linker from dropping the built-in icon out of the static library.
static void RegisterBuiltInIcon() { Q_INIT_RESOURCE(icon); }

namespace {

// The sizes window managers draw (title bar, task bar, switcher), each drawn for its size and
// read from the program itself: searching the icon themes for the menu entry's icon would cost a
// megabyte of memory. The toolkit keeps the icon until it goes itself.
void SetProgramIcon() {
  static bool set = false;
  if (set || !qGuiApp) return;
  set = true;
  RegisterBuiltInIcon();
  QIcon icon;
  for (int size : {16, 32, 48, 128}) icon.addFile(QStringLiteral(":/icon/%1.png").arg(size));
  QGuiApplication::setWindowIcon(icon);
}

}  // namespace

void SetProgramIconAfterFirstPaint() {
  static bool posted = false;
  if (posted || !qGuiApp) return;
  posted = true;
  // Posted, so that it runs once the paint has reached the screen.
  QTimer::singleShot(0, qGuiApp, [] { SetProgramIcon(); });
}

void SetProgramIconNow() { SetProgramIcon(); }
