#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "foundation/ApplPreferences.h"
#include "platform/FolderItem.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The helper that saves the settings file in a loop, writing one byte before its first save and
// one after each save.
class Saver {
 public:
  Saver() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>(RS_SAVE_LOOP), nullptr};
    if (posix_spawn(&pid_, RS_SAVE_LOOP, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Saver() {
    Kill();
    if (out_ >= 0) ::close(out_);
  }

  bool Started() const { return pid_ > 0; }
  bool WaitMark() {
    char c = 0;
    return ::read(out_, &c, 1) == 1;
  }
  // Returns whether the helper died of the kill (and not of something of its own before it).
  bool Kill() {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(SaveKill, AKilledSaveLeavesTheOldOrTheNewFileNeverAPartialOne) {
  TempDir config(true);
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
    Saver saver;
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
  // About seven seconds of kills; on a busy machine, where starting the helper alone can take most
  // of a second, the run goes on until it has its ten kills.
  const auto start = Clock::now();
  const auto enough = start + std::chrono::seconds(7);
  const auto giveUp = start + std::chrono::seconds(90);
  int kills = 0, sawA = 0, sawB = 0;
  while (kills < 300 && (Clock::now() < enough || (kills < 10 && Clock::now() < giveUp))) {
    Saver saver;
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
  }
  EXPECT_GE(kills, 10);
  std::printf("%d kills (one save %.0f us): %d times the first content, %d times the second\n", kills,
              saveUs, sawA, sawB);
}

}  // namespace
