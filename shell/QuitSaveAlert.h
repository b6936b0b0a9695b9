#pragma once
#include <functional>
#include <string>
#include <vector>

// The files saved on the way out (the settings, the roster) and the one alert that tells which of
// them could not be saved and why, in the interface's words, with the choice between another try
// and quitting without them.
namespace QuitSaveAlert {

// A file that could not be saved.
struct Unsaved {
  std::string what;  // what it holds, as "設定"
  std::string file;
  int error = 0;
};

// A file saved on the way out.
struct QuitFile {
  std::string what;
  std::function<void()> save;
  // What stopped the last save, 0 when it reached the disk; file is where it was to go.
  std::function<int(std::string& file)> lastError;
};

// Tells the player at once, while the program runs, that a file could not be saved and why; the
// next save (after the next game, or at quit) tries again.
void TellNotSaved(const Unsaved& unsaved);

// Asks the player about every file of unsaved at once; true for another try.
bool AskRetry(const std::vector<Unsaved>& unsaved);

// Asks as long as any of files stays unsaved after its last save and the player asks for another
// try, which saves each unsaved file again. A quit that may not wait for the player asks nothing:
// each unsaved file is tried once more.
void SaveOrAsk(const std::vector<QuitFile>& files);

}  // namespace QuitSaveAlert
