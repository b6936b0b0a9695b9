// The audio library's side of the sound output, built as a module of its own and loaded by the
// output's thread at the first sound: a run that plays nothing never loads the library, and the
// main thread never does. Each stream is a device of the library's audio subsystem, which starts
// and shuts down with it, so that a new stream looks for a server afresh.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

#define RS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Feed {
  void (*fill)(void*, float*, int);
  void* self;
  int channels;
};
Feed gFeed;
// The library's audio driver that gave the first stream; later streams use it alone.
std::string gDriver;

void Callback(void* feed, Uint8* stream, int bytes) {
  const Feed& f = *static_cast<const Feed*>(feed);
  f.fill(f.self, reinterpret_cast<float*>(stream), bytes / (f.channels * int{sizeof(float)}));
}

void Silent(void*, int, SDL_LogPriority, const char*) {}
void SilentAlsa(const char*, int, const char*, int, const char*, ...) {}

// A sound without a server is silent, not an error: nothing of the search for one is printed. The
// sound card library is the one the audio library uses, kept loaded for the rest of the run.
void Quieten() {
  SDL_LogSetOutputFunction(Silent, nullptr);
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(SilentAlsa);
  }
}

}  // namespace

// A playing stream of 32-bit float frames that fill feeds; 0 when none can be had.
RS_EXPORT int rs_sound_output_open(int rate, int channels, void (*fill)(void*, float*, int),
                                   void* self) {
  static const bool quiet = (Quieten(), true);
  (void)quiet;
  // The program handles its own signals; the library would take SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "RuvakiSendoru");
  // Once a stream has played through a sound server, a new one waits for that server: the sound
  // card stays the server's while it is away, and the library's card driver, started and shut
  // down at each try meanwhile, loses the devices that its scanning thread finds while it shuts
  // down (the card's "default" device comes and goes with the server).
  if (!gDriver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, gDriver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  gFeed = {fill, self, channels};
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels);
  // About 46 ms at 44100 Hz: late enough for no effect to be felt late, and slack enough that a
  // busy machine does not leave the server without samples.
  want.samples = 2048;
  want.callback = Callback;
  want.userdata = &gFeed;
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  if (const char* driver = SDL_GetCurrentAudioDriver()) gDriver = driver;
  SDL_PauseAudioDevice(device, 0);
  return static_cast<int>(device);
}

RS_EXPORT int rs_sound_output_failed(int device) {
  return SDL_GetAudioDeviceStatus(static_cast<SDL_AudioDeviceID>(device)) != SDL_AUDIO_PLAYING;
}

RS_EXPORT void rs_sound_output_close(int device) {
  SDL_CloseAudioDevice(static_cast<SDL_AudioDeviceID>(device));
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
