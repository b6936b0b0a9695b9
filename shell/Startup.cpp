#include "shell/Startup.h"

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

// Tells the player why this start cannot run, and what to do about it.
void TellRefusal(const InstanceLock::Refusal& refusal) {
  MessageDialog alert;
  alert.Title = "RuvakiSendoru";
  alert.ActionButton = "OK";
  switch (refusal.kind) {
    case InstanceLock::Refusal::Unusable:
      alert.Message = "設定フォルダを使えないため、起動できません。";
      alert.Explanation = refusal.path + "\n" + ErrorReason(refusal.error) + "\n\n" +
                          "設定フォルダを使えるようにしてから、もう一度起動してください。";
      break;
    case InstanceLock::Refusal::Stopped:
      alert.Message = "すでに起動しているRuvakiSendoruが一時停止しています。";
      alert.Explanation = "起動中のRuvakiSendoru（プロセス番号 " + std::to_string(refusal.copy) +
                          "）は停止されているため、前面に出せません。\n\n" +
                          "そのプロセスを再開するか終了してから、もう一度起動してください。";
      break;
    case InstanceLock::Refusal::Unreachable:
      alert.Message =
          "設定フォルダはすでに使われていますが、使っているRuvakiSendoruを呼び出せません。";
      alert.Explanation = refusal.path + "\n\n" +
                          "起動中のRuvakiSendoru（ほかのユーザーのものかもしれません）か、"
                          "ほかのプロセスがこのフォルダを使っています。\n"
                          "それを終了してから、もう一度起動してください。";
      break;
    default:
      alert.Message = "RuvakiSendoruはすでに起動していますが、応答がありません。";
      alert.Explanation = "起動中のRuvakiSendoruを終了してから、もう一度起動してください。";
      break;
  }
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
      TellRefusal(refusal);
      return 1;
    }
    instance->ShowRequested = ShowRunningCopy;
  }
  _InitFileTypes();
  std::unique_ptr<Appl> app = _NewAppInstance();
  _ApplicationAddMenuHandlers();
  // The application's Open comes first: the main window's Open handlers read the settings.
  return app->Run(_MakeDefaultView);
}
