#include "platform/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include "platform/MenuBar.h"
#include "platform/Window.h"

struct WindowAccess {
  static void AttachMenuBar(Window& w) { w.AttachMenuBar(); }
};

namespace {
Application* g_app = nullptr;
int g_signalFds[2] = {-1, -1};
constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnTerminationSignal(int) {
  // The interrupted code may be between a failed call and its reading of errno.
  const int savedErrno = errno;
  char c = 1;
  if (g_signalFds[0] >= 0) (void)!write(g_signalFds[0], &c, 1);
  errno = savedErrno;
}
}  // namespace

Application* App() { return g_app; }

Application::Application() {
  g_app = this;
  // Quitting is the application's business (AutoQuit counts hidden windows too).
  QGuiApplication::setQuitOnLastWindowClosed(false);
}

Application::~Application() {
  context_.reset();
  if (g_app == this) g_app = nullptr;
}

const ::ResourceFork* Application::ResourceFork() {
  if (!resourceFork_) resourceFork_ = std::make_unique<::ResourceFork>();
  return resourceFork_.get();
}

void Application::RaiseOpen() {
  if (openRaised_) return;
  openRaised_ = true;
  Event_Open();
}

void Application::RaiseClose() {
  if (!openRaised_ || closeRaised_) return;
  closeRaised_ = true;
  Event_Close();
}

int Application::Run(const std::function<void()>& makeDefaultView) {
  QCoreApplication* qapp = QCoreApplication::instance();
  context_ = std::make_unique<QObject>();
  if (qapp) {
    // However the loop ends, the windows close and Close is raised before Run returns.
    QObject::connect(qapp, &QCoreApplication::aboutToQuit, context_.get(),
                     [this] { QuitNow(true); });
#ifndef QT_NO_SESSIONMANAGER
    if (auto* gui = qobject_cast<QGuiApplication*>(qapp)) {
      QObject::connect(gui, &QGuiApplication::commitDataRequest, context_.get(),
                       [this](QSessionManager&) { QuitNow(true); });
    }
#endif
    // A termination signal (the session ending, a kill) quits like the quit item does.
    // Non-blocking, so that a flood of signals never stalls the handler on a full buffer, and
    // closed on exec, so that no program started later inherits it.
    if (g_signalFds[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalFds) == 0) {
      auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, context_.get());
      QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] {
        char c;
        (void)!read(g_signalFds[1], &c, 1);
        QuitNow(true);
      });
      for (int sig : kQuitSignals) std::signal(sig, OnTerminationSignal);
    }
  }
  RaiseOpen();
  if (makeDefaultView && quitState_ == 0) makeDefaultView();
  int rc = 0;
  if (qapp && quitState_ == 0) {
    inLoop_ = true;
    rc = QCoreApplication::exec();
    inLoop_ = false;
  }
  QuitNow(true);
  for (int sig : kQuitSignals) std::signal(sig, SIG_DFL);
  context_.reset();
  if (qapp) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return rc;
}

void Application::Quit() { QuitNow(false); }

void Application::QuitNow(bool force) {
  if (force) {
    forced_ = true;
    // A dialog that waits for the player while the windows close is ended; whoever asked sees
    // QuitForced and goes on without an answer.
    QWidget* modal = quitState_ == 1 && qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? QApplication::activeModalWidget()
                         : nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  }
  if (quitState_ != 0) return;
  quitState_ = 1;
  std::vector<::Window*> asked;
  for (;;) {
    ::Window* next = nullptr;
    for (int i = 0; i < WindowCount(); ++i) {
      ::Window* w = WindowAt(i);
      if (std::find(asked.begin(), asked.end(), w) == asked.end()) {
        next = w;
        break;
      }
    }
    if (!next) break;
    asked.push_back(next);
    std::shared_ptr<::Window> keep = next->weak_from_this().lock();
    if (!next->CloseWindow(true) && !force && !forced_) {
      quitState_ = 0;  // a window refused: the application goes on
      return;
    }
  }
  RaiseClose();
  quitState_ = 2;
  // Only the loop that Run started is ended: exit() outside it would stop the next loop at once.
  if (inLoop_) QCoreApplication::exit(0);
}

void Application::WindowClosed() {
  if (AutoQuit && quitState_ == 0 && WindowCount() == 0) QuitNow(false);
}

int Application::WindowCount() const { return ::WindowCount(); }
::Window* Application::Window(int i) const { return WindowAt(i); }

void Application::SetMenuBar(std::shared_ptr<::MenuBar> bar) {
  menuBar_ = std::move(bar);
  for (int i = 0; i < ::WindowCount(); ++i) WindowAccess::AttachMenuBar(*WindowAt(i));
}

void Application::AddMenuHandler(const std::string& name, std::function<bool()> handler) {
  menuHandlers_.Bind(name, std::move(handler));
}

void Application::AddMenuHandler(const std::string& name, std::function<bool(int)> handler) {
  menuHandlers_.Bind(name, std::move(handler));
}

bool Application::MenuHandler(const std::string& name, int index) {
  return menuHandlers_.Call(name, index);
}

namespace ApplicationForTesting {
int SignalSocket(int end) { return g_signalFds[end == 0 ? 0 : 1]; }
}  // namespace ApplicationForTesting
