/*
 * Shows one modal alert that names the roster file and gives the error's reason in words. Its
 * answer is returned as is: 再試行 is the action button and 終了 the cancel button.
 */
#include "shell/RosterSaveAlert.h"

#include "platform/MessageDialog.h"
#include "shell/ErrorReason.h"

namespace RosterSaveAlert {

bool AskRetry(const std::string& file, int error) {
  MessageDialog alert;
  alert.Title = "保存できません";
  alert.Message = "対戦設定と対戦成績を保存できませんでした。";
  alert.Explanation = "ファイル：" + file + "\n理由：" + ErrorReason(error) +
                      "\n\n原因を取り除いてから「再試行」を押すと、もう一度保存します。"
                      "「終了」を押すと、保存していない対戦設定と対戦成績は失われます。";
  alert.ActionButton = "再試行";
  alert.CancelButton = "終了";
  return alert.ShowModal();
}

}  // namespace RosterSaveAlert
