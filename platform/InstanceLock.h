#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

class FolderItem;
class FolderLock;
class RunningCopyChannel;

// One running copy of the program per preferences folder. The running copy holds the folder's own
// lock (FolderLock) for as long as it lives, and its saves share it; the system lets go of it
// however the process ends. A folder's lock needs no file to be made, holds on a read-only file
// system and is the same whoever made which file, so nothing at any name can defeat it and
// nothing is made, read or taken away for it.
//
// A later start asks the running copy through its channel to show itself and goes, writing
// nothing; one that cannot reach the copy says why at once.
class InstanceLock {
 public:
  // Why a start does not run.
  struct Refusal {
    enum Kind {
      Shown,        // another copy runs and showed itself
      NoAnswer,     // another copy holds the folder but neither showed itself nor went in time
      Stopped,      // the copy that holds the folder is stopped
      Unreachable,  // the folder is held, but no copy listens for starts anywhere
      Unusable,     // the folder cannot be opened to be locked
    };
    Kind kind = Shown;
    std::string path;  // Unusable, Unreachable: the folder's path
    int error = 0;     // Unusable: why (an errno value)
    pid_t copy = 0;    // Stopped: the running copy's process
  };

  // Makes this process the folder's running copy and returns its lock; nullptr when it may not
  // run, with the reason in *refusal. A copy that is quitting does not show itself; once it has
  // gone this process runs, unless waitMs has passed first. A folder that does not exist, or a
  // file system that cannot lock, gives a lock that holds nothing, and the program runs as before.
  static std::unique_ptr<InstanceLock> Acquire(const FolderItem& folder, int waitMs,
                                               Refusal* refusal = nullptr);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Asked on the main thread when a later start wants this copy shown; true when it was shown.
  // Unset or false (while quitting, say), the later start waits for this copy to go.
  std::function<bool()> ShowRequested;

 private:
  InstanceLock();
  // The lock outlives the channel: a start finding the folder held finds the copy listening.
  std::unique_ptr<FolderLock> lock_;
  std::unique_ptr<RunningCopyChannel> channel_;
};
