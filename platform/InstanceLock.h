#pragma once
#include <functional>
#include <memory>

class FolderItem;
class QSocketNotifier;

// One running copy of the program per preferences folder. The running copy holds a lock on a file
// in the folder for as long as it lives (the system lets go of it however the process ends) and
// listens for later starts; a later start asks it to show itself and goes, writing nothing.
class InstanceLock {
 public:
  // The lock file, in the preferences folder.
  static constexpr char FileName[] = ".RuvakiSendoru.lock";

  // Makes this process the folder's running copy and returns its lock; nullptr when another copy
  // runs: it was asked to show itself and did, or it neither did nor went within waitMs. A copy
  // that is quitting does not show itself; once it has gone this process runs. A folder that takes
  // no lock file gives a lock that holds nothing, and the program runs as before.
  static std::unique_ptr<InstanceLock> Acquire(const FolderItem& folder, int waitMs);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Asked on the main thread when a later start wants this copy shown; true when it was shown.
  // Unset or false (while quitting, say), the later start waits for this copy to go.
  std::function<bool()> ShowRequested;

 private:
  InstanceLock() = default;
  void Listen(const char* name);
  void Answer();
  int lockFd_ = -1;
  int serverFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};
