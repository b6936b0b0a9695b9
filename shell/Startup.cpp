#include "shell/Startup.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/FolderItem.h"
#include "platform/InstanceLock.h"
#include "platform/MessageDialog.h"
#include "shell/Appl.h"
#include "shell/ErrorReason.h"
#include "shell/FileTypes.h"
#include "shell/MainWindow.h"
#include "shell/Menu.h"

void _InitFileTypes() { FileTypes::_Initialize(); }

std::unique_ptr<Appl> _NewAppInstance() {
  auto app = std::make_unique<Appl>();
  app->Constructor();
  app->SetMenuBar(Menu());
  return app;
}

void _ApplicationAddMenuHandlers() {
  Appl* app = ThisAppl();
  if (!app) return;
  app->AddMenuHandler("AppleAbout",
                      std::function<bool()>([app] { return app->_AppleAbout_Action(); }));
  app->AddMenuHandler("HelpApp", std::function<bool()>([app] { return app->_HelpApp_Action(); }));
}

void _MakeDefaultView() { MainWindow(); }

namespace {
// How long a later start waits for a running copy that neither shows itself nor goes.
constexpr int kOtherCopyWaitMs = 5000;

// The running copy's main window brought to the front for a later start; false while it is on its
// way out, so that the later start waits and then runs on what this copy saved.
bool ShowRunningCopy() {
  Application* app = App();
  const std::shared_ptr<class MainWindow> main = FindOpenWindow<class MainWindow>();
  if (!app || app->Quitting() || !main || main->IsClosed()) return false;
  main->Show();
  return true;
}

// Tells the player why this start on the preferences folder cannot run, and what to do about it.
void TellRefusal(const InstanceLock::Refusal& refusal, const std::string& folder) {
  MessageDialog alert;
  alert.Title = "RuvakiSendoru";
  alert.ActionButton = "OK";
  switch (refusal.kind) {
    case InstanceLock::Refusal::Unusable:
      // The folder is only opened here, never read or written: a refusal is about reaching it.
      alert.Message = "設定フォルダを開けないため、起動できません。";
      alert.Explanation = refusal.path + "\n" +
                          (refusal.error == EACCES || refusal.error == EPERM
                               ? std::string("このフォルダを開くことが許可されていません。")
                               : ErrorReason(refusal.error)) +
                          "\n\n" + "設定フォルダを開けるようにしてから、もう一度起動してください。";
      break;
    case InstanceLock::Refusal::Foreign:
      alert.Message = "RuvakiSendoruが使うフォルダがほかのユーザーのものなので、起動できません。";
      alert.Explanation = refusal.path + "\n\n" +
                          "このフォルダはほかのユーザーが作ったものです。そのユーザーか管理者に"
                          "取り除いてもらってから、もう一度起動してください。";
      break;
    case InstanceLock::Refusal::Stopped:
      alert.Message = "すでに起動しているRuvakiSendoruが一時停止しています。";
      alert.Explanation = "起動中のRuvakiSendoru（プロセス番号 " + std::to_string(refusal.copy) +
                          "）は停止されているため、前面に出せません。\n\n" +
                          "そのプロセスを再開するか終了してから、もう一度起動してください。";
      break;
    case InstanceLock::Refusal::Unreachable:
      // Named by the lock that was found held: the folder's own, or its path's in the state
      // folder (which another copy on the same path holds whatever folder is there now).
      if (refusal.held == InstanceLock::Refusal::ThePath) {
        alert.Message =
            "設定フォルダのパスはすでに使われていますが、使っているRuvakiSendoruを呼び出せません。";
        alert.Explanation = "設定フォルダ: " + folder + "\n使われている鍵: " + refusal.path +
                            "\n\n" +
                            "応答しない起動中のRuvakiSendoruか、ほかのプロセスが、このパスの"
                            "RuvakiSendoru用の鍵（状態フォルダの中）を持っています。\n"
                            "それを終了してから、もう一度起動してください。";
      } else {
        alert.Message =
            "設定フォルダはすでに使われていますが、使っているRuvakiSendoruを呼び出せません。";
        alert.Explanation = refusal.path + "\n\n" +
                            "応答しない起動中のRuvakiSendoruか、ほかのプロセスがこのフォルダの"
                            "RuvakiSendoru用の鍵を持っています。\n"
                            "それを終了してから、もう一度起動してください。";
      }
      break;
    default:
      alert.Message = "RuvakiSendoruはすでに起動していますが、応答がありません。";
      alert.Explanation = "起動中のRuvakiSendoruを終了してから、もう一度起動してください。";
      break;
  }
  // Also for a player who started it from a terminal, or whose display shows no box.
  std::fprintf(stderr, "RuvakiSendoru: %s\n%s\n", alert.Message.c_str(), alert.Explanation.c_str());
  alert.ShowModal();
}
// Tells the player at once that nothing can be saved while the preferences folder cannot be
// made (a share not mounted yet, say); the copy runs, and saves once the folder is there.
void TellUnsaved(const std::string& path, int error) {
  MessageDialog alert;
  alert.Title = "RuvakiSendoru";
  alert.ActionButton = "OK";
  alert.Message = "設定フォルダを作れないため、設定と対戦成績を保存できません。";
  alert.Explanation = path + "\n" + ErrorReason(error) + "\n\n" +
                      "このまま遊べます。設定フォルダを使えるようになれば、その後の保存から保存"
                      "されます。";
  alert.ShowModal();
}
}  // namespace

int _Main() {
  // One copy per player: two copies would each write their own roster over the other's games. A
  // later start shows the running copy and goes, having read and written nothing; one that can do
  // neither says why.
  std::unique_ptr<InstanceLock> instance;
  if (const FolderItemPtr folder = PreferencesFolder()) {
    InstanceLock::Refusal refusal;
    instance = InstanceLock::Acquire(*folder, kOtherCopyWaitMs, &refusal);
    if (!instance) {
      if (refusal.kind == InstanceLock::Refusal::Shown) return 0;
      TellRefusal(refusal, folder->Path().string());
      return 1;
    }
    instance->ShowRequested = ShowRunningCopy;
    if (const int error = instance->FolderError()) TellUnsaved(folder->Path().string(), error);
  }
  _InitFileTypes();
  std::unique_ptr<Appl> app = _NewAppInstance();
  _ApplicationAddMenuHandlers();
  // The application's Open comes first: the main window's Open handlers read the settings.
  return app->Run(_MakeDefaultView);
}
