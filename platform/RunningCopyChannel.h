#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Descriptor.h"

class FolderItem;
class QSocketNotifier;

// How a later start reaches the copy running on the same preferences folder and asks it to show
// itself. The running copy listens on a Unix socket in a folder `.RuvakiSendoru-run` (the user's
// alone) in every place of a fixed list it can use: the preferences folder, $XDG_RUNTIME_DIR and
// /run/user/<uid>. A start tries the same list in the same order, so a start with another runtime
// folder or none finds the copy through the preferences folder, and a read-only preferences folder
// is covered by the runtime folders. The socket's name comes from the preferences folder's
// identity, so each folder has its own copy.
//
// Both sides check who is at the other end: the copy answers only its own user's processes, and
// shows itself once for each start and once a second at most, never for a start that has gone.
class RunningCopyChannel {
 public:
  static constexpr char FolderName[] = ".RuvakiSendoru-run";

  enum class Answer {
    Shown,        // the running copy showed itself
    NotNow,       // it did not (it is quitting, or showed itself a moment ago)
    Busy,         // it took no request in time
    Stopped,      // it is stopped (a job-control stop, a debugger) and cannot answer
    Unreachable,  // no copy listens in any place
  };

  // Listens for later starts in every usable place; what cannot be used is said on stderr. Needs
  // the toolkit's application object.
  static std::unique_ptr<RunningCopyChannel> Listen(const FolderItem& preferences);
  // Asks the copy running on preferences to show itself; its process in *copy when one answers.
  // Waits at most about a second, for a copy that is busy.
  static Answer Ask(const FolderItem& preferences, pid_t* copy = nullptr);

  ~RunningCopyChannel();
  RunningCopyChannel(const RunningCopyChannel&) = delete;
  RunningCopyChannel& operator=(const RunningCopyChannel&) = delete;

  // Asked on the main thread when a later start wants this copy shown; true when it was shown.
  // Unset or false (while quitting, say), the later start waits for this copy to go.
  std::function<bool()> ShowRequested;

 private:
  struct Place {
    Descriptor folder;  // the sockets' folder
    Descriptor server;
    std::unique_ptr<QSocketNotifier> notifier;
    // The preferences folder, whose sockets' folder serves only the copy holding its lock: taken
    // away at the end when empty, so that the folder is left as it was found.
    Descriptor parent;
  };

  RunningCopyChannel() = default;
  void Take(Place& place);
  bool ShowFor(pid_t start);

  std::string name_;
  std::vector<std::unique_ptr<Place>> places_;
  pid_t shownFor_ = 0;
  bool shown_ = false;
  double shownAtUs_ = 0;
};
