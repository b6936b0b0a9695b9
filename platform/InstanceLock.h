#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

class FolderItem;
class QSocketNotifier;

// One running copy of the program per preferences folder. The running copy holds a lock on a file
// in the folder for as long as it lives (the system lets go of it however the process ends) and
// listens for later starts; a later start asks it to show itself and goes, writing nothing.
//
// The lock is only ever taken on a regular file of the user's own, opened without following a
// link. Whatever else has its name (a FIFO, a link, a folder, another user's file, a file that
// cannot be opened) is taken away and a fresh file made in its place, so the lock holds whatever
// was there; copies that locked the file before this scheme still exclude and are excluded.
// The running copy listens on a Unix socket in a folder that only its user may enter, in the
// user's runtime folder ($XDG_RUNTIME_DIR) or else in the preferences folder; it answers only its
// own user's processes and shows itself once for each start, and once a second at most.
class InstanceLock {
 public:
  // The lock file, in the preferences folder.
  static constexpr char FileName[] = ".RuvakiSendoru.lock";
  // The folder of the running copies' sockets, in the runtime or the preferences folder.
  static constexpr char SocketFolderName[] = ".RuvakiSendoru-run";

  // Why a start does not run.
  struct Refusal {
    enum Kind {
      Shown,     // another copy runs and showed itself
      NoAnswer,  // another copy holds the lock but neither showed itself nor went in time
      Unusable,  // what has the lock file's name can be neither locked nor taken away
    };
    Kind kind = Shown;
    std::string path;  // Unusable: the lock file's path
    int error = 0;     // Unusable: why it could not be taken away (an errno value)
  };

  // Makes this process the folder's running copy and returns its lock; nullptr when it may not
  // run, with the reason in *refusal. A copy that is quitting does not show itself; once it has
  // gone this process runs, unless waitMs has passed first. A folder that takes no file at all
  // gives a lock that holds nothing and the program runs as before: nothing could be saved there.
  static std::unique_ptr<InstanceLock> Acquire(const FolderItem& folder, int waitMs,
                                               Refusal* refusal = nullptr);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Asked on the main thread when a later start wants this copy shown; true when it was shown.
  // Unset or false (while quitting, say), the later start waits for this copy to go.
  std::function<bool()> ShowRequested;

 private:
  InstanceLock() = default;
  void Listen(int preferencesFolder, std::string name);
  void Answer();
  bool ShowFor(pid_t start);

  int lockFd_ = -1;
  int socketFolderFd_ = -1;
  int serverFd_ = -1;
  std::string socketName_;
  std::unique_ptr<QSocketNotifier> notifier_;
  pid_t shownFor_ = 0;
  bool shown_ = false;
  double shownAtUs_ = 0;
};
