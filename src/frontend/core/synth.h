// The game's sounds, made by its own code at start-up, and the mixer that plays them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/volume.h"

namespace rf {

class SettingsStore;

inline constexpr int kSampleRate = 48000;  // frames per second of every sound and of the mixer

enum class Sound {
  Coin,       // a coin taken
  Win,        // the water reached the finish
  Loss,       // the chain crossed itself or ran into a dead end
  Rail,       // one more cell on the chain
  Button,     // an on-screen button pressed
  DrillLoop,  // played round and round while the drill drives
  WaterLoop,  // played round and round while the water runs
  Refused,    // the finger moved onto a cell the chain cannot take
};
inline constexpr int kSoundCount = 8;

// Whether a sound is played round and round rather than once.
bool IsLoop(Sound sound);
// The length of a sound (of one round of a loop) in frames at kSampleRate.
std::size_t SoundFrames(Sound sound);
// One sound as mono samples in [-1, 1]; the same samples on every run and platform.
std::vector<float> SynthesiseSound(Sound sound);

// Every sound, made once.
class SoundBank {
 public:
  // A bank to be filled one sound at a time (MakeNext), so that a page can make it in slices.
  struct Empty {};

  SoundBank();
  explicit SoundBank(Empty) {}
  // Makes the next sound not yet made; false once every sound is.
  bool MakeNext();
  bool complete() const { return made_ == kSoundCount; }
  const std::vector<float>& samples(Sound sound) const {
    return samples_[static_cast<std::size_t>(sound)];
  }

 private:
  std::array<std::vector<float>, kSoundCount> samples_;
  int made_ = 0;
};

// Plays one-shot voices and the loops, at a volume, into 16-bit frames. The voices are summed
// in float and the sum passes a soft limiter, so no mix of loud voices can overflow 16 bits.
class Mixer {
 public:
  explicit Mixer(const SoundBank& bank) : bank_(&bank) {}

  // Starts a one-shot sound (a loop's sound plays once); the oldest voice makes room when all
  // are busy.
  void Play(Sound sound);
  // Starts or stops a loop. It fades in and out over a few milliseconds instead of clicking.
  void SetLooping(Sound loop, bool on);
  bool looping(Sound loop) const { return loops_[Index(loop)].on; }
  // 0 (silence) to 100 (full); values outside are held to those ends.
  void SetVolume(int percent);
  int volume() const { return volume_; }
  int activeVoices() const;

  // Fills `frames` frames of `channels` interleaved channels, every channel the same.
  void Fill(int16_t* out, std::size_t frames, int channels);

  static constexpr int kMaxVoices = 16;

 private:
  struct Voice {
    Sound sound = Sound::Coin;
    std::size_t position = 0;
    bool active = false;
    uint64_t started = 0;  // which voice is oldest
  };
  struct Loop {
    std::size_t position = 0;
    float gain = 0.0f;  // follows `on` in a short ramp
    bool on = false;
  };
  static std::size_t Index(Sound sound) { return static_cast<std::size_t>(sound); }
  float NextSample();

  const SoundBank* bank_;
  std::array<Voice, kMaxVoices> voices_{};
  std::array<Loop, kSoundCount> loops_{};
  uint64_t voicesStarted_ = 0;
  int volume_ = 80;
};

// The player's volume, 0 to 100, kept in the settings store. Mute sets it to 0 and back to what
// it was before (the default when it was already 0 at start-up).
class VolumeSetting {
 public:
  explicit VolumeSetting(SettingsStore& settings);
  int percent() const { return percent_; }
  // Mutes or unmutes, stores the new volume and returns it.
  int ToggleMute();
  // The player's choice (held to 0..100), stored and returned. Set to 0 it is muted: unmuting
  // then goes back to the volume before.
  int Set(int percent);

 private:
  SettingsStore* settings_;
  int percent_;
  int unmuted_;
};

// Maps any sum of voices into (-1, 1): unchanged up to the knee, then bent smoothly towards 1.
float SoftLimit(float sample);

}  // namespace rf
