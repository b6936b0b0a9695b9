#include "platform/MessageDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "tests/platform/GuiSupport.h"

namespace {

MessageDialog Alert() {
  MessageDialog alert;
  alert.Title = "保存できません";
  alert.Message = "<b>保存できませんでした。</b>";
  alert.Explanation = "ファイル：/a/<i>b</i>";
  alert.ActionButton = "再試行";
  alert.CancelButton = "終了";
  return alert;
}

// Once the alert waits for the player, does what the player does to it, and notes what it showed.
void WhenShown(const std::function<void(QMessageBox&)>& act) {
  QTimer::singleShot(0, [act] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) act(*box);
  });
}

QAbstractButton* ButtonTitled(QMessageBox& box, const QString& text) {
  for (QAbstractButton* b : box.buttons())
    if (b->text() == text) return b;
  return nullptr;
}

TEST_F(GuiTest, AnAlertAnswersWhichButtonThePlayerPressedAndShowsItsTextsAsWritten) {
  struct Case {
    const char* what;
    std::function<void(QMessageBox&)> act;
    bool answer;
  };
  const Case cases[] = {
      {"the action button", [](QMessageBox& b) { ButtonTitled(b, "再試行")->click(); }, true},
      {"the other button", [](QMessageBox& b) { ButtonTitled(b, "終了")->click(); }, false},
      {"its close box", [](QMessageBox& b) { b.close(); }, false},
  };
  for (const Case& c : cases) {
    std::string shown, title;
    WhenShown([&](QMessageBox& box) {
      shown = box.text().toStdString();
      title = box.windowTitle().toStdString();
      EXPECT_EQ(box.textFormat(), Qt::PlainText);
      EXPECT_EQ(box.defaultButton(), ButtonTitled(box, "再試行"));
      c.act(box);
    });
    EXPECT_EQ(Alert().ShowModal(), c.answer) << c.what;
    EXPECT_EQ(shown, "<b>保存できませんでした。</b>\n\nファイル：/a/<i>b</i>") << c.what;
    EXPECT_EQ(title, "保存できません");
  }
}

// Without a cancel text the alert only tells: its one button is the way out, by key or close box.
TEST_F(GuiTest, AnAlertWithoutACancelTextHasTheActionButtonAlone) {
  MessageDialog alert = Alert();
  alert.ActionButton = "OK";
  alert.CancelButton.clear();
  for (const bool byCloseBox : {false, true}) {
    std::size_t buttons = 0;
    WhenShown([&](QMessageBox& box) {
      buttons = box.buttons().size();
      if (byCloseBox)
        box.close();
      else
        ButtonTitled(box, "OK")->click();
    });
    // Either way is the one button's answer.
    EXPECT_TRUE(alert.ShowModal()) << (byCloseBox ? "closed" : "pressed");
    EXPECT_EQ(buttons, 1u) << (byCloseBox ? "closed" : "pressed");
  }
}

class AppLog : public Application {
 public:
  std::vector<std::string>* log = nullptr;
  void Event_Close() override { log->push_back("app.Close"); }
};

// A window that asks the player as it closes, as the roster does when its save fails.
class AskingWindow : public LogWindow {
 public:
  using LogWindow::LogWindow;
  void Event_Close() override {
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    Note(Alert().ShowModal() ? "retry" : "no answer");
    Note(App()->QuitForced() ? "forced" : "not forced");
    Note(Alert().ShowModal() ? "asked again" : "not asked again");
    LogWindow::Event_Close();
  }
};

// A termination signal while the quit waits for the player ends the alert: the quit goes on
// without an answer and asks nothing more.
TEST_F(GuiTest, ATerminationSignalEndsAnAlertThatHoldsUpTheQuit) {
  AppLog app;
  app.log = &log;
  // Should the signal not end an alert, this does, and the test fails instead of waiting for ever.
  QTimer unstick;
  QObject::connect(&unstick, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  unstick.start(10000);
  std::shared_ptr<AskingWindow> w;
  app.Run([&] {
    w = std::make_shared<AskingWindow>(&log, "w");
    w->Construct();
    QTimer::singleShot(0, [&] { app.Quit(); });
  });
  const std::vector<std::string> expected = {"w.CancelClose(true)", "w.no answer", "w.forced",
                                             "w.not asked again",   "w.Close",     "app.Close"};
  EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()), expected);
}

}  // namespace
