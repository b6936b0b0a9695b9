/*
 * Builds what starting the real program needs: its paths beside the test binary, a copy of its
 * bundle, its environment and the process itself. StartProgram prepares the work folder, takes the
 * environment from ProgramEnv and starts the program through Process, wrapped in setpriv when
 * another user is asked for.
 */
#include "tests/support/Program.h"

#include <unistd.h>

#include <cstring>
#include <fstream>

extern char** environ;

namespace fs = std::filesystem;

fs::path ProgramPath() {
  // The test binary's own path, read through /proc/self/exe, so the program is found however the
  // test was started.
  return fs::read_symlink("/proc/self/exe").parent_path() / "RuvakiSendoru";
}

fs::path ResourcesPath() { return ProgramPath().parent_path().parent_path() / "Resources"; }

fs::path SoundModuleFromBin() { return RS_SOUND_MODULE; }

std::string MakeBundle(const fs::path& bundle) {
  std::error_code ec;
  fs::create_directories(bundle / "bin", ec);
  for (const fs::path& name : {fs::path("RuvakiSendoru"), SoundModuleFromBin()}) {
    const fs::path from = ProgramPath().parent_path() / name;
    // lexically_normal folds any .. in the module's relative name, so the copy lands where the
    // program looks for it relative to bin.
    const fs::path to = (bundle / "bin" / name).lexically_normal();
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::create_hard_link(from, to, ec);
    // A failed hard link, across file systems for one, falls back to a copy.
    if (ec) fs::copy_file(from, to, ec);
    if (ec) return "cannot make the bundle: " + ec.message();
  }
  fs::copy(ResourcesPath(), bundle / "Resources", fs::copy_options::recursive, ec);
  if (ec) return "cannot make the bundle: " + ec.message();
  return "";
}

Env ProgramEnv(const ProgramStart& start) {
  Env env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
             {"HOME", (start.folder / "home").string()},
             {"XDG_RUNTIME_DIR", (start.folder / "run").string()},
             {"XDG_CONFIG_HOME", start.config.string()},
             {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"}};
  // Only the locale variables come from the test's own environment; everything else is fixed above
  // or set below.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_"))
      env[name] = entry.substr(name.size() + 1);
  }
  if (start.display.empty()) {
    env["QT_QPA_PLATFORM"] = "offscreen";
  } else {
    env["DISPLAY"] = start.display;
    env["QT_QPA_PLATFORM"] = "xcb";
  }
  if (start.pulseServer.empty())
    env["SDL_AUDIODRIVER"] = "dummy";
  else
    env["PULSE_SERVER"] = start.pulseServer;
  if (start.checkLeaks) {
    env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=1";
    env["LSAN_OPTIONS"] =
        "print_suppressions=0:suppressions=" + (start.folder / "lsan.supp").string();
  } else {
    env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1";
  }
  // extra is applied last, so it overrides any value set before it.
  for (const auto& [k, v] : start.extra) env[k] = v;
  return env;
}

Process StartProgram(const ProgramStart& start) {
  std::error_code ec;
  fs::create_directories(start.folder / "home", ec);
  fs::create_directories(start.folder / "run", ec);
  // The runtime folder is made private to its owner.
  fs::permissions(start.folder / "run", fs::perms::owner_all, fs::perm_options::replace, ec);
  if (start.checkLeaks) std::ofstream(start.folder / "lsan.supp") << kLeaksOfLibraries;
  std::vector<std::string> argv = {start.program.string()};
  if (start.user != 0) {
    for (const char* folder : {"home", "run"})
      (void)!::chown((start.folder / folder).c_str(), start.user, start.user);
    const std::string id = std::to_string(start.user);
    argv.insert(argv.begin(),
                {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
  }
  return Process(Launch{argv, ProgramEnv(start), start.folder / start.log});
}
