#include "platform/MessageDialog.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/Application.h"
#include "platform/ProgramIcon.h"
#include "platform/X11WindowManager.h"

bool MessageDialog::ShowModal() {
  if (App() && App()->QuitForced()) return false;
  // A box may come before any window (a start that cannot run): it carries the program's icon
  // and desktop file name all the same, so that a task bar shows whose it is.
  EnsureDesktopFileNameHint();
  SetProgramIconNow();
  QMessageBox box;
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QString::fromStdString(Title));
  box.setTextFormat(Qt::PlainText);
  box.setText(
      QString::fromStdString(Explanation.empty() ? Message : Message + "\n\n" + Explanation));
  QPushButton* action =
      box.addButton(QString::fromStdString(ActionButton), QMessageBox::AcceptRole);
  box.setDefaultButton(action);
  if (!CancelButton.empty())
    box.setEscapeButton(
        box.addButton(QString::fromStdString(CancelButton), QMessageBox::RejectRole));
  else
    box.setEscapeButton(action);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return box.clickedButton() == action;
}
