#include "shell/ErrorReason.h"

#include <cerrno>
#include <cstring>

std::string ErrorReason(int error) {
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
