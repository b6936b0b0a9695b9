#include "shell/RosterSaveAlert.h"

#include <cerrno>
#include <cstring>

#include "platform/MessageDialog.h"

namespace RosterSaveAlert {

std::string Reason(int error) {
  switch (error) {
    case ENOSPC: return "ディスクに空きがありません。";
    case EDQUOT: return "ディスクの使用量が上限に達しています。";
    case EROFS: return "ディスクが読み出し専用です。";
    case EACCES:
    case EPERM: return "書き込みが許可されていません。";
    case ENOENT: return "保存先のフォルダがありません。";
    case EEXIST: return "同じ名前のファイルがあります。";
    case EIO: return "ディスクの読み書きに失敗しました。";
  }
  return std::string("システムのエラーです（") + std::strerror(error) + "、" +
         std::to_string(error) + "）。";
}

bool AskRetry(const std::string& file, int error) {
  MessageDialog alert;
  alert.Title = "保存できません";
  alert.Message = "対戦設定と対戦成績を保存できませんでした。";
  alert.Explanation = "ファイル：" + file + "\n理由：" + Reason(error) +
                      "\n\n原因を取り除いてから「再試行」を押すと、もう一度保存します。"
                      "「終了」を押すと、保存していない対戦設定と対戦成績は失われます。";
  alert.ActionButton = "再試行";
  alert.CancelButton = "終了";
  return alert.ShowModal();
}

}  // namespace RosterSaveAlert
