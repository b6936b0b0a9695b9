#include "tests/sound/Heard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/Process.h"

namespace fs = std::filesystem;

std::vector<Asked> ReadPlayLog(const fs::path& log) {
  std::vector<Asked> plays;
  struct Outcome {
    std::int64_t ns;
    bool taken;
    std::string sound;
    std::int64_t askedNs;
  };
  std::vector<Outcome> outcomes;
  std::istringstream lines(ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::int64_t ns = 0;
    std::string word;
    if (!(in >> ns >> word)) continue;
    Outcome o{ns, word == "taken", "", 0};
    if (word == "taken" || word == "late") {
      if (in >> o.sound >> o.askedNs) outcomes.push_back(o);
    } else if (Asked a{ns, word}; in >> a.volume) {
      plays.push_back(a);
    }
  }
  // An outcome answers the last play of its sound asked no later than the mixer was told of it.
  for (const Outcome& o : outcomes) {
    const auto it = std::find_if(plays.rbegin(), plays.rend(), [&](const Asked& a) {
      return a.sound == o.sound && a.ns <= o.askedNs;
    });
    if (it == plays.rend()) continue;
    (o.taken ? it->takenNs : it->lateNs) = o.ns;
    it->waitedNs = o.ns - o.askedNs;
  }
  return plays;
}

namespace {

constexpr double kBlockS = 0.010;  // the pieces in which a play is checked
constexpr double kEarlyS = 0.100;  // how much sooner than expected a play may be found
constexpr double kLateS = 0.150;   // and how much later
// The program's first sound, and one after it has been quiet a while, waits for its stream to
// open: on a busy machine a few hundred milliseconds, in which the audio library connects to the
// server.
constexpr double kFirstLateS = 1.0;
// The program lets its stream go once its last sound has been over this long, no sooner.
constexpr double kQuietS = 5.0;
constexpr double kMarginS = 0.2;   // that a judged play keeps from the recording's ends
constexpr double kOpeningS = 0.2;  // of a sound, by which it is found
constexpr long kMaxRecorderStartMs = 4000;
constexpr long kMaxLatencyMs = 1000;
constexpr int kDecimation = 4;  // of the coarse search

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
std::uint16_t Le16(const std::string& s, std::size_t at) {
  std::uint16_t v = 0;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

// The first channel of a 16-bit PCM file, by linear interpolation at rate.
std::vector<float> ReadWave(const fs::path& file, int rate) {
  const std::string b = ReadFile(file);
  int channels = 0, fileRate = 0;
  std::string_view data;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t length = Le32(b, at + 4);
    if (id == "fmt " && Le16(b, at + 8 + 14) == 16) {
      channels = Le16(b, at + 8 + 2);
      fileRate = static_cast<int>(Le32(b, at + 8 + 4));
    }
    if (id == "data") data = std::string_view(b).substr(at + 8, length);
    at += 8 + length + (length & 1);
  }
  std::vector<float> own;
  for (std::size_t at = 0; channels > 0 && at + 2 * channels <= data.size(); at += 2 * channels) {
    std::int16_t v;
    std::memcpy(&v, data.data() + at, 2);
    own.push_back(v / 32768.0f);
  }
  if (own.empty() || fileRate <= 0) return {};
  std::vector<float> out(static_cast<std::size_t>(double(own.size()) * rate / fileRate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double x = double(i) * fileRate / rate;
    const auto k = static_cast<std::size_t>(x);
    const float a = own[k], b2 = own[std::min(k + 1, own.size() - 1)];
    out[i] = a + (b2 - a) * static_cast<float>(x - double(k));
  }
  return out;
}

std::vector<float> Decimate(const std::vector<float>& s) {
  std::vector<float> d(s.size() / kDecimation);
  for (std::size_t i = 0; i < d.size(); ++i) {
    float sum = 0;
    for (int k = 0; k < kDecimation; ++k) sum += s[i * kDecimation + k];
    d[i] = sum;
  }
  return d;
}

// Normalised correlation of t with r from at; 0 where r is silent or out of range.
double Correlation(const std::vector<float>& r, long at, const float* t, std::size_t n) {
  if (at < 0 || static_cast<std::size_t>(at) + n > r.size()) return 0;
  double rt = 0, rr = 0, tt = 0;
  for (std::size_t i = 0; i < n; ++i) {
    rt += double(r[at + i]) * t[i];
    rr += double(r[at + i]) * r[at + i];
    tt += double(t[i]) * t[i];
  }
  return rr > 0 && tt > 0 ? rt / std::sqrt(rr * tt) : 0;
}

// Where in [from, to] the opening of t matches r best, coarse then fine; -1 when nowhere. The
// opening is long enough that a steady tone does not match itself a few periods on.
long Locate(const std::vector<float>& r, const std::vector<float>& t, long from, long to,
            int rate) {
  const long opening =
      static_cast<long>(std::min(t.size(), static_cast<std::size_t>(kOpeningS * rate)));
  from = std::max(0L, from);
  to = std::min(to, static_cast<long>(r.size()) - opening);
  if (to < from) return -1;
  const std::vector<float> window(r.begin() + from, r.begin() + to + opening);
  const std::vector<float> coarse = Decimate(window);
  const std::vector<float> tCoarse = Decimate(std::vector<float>(t.begin(), t.begin() + opening));
  long best = -1;
  double bestC = 0.5;
  for (long c = 0; c * kDecimation <= to - from; ++c) {
    const double v = Correlation(coarse, c, tCoarse.data(), tCoarse.size());
    if (v > bestC) {
      bestC = v;
      best = c * kDecimation;
    }
  }
  if (best < 0) return -1;
  long fine = best;
  double fineC = -1;
  for (long at = std::max(0L, best - 2 * kDecimation);
       at <= std::min(to - from, best + 2 * kDecimation); ++at) {
    const double v = Correlation(window, at, t.data(), static_cast<std::size_t>(opening));
    if (v > fineC) {
      fineC = v;
      fine = at;
    }
  }
  return from + fine;
}

}  // namespace

Sounds ReadSounds(const fs::path& resources) {
  Sounds sounds;
  for (const auto& entry : fs::directory_iterator(resources))
    if (entry.path().extension() == ".wav")
      sounds[entry.path().stem().string()] = ReadWave(entry.path(), 48000);
  return sounds;
}

std::vector<Judged> Judge(const std::vector<float>& rec, int rate, std::int64_t startNs,
                          const std::vector<Asked>& asked, const Sounds& sounds) {
  // The plays that the recording holds whole, at their times in it.
  struct Play {
    Judged j;
    const std::vector<float>* t;
    double nominal;  // in samples
    long at = -1;
    std::size_t length = 0;  // samples that sound, up to the next play of the same sound
    float gain;
  };
  std::vector<Play> plays;
  for (const Asked& a : asked) {
    const auto s = sounds.find(a.sound);
    if (s == sounds.end() || s->second.empty()) continue;
    const double nominal = double(a.ns - startNs) * 1e-9 * rate;
    plays.push_back({{a}, &s->second, nominal, -1, 0, a.volume / 100.0f});
  }

  // The delay from the play log to the recording, which starts a while after the recorder: the
  // one at which the plays' envelopes, in milliseconds, fit the recording's best.
  const int ms = rate / 1000;
  auto envelope = [ms](const std::vector<float>& s) {
    std::vector<float> e(s.size() / ms);
    for (std::size_t k = 0; k < e.size(); ++k)
      for (int i = 0; i < ms; ++i) e[k] += std::fabs(s[k * ms + i]);
    return e;
  };
  const std::vector<float> recEnv = envelope(rec);
  std::map<const std::vector<float>*, std::vector<float>> soundEnv;
  for (const Play& p : plays)
    if (!soundEnv.count(p.t)) soundEnv[p.t] = envelope(*p.t);
  long delayMs = 0;
  double bestScore = 0;
  for (long d = -kMaxRecorderStartMs; d <= kMaxLatencyMs; ++d) {
    double dot = 0, rr = 0;
    for (const Play& p : plays) {
      const std::vector<float>& e = soundEnv[p.t];
      const long at = static_cast<long>(p.nominal) / ms + d;
      for (std::size_t k = 0; k < e.size(); ++k) {
        const long i = at + static_cast<long>(k);
        if (i < 0 || i >= static_cast<long>(recEnv.size())) continue;
        dot += p.gain * e[k] * recEnv[i];
        rr += double(recEnv[i]) * recEnv[i];
      }
    }
    const double score = rr > 0 ? dot / std::sqrt(rr) : 0;
    if (score > bestScore) {
      bestScore = score;
      delayMs = d;
    }
  }
  // Only the plays that the recording holds whole are judged.
  for (Play& p : plays) p.nominal += double(delayMs * ms);
  plays.erase(std::remove_if(plays.begin(), plays.end(),
                             [&](const Play& p) {
                               return p.nominal < kMarginS * rate ||
                                      p.nominal + double(p.t->size()) + kMarginS * rate >
                                          double(rec.size());
                             }),
              plays.end());
  if (plays.empty()) return {};

  // Each play is looked for in what the plays found before it leave of the recording; a play
  // sounds until the next play of the same sound starts it again.
  std::vector<float> rest = rec;
  std::map<std::string, Play*> previous;
  for (Play& p : plays) {
    const long expected = static_cast<long>(p.nominal);
    // Opening a stream: the first play, or one after every play before it had been over for
    // kQuietS (each ends no sooner than its length after it was asked for).
    double lastEndNs = -1;
    for (const Asked& a : asked) {
      if (a.ns >= p.j.asked.ns) break;
      const auto s = sounds.find(a.sound);
      const double length = s == sounds.end() ? 0 : double(s->second.size()) / rate;
      lastEndNs = std::max(lastEndNs, double(a.ns) + length * 1e9);
    }
    const bool opening = lastEndNs < 0 || double(p.j.asked.ns) - lastEndNs > kQuietS * 1e9;
    const double late = opening ? kFirstLateS : kLateS;
    p.at = Locate(rest, *p.t, expected - long(kEarlyS * rate), expected + long(late * rate), rate);
    if (p.at < 0) continue;
    p.j.lateS = double(p.at - expected) / rate;
    p.length = std::min(p.t->size(), rec.size() - static_cast<std::size_t>(p.at));
    Play*& before = previous[p.j.asked.sound];
    // A play found no later than the one before it of the same sound does not cut that one short.
    if (before && before->at < p.at && before->at + static_cast<long>(before->length) > p.at) {
      for (std::size_t i = static_cast<std::size_t>(p.at - before->at); i < before->length; ++i)
        rest[before->at + i] += before->gain * (*before->t)[i];
      before->length = static_cast<std::size_t>(p.at - before->at);
      before->j.cut = true;
    }
    before = &p;
    for (std::size_t i = 0; i < p.length; ++i) rest[p.at + i] -= p.gain * (*p.t)[i];
  }

  // What each play left in the recording once every other play found is taken out.
  const std::size_t block = static_cast<std::size_t>(kBlockS * rate);
  std::vector<Judged> judged;
  for (Play& p : plays) {
    Judged j = p.j;
    if (p.at >= 0 && p.length > 0) {
      j.startS = double(p.at) / rate;
      const std::vector<float>& t = *p.t;
      double peak = 0;
      for (std::size_t b = 0; b + block <= p.length; b += block) {
        double e = 0;
        for (std::size_t i = b; i < b + block; ++i) e += double(t[i]) * t[i];
        peak = std::max(peak, e);
      }
      int blocks = 0, heard = 0;
      double rtAll = 0, ttAll = 0, rrAll = 0;
      for (std::size_t b = 0; b < p.length; b += block) {
        double rt = 0, tt = 0;
        for (std::size_t i = b; i < std::min(b + block, p.length); ++i) {
          const double r = rest[p.at + i] + p.gain * t[i];
          rt += r * t[i];
          tt += double(t[i]) * t[i];
          rrAll += r * r;
        }
        rtAll += rt;
        ttAll += tt;
        if (tt < 1e-3 * peak || tt == 0) continue;
        ++blocks;
        const double ratio = rt / tt / p.gain;
        if (ratio > 0.5 && ratio < 2.0) ++heard;
      }
      j.heard = heard == blocks ? Heard::kInFull : heard > 0 ? Heard::kPartly : Heard::kNotAtAll;
      j.correlation = rrAll > 0 && ttAll > 0 ? rtAll / std::sqrt(rrAll * ttAll) : 0;
      const double gain = ttAll > 0 ? rtAll / ttAll : 0;
      j.levelDb = gain > 0 ? 20 * std::log10(gain / p.gain) : -999;
    }
    judged.push_back(j);
  }
  return judged;
}

std::string Table(const std::vector<Judged>& judged) {
  std::map<std::string, std::array<int, 4>> rows;
  for (const Judged& j : judged) {
    auto& r = rows[j.asked.sound];
    ++r[0];
    ++r[1 + static_cast<int>(j.heard)];
  }
  std::ostringstream out;
  out << "| sound | asked for | heard in full | partly | not at all |\n|---|---|---|---|---|\n";
  for (const auto& [sound, r] : rows)
    out << "| " << sound << " | " << r[0] << " | " << r[1] << " | " << r[2] << " | " << r[3]
        << " |\n";
  return out.str();
}
