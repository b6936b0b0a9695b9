/*
 * Finds the files whose last save failed and reports them with modal message dialogs. TellNotSaved
 * reports one file while the game runs. SaveOrAsk loops at quit, re-saving failed files until each
 * reports success, the player chooses to quit, or the quit is forced.
 */
#include "shell/QuitSaveAlert.h"

#include "platform/Application.h"
#include "platform/MessageDialog.h"
#include "shell/ErrorReason.h"

namespace QuitSaveAlert {

namespace {
std::vector<Unsaved> Failed(const std::vector<QuitFile>& files) {
  std::vector<Unsaved> failed;
  for (const QuitFile& f : files) {
    std::string file;
    // A nonzero lastError marks a failure, and lastError also fills in the file's path.
    if (const int error = f.lastError(file)) failed.push_back({f.what, file, error});
  }
  return failed;
}

// With no application object, the quit counts as not forced.
bool QuitForced() { return App() && App()->QuitForced(); }
}  // namespace

void TellNotSaved(const Unsaved& unsaved) {
  MessageDialog alert;
  alert.Title = "保存できません";
  alert.Message = unsaved.what + "を保存できませんでした。";
  alert.Explanation = "ファイル：" + unsaved.file + "\n理由：" + ErrorReason(unsaved.error) +
                      "\n\n原因を取り除くと、次の対戦の後か終了するときに、もう一度保存します。";
  alert.ActionButton = "OK";
  alert.ShowModal();
}

bool AskRetry(const std::vector<Unsaved>& unsaved) {
  std::string whats;
  std::string details;
  for (const Unsaved& u : unsaved) {
    // The "、" goes only between names, never before the first one.
    whats += (whats.empty() ? "" : "、") + u.what;
    details +=
        "［" + u.what + "］\nファイル：" + u.file + "\n理由：" + ErrorReason(u.error) + "\n\n";
  }
  MessageDialog alert;
  alert.Title = "保存できません";
  alert.Message = whats + "を保存できませんでした。";
  alert.Explanation = details +
                      "原因を取り除いてから「再試行」を押すと、もう一度保存します。"
                      "「終了」を押すと、保存していない" +
                      whats + "は失われます。";
  alert.ActionButton = "再試行";
  alert.CancelButton = "終了";
  return alert.ShowModal();
}

void SaveOrAsk(const std::vector<QuitFile>& files) {
  // Failed is computed again after each round of saves, so the loop ends once every file reports
  // 0.
  for (std::vector<Unsaved> failed = Failed(files); !failed.empty(); failed = Failed(files)) {
    const bool forced = QuitForced();
    // Choosing 終了 returns unless the quit became forced while the dialog was open; a forced quit
    // never shows the dialog.
    if (!forced && !AskRetry(failed) && !QuitForced()) return;
    for (const QuitFile& f : files) {
      std::string file;
      if (f.lastError(file) != 0) f.save();
    }
    // A forced quit gets this single extra round of saves and then returns without asking.
    if (forced || QuitForced()) return;  // one more try when there is nobody to ask
  }
}

}  // namespace QuitSaveAlert
