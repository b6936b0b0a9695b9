#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FolderItem.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the real program offscreen with its preferences under configHome until it is up, then ends
// it as the session would end it; returns its exit code, or nullopt when it never came up or did
// not end. Its leaks are checked at its exit, so a leak fails the run.
std::optional<int> RunProgramOnce(const std::filesystem::path& configHome) {
  using std::chrono::milliseconds;
  TempDir work;
  ProgramStart start(configHome, work.Path());
  start.checkLeaks = true;
  Process program = StartProgram(start);
  std::optional<int> result;
  if (WaitFor([&] { return !program.Running() || Catches(program.Pid(), SIGTERM); },
              milliseconds(30000), milliseconds(10)) &&
      program.Running()) {
    program.Signal(SIGTERM);
    // A program that does not end on SIGTERM within the time is stuck: it is killed and fails.
    const int code = program.WaitExit(milliseconds(30000));
    if (code >= 0 && code < 128) result = code;
  }
  program.Kill();
  if (result != 0)
    std::fprintf(stderr, "program.log:\n%s\n", ReadFile(work / "program.log").c_str());
  return result;
}

std::optional<std::string> ReadSettings(const TempDir& dir) {
  return FolderItem(dir / kSettingsFileName).ReadAll();
}

TEST(ProgramTest, SettingsSurviveARestart) {
  ASSERT_TRUE(std::filesystem::exists(ProgramPath()));
  TempDir config;
  EXPECT_EQ(RunProgramOnce(config.Path()), 0);
  EXPECT_EQ(ReadSettings(config), "0003031050305030");

  // The program reads what is there and completes it.
  FolderItem file(config / kSettingsFileName);
  ASSERT_TRUE(
      file.WriteAll("00"
                    "1302B1"));
  EXPECT_EQ(RunProgramOnce(config.Path()), 0);
  EXPECT_EQ(ReadSettings(config),
            "00"
            "1302B150305030");
  EXPECT_EQ(file.MacType().value_or("PREF"), "PREF");
  EXPECT_EQ(file.MacCreator().value_or("RvSd"), "RvSd");
}

// The two files as a backup gives them back: copied with cp, or out of a tar made without
// --xattrs. Both come back without their codes; the program reads them whole and saves them under
// their own names.
TEST(ProgramTest, FilesBackWithoutTheirCodesAreReadAndSavedUnderTheirNames) {
  ASSERT_TRUE(std::filesystem::exists(ProgramPath()));
  const std::string roster =
      "0\t1\t2\n1\t0\t名人\t0\n1\t1\t花子\t1\n1\t2\t次郎\t3\n2\t1\t0\t0\t2\t1\t0\n";
  std::string savedRoster = roster;
  std::replace(savedRoster.begin(), savedRoster.end(), '\n', '\r');  // the program's own line ends
  struct Way {
    const char* name;
    std::string command;  // copies the folder $FROM into the folder $TO
  };
  const std::vector<Way> ways = {
      {"cp", "cp -- \"$FROM\"/* \"$TO\"/"},
      {"tar",
       "tar -C \"$FROM\" -cf \"$TO/../backup.tar\" . && tar -C \"$TO\" -xf \"$TO/../backup.tar\""},
  };
  for (const Way& way : ways) {
    TempDir work;
    const auto from = work / "from";
    const auto config = work / "config";
    std::filesystem::create_directory(from);
    std::filesystem::create_directory(config);
    ASSERT_TRUE(WritePreferencesFile(from / kSettingsFileName, "1302B1"));
    ASSERT_TRUE(WritePreferencesFile(from / kRosterFileName, roster));
    Env env = HelperEnv(work.Path());
    env["FROM"] = from.string();
    env["TO"] = config.string();
    Process copy(Launch{{"sh", "-c", way.command}, env, work / "copy.log"});
    ASSERT_EQ(copy.WaitExit(std::chrono::milliseconds(60000)), 0)
        << way.name << ": " << ReadFile(work / "copy.log");
    FolderItem settings(config / kSettingsFileName);
    FolderItem rosterFile(config / kRosterFileName);
    ASSERT_EQ(settings.MacCreator().value_or(""), "")
        << way.name << " kept the codes: nothing to test";

    EXPECT_EQ(RunProgramOnce(config), 0) << way.name;
    EXPECT_EQ(settings.ReadAll(),
              "00"
              "1302B150305030")
        << way.name;
    EXPECT_EQ(rosterFile.ReadAll(), "00" + savedRoster) << way.name;
    for (FolderItem* file : {&settings, &rosterFile}) {
      EXPECT_EQ(file->MacCreator().value_or("RvSd"), "RvSd") << way.name << " " << file->Name();
      EXPECT_EQ(file->MacType().value_or("PREF"), "PREF") << way.name << " " << file->Name();
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(config))
      if (entry.path().filename() != FolderLock::FolderName)
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kRosterFileName, kSettingsFileName})) << way.name;
  }
}

// What a player may put under either file's name besides a file: a FIFO (start-up waited for a
// writer for ever), a link to /dev/zero (read until memory ran out), a file linked to a null
// device (as root, replaced by a regular file) or a socket. The program starts, quits on SIGTERM
// and leaves each as it was.
TEST(ProgramTest, SpecialFilesUnderEitherNameAreNeitherReadNorReplaced) {
  ASSERT_TRUE(std::filesystem::exists(ProgramPath()));
  for (const SpecialFile kind :
       {SpecialFile::Fifo, SpecialFile::LinkToZero, SpecialFile::NullDevice, SpecialFile::Socket}) {
    TempDir config;
    TempDir elsewhere;
    const std::vector<std::string> names = {kSettingsFileName, kRosterFileName};
    bool made = true;
    for (const std::string& name : names) {
      // The device lives elsewhere and the name links to it, as a player would set it up.
      if (kind == SpecialFile::NullDevice) {
        made = made && MakeSpecialFile(elsewhere / name, kind);
        std::filesystem::create_symlink(elsewhere / name, config / name);
      } else {
        made = made && MakeSpecialFile(config / name, kind);
      }
    }
    if (!made) continue;  // a device node needs root
    std::vector<mode_t> types;
    for (const std::string& name : names) types.push_back(FileTypeOf(config / name));

    EXPECT_EQ(RunProgramOnce(config.Path()), 0) << NameOf(kind);
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(FileTypeOf(config / names[i]), types[i]) << NameOf(kind) << " " << names[i];
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(config.Path()))
      if (entry.path().filename() != FolderLock::FolderName)
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{names[1], names[0]})) << NameOf(kind);
  }
}

}  // namespace
