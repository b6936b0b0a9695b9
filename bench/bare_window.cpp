// The floor for the start-up benchmark: a plain Qt window with the game's content size, font and
// menu titles, and nothing else.
#include <QApplication>
#include <QFont>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/FirstPaintProbe.h"

namespace {
class Content : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { NoteFirstPaint(); }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
  QApplication::setFont(font);

  QWidget top;
  top.setWindowTitle(QStringLiteral("RuvakiSendoru"));
  auto* layout = new QVBoxLayout(&top);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(&top);
  bar->setNativeMenuBar(false);
  for (const char* title : {"ファイル", "編集", "ゲーム", "help"}) {
    bar->addMenu(QString::fromUtf8(title));
  }
  layout->setMenuBar(bar);
  auto* content = new Content;
  content->setFixedSize(333, 333);
  layout->addWidget(content);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  top.show();
  return QApplication::exec();
}
