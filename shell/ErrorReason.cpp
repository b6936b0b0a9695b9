#include "shell/ErrorReason.h"

#include <cerrno>
#include <string>

std::string ErrorReason(int error) {
  // The system's own texts are English: each error a save, a read or the lock can meet is told in
  // the interface's words, and the number follows only the general text, for whoever helps.
  switch (error) {
    case ENOSPC: return "ディスクに空きがありません。";
    case EDQUOT: return "ディスクの使用量が上限に達しています。";
    case EROFS: return "ディスクが読み出し専用です。";
    case EACCES:
    case EPERM: return "書き込みが許可されていません。";
    case ENOENT: return "保存先のフォルダがありません。";
    case EEXIST: return "同じ名前のファイルがあります。";
    case EIO: return "ディスクの読み書きに失敗しました。";
    case ENOTEMPTY: return "同じ名前の、中身のあるフォルダがあります。";
    case EISDIR: return "同じ名前のフォルダがあります。";
    case ENOTDIR: return "保存先の途中に、フォルダでないものがあります。";
    case ELOOP: return "シンボリックリンクが多すぎるか、循環しています。";
    case ENAMETOOLONG: return "ファイルの名前か場所が長すぎます。";
    case EBUSY:
    case ETXTBSY: return "ファイルがほかで使われています。";
    // EWOULDBLOCK: a save finds the folder's lock held by another copy of the program.
    case EAGAIN: return "ほかに起動しているRuvakiSendoruが、このフォルダを使っています。";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます。";
    case ENOMEM: return "メモリが足りません。";
    case EFBIG: return "ファイルが大きすぎます。";
    case EXDEV: return "別のディスクをまたいで置き換えることはできません。";
    case EINVAL:
    case ENOTSUP: return "この保存先では使えない操作です。";
    case ESTALE: return "ネットワーク上のファイルが見つからなくなりました。";
    case ENXIO:
    case ENODEV: return "その名前の先に装置がありません。";
    case EINTR: return "処理が中断されました。";
    // EOVERFLOW: a save that merged another copy's roster had no free number for a new player.
    case EOVERFLOW:
      return "新しく登録した選手に付けられる番号が残っていないため、その選手は保存されません。";
  }
  return "システムのエラーで処理できませんでした（エラー " + std::to_string(error) + "）。";
}
