#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/OwnFolder.h"

class QSocketNotifier;

// How a later start reaches the copy running on the same preferences folder and asks it to show
// itself. The running copy listens on a Unix socket in each folder of the program's own where it
// holds a lock (InstanceLock's places: in the preferences folder, and in the user's state folder
// for the folder's path); a start asks in the same places, so whichever lock kept it out, it
// finds the copy that holds it.
//
// Both sides check who is at the other end: the copy answers only its own user's processes, and
// shows itself once for each start and once a second at most, never for a start that has gone.
class RunningCopyChannel {
 public:
  // The socket's name in each folder.
  static constexpr char SocketName[] = "copy";

  enum class Answer {
    Shown,        // the running copy showed itself
    NotNow,       // it did not (it is quitting, or showed itself a moment ago)
    Busy,         // it took no request in time
    Stopped,      // it is stopped (a job-control stop, a debugger) and cannot answer
    Unreachable,  // no copy listens in any place
  };

  // Listens for later starts in each of the folders, open and locked by this copy; what cannot
  // be used is said on stderr. Needs the toolkit's application object.
  static std::unique_ptr<RunningCopyChannel> Listen(const std::vector<int>& folders);
  // Asks the copy running in places to show itself; its process in *copy when one answers. Waits
  // at most about a second, for a copy that is busy.
  static Answer Ask(const std::vector<OwnPlace>& places, pid_t* copy = nullptr);

  ~RunningCopyChannel();
  RunningCopyChannel(const RunningCopyChannel&) = delete;
  RunningCopyChannel& operator=(const RunningCopyChannel&) = delete;

  // Asked on the main thread when a later start wants this copy shown; true when it was shown.
  // Unset or false (while quitting, say), the later start waits for this copy to go.
  std::function<bool()> ShowRequested;

 private:
  struct Place {
    int folder = -1;  // the lock's folder, which the lock keeps open
    Descriptor server;
    std::unique_ptr<QSocketNotifier> notifier;
  };

  RunningCopyChannel() = default;
  void Take(Place& place);
  bool ShowFor(pid_t start);

  std::vector<std::unique_ptr<Place>> places_;
  pid_t shownFor_ = 0;
  bool shown_ = false;
  double shownAtUs_ = 0;
};
