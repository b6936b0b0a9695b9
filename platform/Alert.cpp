/*
 * Shows text in a modal warning box with one OK button, titled with the application's display
 * name, and returns once it is dismissed.
 */
#include "platform/Alert.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

void ShowAlert(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}
