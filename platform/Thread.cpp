#include "platform/Thread.h"

#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

struct Thread::Impl {
  Thread* owner = nullptr;  // cleared when the thread object goes
};

namespace {
std::function<void()>& YieldHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

struct ThreadStarter {
  // Threads scheduled by Run and not yet begun, in the order they were scheduled.
  static std::vector<std::weak_ptr<Thread::Impl>>& Scheduled() {
    static std::vector<std::weak_ptr<Thread::Impl>> scheduled;
    return scheduled;
  }

  static bool StillScheduled(const std::weak_ptr<Thread::Impl>& weak) {
    auto impl = weak.lock();
    return impl && impl->owner && impl->owner->state_ == 1;
  }

  // Begins a scheduled thread; the event loop and RunPending both come here, and whichever comes
  // second finds the thread no longer scheduled.
  static void Start(const std::shared_ptr<Thread::Impl>& impl) {
    Thread* t = impl->owner;
    if (!t || t->state_ != 1) return;
    t->state_ = 2;
    t->Event_Run();
    if (impl->owner) impl->owner->state_ = 0;  // the handler may have deleted the thread
  }
};

Thread::Thread() : impl_(std::make_shared<Impl>()) { impl_->owner = this; }

Thread::~Thread() { impl_->owner = nullptr; }

void Thread::Run() {
  if (state_ != 0) return;
  state_ = 1;
  auto& scheduled = ThreadStarter::Scheduled();
  std::erase_if(scheduled,
                [](const std::weak_ptr<Impl>& w) { return !ThreadStarter::StillScheduled(w); });
  scheduled.push_back(impl_);
  if (QCoreApplication* app = QCoreApplication::instance()) {
    std::weak_ptr<Impl> weak = impl_;
    QMetaObject::invokeMethod(
        app,
        [weak] {
          if (auto impl = weak.lock()) ThreadStarter::Start(impl);
        },
        Qt::QueuedConnection);
  }
}

void Thread::Yield() {
  if (YieldHook()) {
    YieldHook()();
    return;
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Thread::SetYieldHook(std::function<void()> hook) { YieldHook() = std::move(hook); }

void Thread::RunPending() {
  // Threads that their own handlers schedule again wait for the next call.
  std::vector<std::weak_ptr<Impl>> batch;
  batch.swap(ThreadStarter::Scheduled());
  for (auto& weak : batch)
    if (auto impl = weak.lock()) ThreadStarter::Start(impl);
}
