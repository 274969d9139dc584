// A small synthesiser: sine, square and saw oscillators, decaying envelopes and seeded noise.
#include "frontend/core/synth.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "platform/settings_store.h"

namespace rf {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPeak = 0.5f;              // every sound's loudest sample: room for a few at once
constexpr float kLoopPeak = 0.35f;         // the loops go on for long: they stay under the rest
constexpr float kKnee = 0.6f;              // the limiter leaves sums below this untouched
constexpr float kLoopRampSeconds = 0.01f;  // a loop fades in or out over this long

std::size_t Frames(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

double Square(double phase) {
  return std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0;
}
double Saw(double phase) {
  return 2.0 * std::fmod(phase, 1.0) - 1.0;
}
double Sine(double phase) {
  return std::sin(kTwoPi * phase);
}

// A quick rise then an exponential fall, `t` seconds into a note of `length` seconds; zero at
// the note's end so that nothing clicks.
double Pluck(double t, double length, double decay) {
  const double attack = std::min(0.004, length / 4.0);
  const double rise = t < attack ? t / attack : 1.0;
  const double tail = std::max(0.0, 1.0 - t / length);
  return rise * std::exp(-decay * t) * tail;
}

void Normalise(std::vector<float>& samples, float peak) {
  float loudest = 0.0f;
  for (float s : samples)
    loudest = std::max(loudest, std::fabs(s));
  if (loudest > 0.0f)
    for (float& s : samples)
      s *= peak / loudest;
}

// Notes one after another, each a square wave softened by a sine an octave down.
std::vector<float> Notes(const std::vector<double>& hertz, double noteSeconds, double decay) {
  std::vector<float> out(Frames(noteSeconds * static_cast<double>(hertz.size())));
  const std::size_t perNote = Frames(noteSeconds);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t note = std::min(i / perNote, hertz.size() - 1);
    const double t = static_cast<double>(i - note * perNote) / kSampleRate;
    const double phase = hertz[note] * t;
    out[i] = static_cast<float>((0.6 * Square(phase) + 0.4 * Sine(phase / 2.0)) *
                                Pluck(t, noteSeconds, decay));
  }
  return out;
}

std::vector<float> Coin() {
  return Notes({988.0, 1319.0}, 0.11, 14.0);
}

std::vector<float> Win() {
  return Notes({523.25, 659.25, 783.99, 1046.5}, 0.14, 6.0);
}

// A saw sliding down a fifth and a half, with a slow wobble.
std::vector<float> Loss() {
  const double length = 0.7;
  std::vector<float> out(Frames(length));
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double hertz = 330.0 * std::pow(0.4, t / length) * (1.0 + 0.03 * Sine(6.0 * t));
    phase += hertz / kSampleRate;
    out[i] = static_cast<float>(Saw(phase) * Pluck(t, length, 2.5));
  }
  return out;
}

// A knock: a low sine thump under a short burst of noise.
std::vector<float> Rail() {
  const double length = 0.09;
  std::vector<float> out(Frames(length));
  Random noise(0x5241494cu);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double thump = Sine(170.0 * t) * Pluck(t, length, 30.0);
    const double click = (2.0 * noise.Value() - 1.0) * Pluck(t, length, 120.0);
    out[i] = static_cast<float>(0.7 * thump + 0.3 * click);
  }
  return out;
}

std::vector<float> Button() {
  const double length = 0.05;
  std::vector<float> out(Frames(length));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    out[i] = static_cast<float>(Sine(660.0 * t) * Pluck(t, length, 40.0));
  }
  return out;
}

// A dull double buzz, low and short: a square a minor second apart, twice.
std::vector<float> Refused() {
  const double blip = 0.07;
  std::vector<float> out(Frames(2.0 * blip));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double inBlip = std::fmod(t, blip);
    const double hertz = t < blip ? 185.0 : 175.0;
    out[i] = static_cast<float>((0.6 * Square(hertz * t) + 0.4 * Sine(hertz * 0.5 * t)) *
                                Pluck(inBlip, blip, 25.0));
  }
  return out;
}

// Low-passed noise: each sample moves `smoothing` of the way towards a fresh random value.
std::vector<float> Rumble(std::size_t frames, uint64_t seed, double smoothing) {
  std::vector<float> out(frames);
  Random noise(seed);
  double level = 0.0;
  for (float& s : out) {
    level += smoothing * ((2.0 * noise.Value() - 1.0) - level);
    s = static_cast<float>(level);
  }
  return out;
}

// Makes the end of a loop run into its start: the last `fade` frames are blended into the
// first ones, which the loop plays right after them.
std::vector<float> Seamless(std::vector<float> longer, std::size_t fade) {
  const std::size_t length = longer.size() - fade;
  for (std::size_t i = 0; i < fade; ++i) {
    const float into = static_cast<float>(i) / static_cast<float>(fade);
    longer[i] = longer[i] * into + longer[length + i] * (1.0f - into);
  }
  longer.resize(length);
  return longer;
}

// An engine's drone: harmonics of 55 Hz pulsing eight times a second over grinding noise. Every
// frequency is a whole number of cycles per round, so the tones meet themselves at the seam.
std::vector<float> DrillLoop() {
  const std::size_t length = SoundFrames(Sound::DrillLoop);
  const std::size_t fade = Frames(0.05);
  std::vector<float> out = Rumble(length + fade, 0x4452494cu, 0.2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double drone = 0.5 * Saw(55.0 * t) + 0.3 * Sine(110.0 * t) + 0.2 * Square(165.0 * t);
    const double pulse = 0.75 + 0.25 * Sine(8.0 * t);
    out[i] = static_cast<float>(pulse * (0.6 * drone + 0.8 * out[i]));
  }
  return Seamless(std::move(out), fade);
}

// Running water: soft noise that swells and ebbs, with bubbles rising in pitch now and then.
std::vector<float> WaterLoop() {
  const std::size_t length = SoundFrames(Sound::WaterLoop);
  const std::size_t fade = Frames(0.1);
  std::vector<float> out = Rumble(length + fade, 0x57415452u, 0.08);
  Random bubbles(0x42554242u);
  const std::size_t bubbleFrames = Frames(0.04);
  std::size_t bubbleStart = 0;
  double bubbleHertz = 400.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    if (i - bubbleStart >= bubbleFrames * 3) {
      bubbleStart = i;
      bubbleHertz = 300.0 + 500.0 * bubbles.Value();
    }
    const double bt = static_cast<double>(i - bubbleStart) / kSampleRate;
    const double bubble = i - bubbleStart < bubbleFrames
                              ? Sine(bubbleHertz * (1.0 + 6.0 * bt) * bt) * Pluck(bt, 0.04, 30.0)
                              : 0.0;
    const double swell = 0.7 + 0.3 * Sine(0.5 * t);
    out[i] = static_cast<float>(swell * out[i] * 2.0 + 0.25 * bubble);
  }
  return Seamless(std::move(out), fade);
}

}  // namespace

bool IsLoop(Sound sound) {
  return sound == Sound::DrillLoop || sound == Sound::WaterLoop;
}

std::size_t SoundFrames(Sound sound) {
  switch (sound) {
    case Sound::Coin:
      return Frames(0.22);
    case Sound::Win:
      return Frames(0.56);
    case Sound::Loss:
      return Frames(0.7);
    case Sound::Rail:
      return Frames(0.09);
    case Sound::Button:
      return Frames(0.05);
    case Sound::DrillLoop:
      return Frames(1.0);
    case Sound::WaterLoop:
      return Frames(2.0);
    case Sound::Refused:
      return Frames(0.14);
  }
  return 0;
}

std::vector<float> SynthesiseSound(Sound sound) {
  std::vector<float> samples;
  switch (sound) {
    case Sound::Coin:
      samples = Coin();
      break;
    case Sound::Win:
      samples = Win();
      break;
    case Sound::Loss:
      samples = Loss();
      break;
    case Sound::Rail:
      samples = Rail();
      break;
    case Sound::Button:
      samples = Button();
      break;
    case Sound::DrillLoop:
      samples = DrillLoop();
      break;
    case Sound::WaterLoop:
      samples = WaterLoop();
      break;
    case Sound::Refused:
      samples = Refused();
      break;
  }
  Normalise(samples, IsLoop(sound) ? kLoopPeak : kPeak);
  return samples;
}

SoundBank::SoundBank() {
  while (MakeNext()) {
  }
}

bool SoundBank::MakeNext() {
  if (complete())
    return false;
  samples_[static_cast<std::size_t>(made_)] = SynthesiseSound(static_cast<Sound>(made_));
  ++made_;
  return true;
}

float SoftLimit(float sample) {
  const float size = std::fabs(sample);
  if (size <= kKnee)
    return sample;
  const float room = 1.0f - kKnee;
  const float bent = kKnee + room * std::tanh((size - kKnee) / room);
  return std::copysign(std::min(bent, 0.999f), sample);
}

void Mixer::Play(Sound sound) {
  Voice* slot = &voices_[0];
  for (Voice& voice : voices_) {
    if (!voice.active) {
      slot = &voice;
      break;
    }
    if (voice.started < slot->started)
      slot = &voice;
  }
  *slot = Voice{sound, 0, true, ++voicesStarted_};
}

void Mixer::SetLooping(Sound loop, bool on) {
  if (IsLoop(loop))
    loops_[Index(loop)].on = on;
}

void Mixer::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
}

int Mixer::activeVoices() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

float Mixer::NextSample() {
  float sum = 0.0f;
  for (Voice& voice : voices_) {
    if (!voice.active)
      continue;
    const std::vector<float>& samples = bank_->samples(voice.sound);
    sum += samples[voice.position];
    if (++voice.position >= samples.size())
      voice.active = false;
  }
  const float step = 1.0f / (kLoopRampSeconds * kSampleRate);
  for (int i = 0; i < kSoundCount; ++i) {
    Loop& loop = loops_[static_cast<std::size_t>(i)];
    loop.gain = loop.on ? std::min(1.0f, loop.gain + step) : std::max(0.0f, loop.gain - step);
    if (loop.gain <= 0.0f)
      continue;
    const std::vector<float>& samples = bank_->samples(static_cast<Sound>(i));
    sum += loop.gain * samples[loop.position];
    loop.position = (loop.position + 1) % samples.size();
  }
  return sum;
}

void Mixer::Fill(int16_t* out, std::size_t frames, int channels) {
  const float gain = static_cast<float>(volume_) / 100.0f;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float mixed = SoftLimit(NextSample() * gain);
    const auto sample = static_cast<int16_t>(std::lround(mixed * 32767.0f));
    for (int c = 0; c < channels; ++c)
      out[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = sample;
  }
}

VolumeSetting::VolumeSetting(SettingsStore& settings)
    : settings_(&settings),
      percent_(StoredVolume(settings)),
      unmuted_(percent_ > 0 ? percent_ : kDefaultVolume) {}

int VolumeSetting::ToggleMute() {
  if (percent_ > 0)
    unmuted_ = percent_;
  percent_ = percent_ > 0 ? 0 : unmuted_;
  settings_->SetInt(kVolumeKey, percent_);
  return percent_;
}

int VolumeSetting::Set(int percent) {
  const int held = std::clamp(percent, 0, 100);
  if (held == 0 && percent_ > 0)
    unmuted_ = percent_;
  percent_ = held;
  settings_->SetInt(kVolumeKey, percent_);
  return percent_;
}

}  // namespace rf
