#pragma once
// What was heard of each sound the program asked for: the recording of the audio server's sink
// matched against the sound files, play by play.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One play as the program's play log has it: the steady clock's nanoseconds, the sound's name
// (its file name without ".wav") and its volume 0..100.
// What the program's mixer did with it, as the log goes on to tell: when it took it into the
// stream, or when it dropped it as too late to be wanted (-1 for neither), and how long it had
// waited for that by the mixer's own count.
struct Asked {
  std::int64_t ns = 0;
  std::string sound;
  int volume = 0;
  std::int64_t takenNs = -1, lateNs = -1, waitedNs = -1;
};
std::vector<Asked> ReadPlayLog(const std::filesystem::path& log);

enum class Heard { kInFull, kPartly, kNotAtAll };

struct Judged {
  Asked asked;
  Heard heard = Heard::kNotAtAll;
  double startS = -1;      // where it starts in the recording, -1 when it was not found
  double lateS = 0;        // how much later than the plays' common delay it starts
  double correlation = 0;  // of what was heard with the file over the time it sounded
  double levelDb = -999;   // heard level against the asked volume
  bool cut = false;        // the next play of the same sound started before it ended
};

// Each sound's file, 16-bit PCM, as samples at the recording's rate.
using Sounds = std::map<std::string, std::vector<float>>;
Sounds ReadSounds(const std::filesystem::path& resources);

// Judges the plays that were asked for while the recording ran (and long enough before its end
// to be heard whole); rate is the recording's, startNs the steady clock's time at its start.
std::vector<Judged> Judge(const std::vector<float>& recording, int rate, std::int64_t startNs,
                          const std::vector<Asked>& asked, const Sounds& sounds);

// sound × asked / heard in full / partly / not at all, as a Markdown table.
std::string Table(const std::vector<Judged>& judged);
