#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/OwnFolder.h"

class FolderItem;
class FolderLock;
class RunningCopyChannel;

// One running copy of the program per preferences folder, among the user's own copies only. The
// running copy holds two locks for as long as it lives, both on folders of the program's own that
// only the user can open (FolderLock), and its saves share them:
// - the folder's own lock, in the preferences folder: one copy whatever path leads to the folder;
// - the lock of the folder's path, in the user's state folder: one copy for the path however the
//   folder at it changes while the copy runs (deleted, renamed and restored, a link re-pointed)
//   and whether or not it exists or can be written at start.
// Another user, or another program that locks the preferences folder (which every program
// shares), can hold neither. The system lets go of both however the process ends; nothing is
// taken away for them.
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
      Unusable,     // the folder or a folder of the lock cannot be opened or made
      Foreign,      // another user's item stands where a folder of the lock must be
    };
    // Unreachable: which lock was found held.
    enum Held {
      TheFolder,  // the preferences folder's own (or the folder itself)
      ThePath,    // the lock of the folder's path, in the state folder
    };
    Kind kind = Shown;
    std::string path;  // Unusable, Foreign: the item concerned; Unreachable: the lock's folder
    int error = 0;     // Unusable: why (an errno value)
    pid_t copy = 0;    // Stopped: the running copy's process
    Held held = TheFolder;
  };

  // Makes this process the folder's running copy and returns its lock; nullptr when it may not
  // run, with the reason in *refusal. A copy that is quitting does not show itself; once it has
  // gone this process runs, unless waitMs has passed first. A folder that does not exist and
  // cannot be made still gets the lock of its path (FolderError tells why it cannot be had); a
  // file system that cannot lock, or a folder of the lock that cannot be made, leaves that lock
  // out, and says so on stderr. Where no folder of the program's own can be had in the folder
  // (read-only or immutable at start), the folder itself is locked instead, or where it is missing
  // and cannot be made, the nearest folder of the user's own above it.
  static std::unique_ptr<InstanceLock> Acquire(const FolderItem& folder, int waitMs,
                                               Refusal* refusal = nullptr);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Why the preferences folder could not be made at start (an errno value): nothing can be
  // saved until it can. 0 when it was there.
  int FolderError() const { return folderError_; }

  // The folders of the program's own where the copy running on folder is locked and listens, the
  // folder's own first. The user's state folder unless another is given.
  static std::vector<OwnPlace> PlacesFor(const FolderItem& folder);
  static std::vector<OwnPlace> PlacesFor(const FolderItem& folder, const FolderItem* state);

  // Asked on the main thread when a later start wants this copy shown; true when it was shown.
  // Unset or false (while quitting, say), the later start waits for this copy to go.
  std::function<bool()> ShowRequested;

 private:
  InstanceLock();
  // One try at every lock: the copy's locks, or nullptr with the refusal, Unreachable where
  // another process holds one (naming it) and the copy that holds it is to be asked.
  static std::unique_ptr<InstanceLock> TakeLocks(const FolderItem& folder,
                                                 const std::vector<OwnPlace>& places,
                                                 int folderError, Refusal* refusal);
  // The locks outlive the channel: a start finding the folder held finds the copy listening.
  std::vector<std::unique_ptr<FolderLock>> locks_;
  Descriptor folderItself_;  // the folder (or the one above it) locked where its own could not be
  std::unique_ptr<RunningCopyChannel> channel_;
  int folderError_ = 0;
};
