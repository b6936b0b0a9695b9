// A control stream beside the program: silence in the format and buffer the program's stream has
// (32-bit float stereo at 44100 Hz, about 46 ms ahead, written as the server asks), at a lower
// priority, played on the audio server in PULSE_SERVER until the process is ended. Whenever the
// server reports that it ran dry, a line "dry FROM TO" goes to the standard output: the steady
// clock's nanoseconds from the write before the pause that caused it (when the stretch began at
// the soonest) to when the server started it again (when it ended at the latest).
#include <pulse/pulseaudio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::size_t kPieceBytes = 2048 * kChannels * sizeof(float);

std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

struct State {
  std::vector<char> silence = std::vector<char>(kPieceBytes, 0);
  std::deque<std::int64_t> writes;  // the times of the last few writes
  std::int64_t dryFrom = -1;  // while a dry stretch waits for the server to start the stream again
};

// Unbuffered, so that a line is whole whenever the process is ended.
void Say(const std::string& line) {
  if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) return;
}

void Written(pa_stream* s, std::size_t, void* userdata) {
  auto& st = *static_cast<State*>(userdata);
  // All the server asks for, as the audio library does; the server sizes the buffer itself.
  for (std::size_t n; (n = std::min(pa_stream_writable_size(s), kPieceBytes)) > 0;) {
    if (n == static_cast<std::size_t>(-1) ||
        pa_stream_write(s, st.silence.data(), n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
      break;
    st.writes.push_back(Now());
    if (st.writes.size() > 16) st.writes.pop_front();
  }
}

void Underflow(pa_stream*, void* userdata) {
  auto& st = *static_cast<State*>(userdata);
  if (st.dryFrom >= 0 || st.writes.empty()) return;
  // The client learns of the underrun only when it runs again, and may have written first: the
  // stretch began after the longest pause in its recent writes (or since the last one), which is
  // when it, or the server asking for more, was kept from the processor.
  const std::int64_t now = Now();
  std::int64_t longest = -1;
  for (std::size_t i = 0; i < st.writes.size(); ++i) {
    const std::int64_t next = i + 1 < st.writes.size() ? st.writes[i + 1] : now;
    if (next - st.writes[i] > longest) {
      longest = next - st.writes[i];
      st.dryFrom = st.writes[i];
    }
  }
}

void Started(pa_stream*, void* userdata) {
  auto& st = *static_cast<State*>(userdata);
  // What came before the start (a sink waking from suspension) is no pause of this stream's.
  st.writes.clear();
  if (st.dryFrom < 0) return;
  Say("dry " + std::to_string(st.dryFrom) + " " + std::to_string(Now()) + "\n");
  st.dryFrom = -1;
}

}  // namespace

int main() {
  // Below the program's priority, so that whatever keeps the program's stream from the processor
  // keeps this one from it first: measured under twice as many busy loops as processors, the
  // program's stream ran dry alone several times a minute beside a control at its own priority.
  if (setpriority(PRIO_PROCESS, 0, 10) != 0) return 1;
  State st;
  pa_mainloop* loop = pa_mainloop_new();
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "control");
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return 1;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state) || pa_mainloop_iterate(loop, 1, nullptr) < 0) return 1;
  }
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
  pa_stream* stream = pa_stream_new(context, "control", &spec, nullptr);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = kPieceBytes;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  pa_stream_set_write_callback(stream, Written, &st);
  pa_stream_set_underflow_callback(stream, Underflow, &st);
  pa_stream_set_started_callback(stream, Started, &st);
  if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                 nullptr) < 0)
    return 1;
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state) || pa_mainloop_iterate(loop, 1, nullptr) < 0) return 1;
  }
  Say("playing\n");
  // Until the server goes or the process is ended.
  while (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)) &&
         PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
    if (pa_mainloop_iterate(loop, 1, nullptr) < 0) break;
  return 1;
}
