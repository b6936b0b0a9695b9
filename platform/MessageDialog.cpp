#include "platform/MessageDialog.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/Application.h"

bool MessageDialog::ShowModal() {
  if (App() && App()->QuitForced()) return false;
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
