#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Descriptor.h"

// A folder of the program's own: reached from a base folder through names, each a real folder of
// the user's own that only the user may enter, never a link. The one-copy locks and the channel to
// the running copy live in such folders, so only the user's processes can take part in them;
// nothing found at a name is ever taken away.
struct OwnPlace {
  std::filesystem::path base;
  std::vector<std::string> names;

  std::filesystem::path Path() const;
};

// Why a folder of the program's own, or its lock, was not had.
struct OwnFailure {
  enum Kind {
    None,
    Missing,     // the base is not there (or is a link to nothing)
    NoFolder,    // the base is there but is no folder that can be reached
    Foreign,     // another user's item has a name on the way, decided by its owner alone
    CannotLock,  // a folder on the way cannot be made or used (a link or file of the user's own
                 // at its name; a read-only, immutable or full file system), or its file system
                 // cannot lock
    Held,        // another process holds its lock
  };
  Kind kind = None;
  int error = 0;               // the system's reason (an errno value)
  std::filesystem::path path;  // the item concerned
};

// The folder at place, open for reading; none with the reason in *failure. With make, each folder
// below the base that is missing is made 0700, and one of the user's that others may enter is
// closed to them; without, it is only opened, as a start that only asks does. The base is reached
// by its path, the folders below it by descriptor: what was checked is what is used. The base
// needs no right to read (a folder of mode 0300 is usable).
Descriptor OpenOwnFolder(const OwnPlace& place, bool make, OwnFailure* failure = nullptr);
