#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ApplPreferences.h"
#include "platform/FolderItem.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/Process.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// The helper that saves the settings file in folder in a loop, writing one byte before its first
// save and one after each save.
class Saver {
 public:
  explicit Saver(const std::filesystem::path& folder, const std::string& mode = "") {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    Env env = HelperEnv(folder);
    env["XDG_CONFIG_HOME"] = folder.string();
    std::vector<std::string> argv = {RS_SAVE_LOOP};
    if (!mode.empty()) argv.push_back(mode);
    process_ = Process(Launch{argv, env, {}, fds[1]});
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Saver() {
    process_.Kill();
    if (out_ >= 0) ::close(out_);
  }

  bool Started() { return process_.Running(); }
  bool WaitMark() {
    char c = 0;
    return ::read(out_, &c, 1) == 1;
  }
  // Returns whether the helper died of the kill (and not of something of its own before it).
  bool Kill() { return process_.Kill() == 128 + SIGKILL; }

 private:
  Process process_;
  int out_ = -1;
};

// Every regular file under folder, hidden ones and those in subfolders included, by path.
std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->symlink_status().type() == std::filesystem::file_type::regular)
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A way a save writes: the folder as the player's system leaves it, and how the saver commits.
struct SavePath {
  const char* name;
  std::string saverMode;
  std::function<void(const TempDir& config, const TempDir& elsewhere)> prepare;
  // The files that belong there besides the shadows: the settings file itself and what prepare
  // made.
  std::function<std::vector<std::filesystem::path>(const TempDir& config, const TempDir& elsewhere)>
      expected;
};

// Names the path in test names and failures instead of dumping the struct's bytes.
void PrintTo(const SavePath& path, std::ostream* os) { *os << path.name; }

class SaveKill : public ::testing::TestWithParam<SavePath> {};

TEST_P(SaveKill, AKilledSaveLeavesTheOldOrTheNewFileNeverAPartialOne) {
  const SavePath& path = GetParam();
  TempDir config(true);
  TempDir elsewhere;
  path.prepare(config, elsewhere);
  const std::vector<std::filesystem::path> expected = path.expected(config, elsewhere);
  const auto strays = [&] {
    std::vector<std::filesystem::path> files = FilesUnder(config.Path());
    const std::vector<std::filesystem::path> more = FilesUnder(elsewhere.Path());
    files.insert(files.end(), more.begin(), more.end());
    std::erase_if(files, [&](const auto& f) {
      return std::find(expected.begin(), expected.end(), f) != expected.end();
    });
    return files;
  };
  const std::string a(20000, 'a'), b(30001, 'b');
  const auto file = config / "RuvakiSendoruの設定";
  {
    ApplPreferences prefs("RuvakiSendoruの設定", "RvSd");
    prefs.SetData(a);
    prefs.Save();
  }
  ASSERT_EQ(FolderItem(file).ReadAll(), "00" + a);

  // How long one save takes here, so that the kills fall anywhere within a save.
  double saveUs = 0;
  {
    Saver saver(config.Path(), path.saverMode);
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(saver.WaitMark());
    const auto start = Clock::now();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(saver.WaitMark());
    saveUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 10;
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> savesFirst(0, 2);
  std::uniform_real_distribution<double> within(0, 1.2 * saveUs);
  // A few seconds of kills; on a busy machine, where starting the helper alone can take most of a
  // second, the run goes on until it has its ten kills.
  const auto start = Clock::now();
  const auto enough = start + std::chrono::seconds(4);
  const auto giveUp = start + std::chrono::seconds(90);
  int kills = 0, sawA = 0, sawB = 0;
  std::size_t mostStrays = 0;
  while (kills < 300 && (Clock::now() < enough || (kills < 10 && Clock::now() < giveUp))) {
    Saver saver(config.Path(), path.saverMode);
    ASSERT_TRUE(saver.Started());
    ASSERT_TRUE(saver.WaitMark()) << "the saver did not start";
    for (int n = savesFirst(random); n > 0; --n) ASSERT_TRUE(saver.WaitMark());
    std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(within(random)));
    ASSERT_TRUE(saver.Kill());
    ++kills;

    const auto content = FolderItem(file).ReadAll();
    ASSERT_TRUE(content) << "the settings file is gone after kill " << kills;
    ASSERT_TRUE(*content == "00" + a || *content == "00" + b)
        << "partial file after kill " << kills << ": " << content->size() << " bytes";
    (*content == "00" + a ? sawA : sawB) += 1;

    ApplPreferences check("RuvakiSendoruの設定", "RvSd");
    check.Restore();
    ASSERT_TRUE(check.GetData() == a || check.GetData() == b);
    // A killed save leaves at most its shadow, and the next save's kill one more before it has
    // removed the first.
    const std::size_t left = strays().size();
    mostStrays = std::max(mostStrays, left);
    ASSERT_LE(left, 2u) << "shadows pile up after kill " << kills;
  }
  EXPECT_GE(kills, 10);
  EXPECT_TRUE(std::filesystem::is_symlink(file) == (path.name == std::string("link")));

  // One whole save clears what the killed ones left.
  ApplPreferences last("RuvakiSendoruの設定", "RvSd");
  last.Restore();
  last.SetData("last");
  last.Save();
  EXPECT_EQ(FolderItem(file).ReadAll(), "00last");
  EXPECT_EQ(strays(), std::vector<std::filesystem::path>{});
  EXPECT_FALSE(std::filesystem::exists(config / ".RuvakiSendoru-temp") &&
               std::filesystem::is_directory(config / ".RuvakiSendoru-temp"));
  std::printf(
      "%s: %d kills (one save %.0f us): %d times the first content, %d times the second, "
      "at most %zu shadows left\n",
      path.name, kills, saveUs, sawA, sawB, mostStrays);
}

const auto kNothing = [](const TempDir&, const TempDir&) {};
const auto kJustTheFile = [](const TempDir& config, const TempDir&) {
  return std::vector<std::filesystem::path>{config / "RuvakiSendoruの設定"};
};

INSTANTIATE_TEST_SUITE_P(
    EveryPathThatWrites, SaveKill,
    ::testing::Values(SavePath{"exchange", "", kNothing, kJustTheFile},
                      SavePath{"rename", "exchange-fails", kNothing, kJustTheFile},
                      SavePath{"beside", "",
                               [](const TempDir& config, const TempDir&) {
                                 config.Write(".RuvakiSendoru-temp", "stray");
                               },
                               [](const TempDir& config, const TempDir&) {
                                 return std::vector<std::filesystem::path>{
                                     config / ".RuvakiSendoru-temp",
                                     config / "RuvakiSendoruの設定"};
                               }},
                      SavePath{"link", "",
                               [](const TempDir& config, const TempDir& elsewhere) {
                                 std::filesystem::create_symlink(elsewhere / "settings",
                                                                 config / "RuvakiSendoruの設定");
                               },
                               [](const TempDir&, const TempDir& elsewhere) {
                                 return std::vector<std::filesystem::path>{elsewhere / "settings"};
                               }}),
    [](const ::testing::TestParamInfo<SavePath>& param) { return std::string(param.param.name); });

// Two processes saving the same file at the same time (the program runs one copy per folder, so
// only other programs could): one whole file, no "_1", and the next save clears every shadow.
TEST(SaveTogether, TwoProgramsSavingAtOnceKeepOneWholeFile) {
  TempDir config(true);
  const auto file = config / "RuvakiSendoruの設定";
  const std::string a(20000, 'a'), b(30001, 'b');
  for (int round = 0; round < 5; ++round) {
    Saver first(config.Path()), second(config.Path());
    ASSERT_TRUE(first.Started() && second.Started());
    for (int n = 0; n < 20; ++n) ASSERT_TRUE(first.WaitMark() && second.WaitMark());
    ASSERT_TRUE(first.Kill());
    ASSERT_TRUE(second.Kill());
    const auto content = FolderItem(file).ReadAll();
    ASSERT_TRUE(content && (*content == "00" + a || *content == "00" + b)) << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(config / "RuvakiSendoruの設定_1")) << "round " << round;
  }
  ApplPreferences last("RuvakiSendoruの設定", "RvSd");
  last.Restore();
  last.SetData("last");
  last.Save();
  EXPECT_EQ(FilesUnder(config.Path()), std::vector<std::filesystem::path>{file});
  for (const auto& entry : std::filesystem::directory_iterator(config.Path()))
    EXPECT_TRUE(entry.path() == file || entry.path().filename() == FolderLock::FolderName)
        << entry.path();
}

// Another process holding the folder's lock (flock(1) on the folder, say) once held each save up
// for seconds at quit; a save now goes on at once and still writes the file whole.
TEST(SaveTogether, ALockAnotherProcessHoldsDoesNotHoldASaveUp) {
  TempDir config(true);
  Process holder = LockHeldElsewhere(config.Path());
  ASSERT_TRUE(holder.Running()) << "the other process did not get the lock";

  ApplPreferences prefs("RuvakiSendoruの設定", "RvSd");
  prefs.Restore();
  prefs.SetData("held");
  const auto start = Clock::now();
  prefs.Save();
  prefs.SetData("held again");
  prefs.Save();
  const auto took = Clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  EXPECT_EQ(FolderItem(config / "RuvakiSendoruの設定").ReadAll(), "00held again");
}

}  // namespace
