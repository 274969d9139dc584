// The game's sounds and the mixer that plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "frontend/core/synth.h"
#include "platform/settings_store.h"

namespace rf {
namespace {

// Checks sound from sample to stored volume. SynthesiseSound makes float samples, a SoundBank
// holds them, and a Mixer built on that bank adds up its voices and loops and writes 16-bit
// output. The mixer tests render blocks through Fill and compare them with the bank's samples or
// with a peak level. SoftLimit is tested alone as a curve, and VolumeSetting against an in-memory
// settings store.
constexpr Sound kAll[] = {Sound::Coin,   Sound::Win,       Sound::Loss,      Sound::Rail,
                          Sound::Button, Sound::DrillLoop, Sound::WaterLoop, Sound::Refused};

// Root mean square, a measure of loudness that one stray peak cannot lift much. The list must not
// be empty, since the sum is divided by its size.
double Rms(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float s : samples)
    sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// The result is interleaved: frame i of a stereo block sits at 2 * i and 2 * i + 1. The mixer
// keeps its position, so a second call carries on where the first stopped.
std::vector<int16_t> Render(Mixer& mixer, std::size_t frames, int channels = 2) {
  std::vector<int16_t> out(frames * static_cast<std::size_t>(channels));
  mixer.Fill(out.data(), frames, channels);
  return out;
}

// Samples are widened to int first, because -32768 has no positive counterpart in 16 bits.
int Loudest(const std::vector<int16_t>& samples) {
  int loudest = 0;
  for (int16_t s : samples)
    loudest = std::max(loudest, std::abs(static_cast<int>(s)));
  return loudest;
}

TEST(Synth, EverySoundIsAudibleBoundedAndAsLongAsItSays) {
  for (Sound sound : kAll) {
    SCOPED_TRACE(static_cast<int>(sound));
    const std::vector<float> samples = SynthesiseSound(sound);
    ASSERT_EQ(samples.size(), SoundFrames(sound));
    EXPECT_GT(Rms(samples), 0.05);
    for (float s : samples)
      ASSERT_TRUE(std::isfinite(s) && std::fabs(s) <= 1.0f) << s;
  }
}

TEST(Synth, SoundsAreTheSameOnEveryRun) {
  // The samples are compared exactly, so any noise in a sound has to come from a repeatable
  // sequence.
  for (Sound sound : kAll)
    EXPECT_EQ(SynthesiseSound(sound), SynthesiseSound(sound)) << static_cast<int>(sound);
}

TEST(Synth, OneShotSoundsFadeToSilenceAtTheirEnd) {
  for (Sound sound : kAll) {
    // Loops are left out because they must not fade; their seam has its own test below.
    if (IsLoop(sound))
      continue;
    const std::vector<float> samples = SynthesiseSound(sound);
    EXPECT_LT(std::fabs(samples.back()), 0.01f) << static_cast<int>(sound);
  }
}

// The step from a loop's last sample to its first is no bigger than the steps inside it.
TEST(Synth, LoopsRunIntoTheirStartWithoutAClick) {
  for (Sound sound : {Sound::DrillLoop, Sound::WaterLoop}) {
    const std::vector<float> samples = SynthesiseSound(sound);
    // The largest jump between neighbouring samples inside the loop is the yardstick for the jump
    // at its seam.
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < samples.size(); ++i)
      largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
    EXPECT_LE(std::fabs(samples.front() - samples.back()), largestStep) << static_cast<int>(sound);
  }
}

TEST(SoftLimit, LeavesQuietSumsAloneAndKeepsLoudOnesBelowFullScale) {
  // Up to 0.5 either way the value must come back exactly, not just closely.
  EXPECT_EQ(SoftLimit(0.0f), 0.0f);
  EXPECT_EQ(SoftLimit(0.3f), 0.3f);
  EXPECT_EQ(SoftLimit(-0.5f), -0.5f);
  float previous = 0.0f;
  // The sweep goes far past full scale. The result must stay strictly below 1 even near 40, so a
  // curve that rounds to 1.0f for large input fails here.
  for (float x = 0.0f; x < 40.0f; x += 0.01f) {
    const float y = SoftLimit(x);
    ASSERT_LT(y, 1.0f);
    ASSERT_GE(y, previous);  // louder in, never quieter out
    ASSERT_EQ(SoftLimit(-x), -y);
    previous = y;
  }
}

TEST(SoundBank, MadeSoundBySoundItHoldsTheSameSamplesAsMadeAtOnce) {
  const SoundBank whole;
  SoundBank sliced(SoundBank::Empty{});
  int slices = 0;
  while (!sliced.complete()) {
    // A fatal check, so a bank that stops making sounds before it is complete ends the test
    // instead of looping forever.
    ASSERT_TRUE(sliced.MakeNext());
    ++slices;
  }
  EXPECT_FALSE(sliced.MakeNext());
  EXPECT_EQ(slices, kSoundCount);
  for (int i = 0; i < kSoundCount; ++i) {
    // The cast relies on the Sound values running from 0 to kSoundCount - 1 without gaps.
    const auto sound = static_cast<Sound>(i);
    EXPECT_EQ(sliced.samples(sound), whole.samples(sound)) << "sound " << i;
    EXPECT_EQ(sliced.samples(sound).size(), SoundFrames(sound)) << "sound " << i;
  }
}

TEST(Mixer, ManyLoudVoicesNeverLeaveSixteenBits) {
  const SoundBank bank;
  Mixer mixer(bank);
  mixer.SetVolume(100);
  // Fills each voice with a long shot and adds both loops, so the sum is far louder than one
  // sound.
  for (int i = 0; i < Mixer::kMaxVoices; ++i)
    mixer.Play(i % 2 == 0 ? Sound::Loss : Sound::Win);
  mixer.SetLooping(Sound::DrillLoop, true);
  mixer.SetLooping(Sound::WaterLoop, true);
  const std::vector<int16_t> out = Render(mixer, kSampleRate / 2);
  const int loudest = Loudest(out);
  EXPECT_GT(loudest, 20000);  // loud indeed,
  EXPECT_LT(loudest, 32767);  // yet bent below full scale rather than wrapped or cut flat
}

TEST(Mixer, VolumeZeroIsSilence) {
  const SoundBank bank;
  Mixer mixer(bank);
  mixer.SetVolume(0);
  mixer.Play(Sound::Coin);
  mixer.SetLooping(Sound::DrillLoop, true);
  EXPECT_EQ(Loudest(Render(mixer, 4800)), 0);
}

TEST(Mixer, VolumeScalesTheOutput) {
  const SoundBank bank;
  int loudest[2] = {};
  const int volumes[2] = {40, 80};
  for (int i = 0; i < 2; ++i) {
    Mixer mixer(bank);
    mixer.SetVolume(volumes[i]);
    mixer.Play(Sound::Button);
    loudest[i] = Loudest(Render(mixer, SoundFrames(Sound::Button)));
  }
  // Rules out silence, since two silent renders would also satisfy the doubling below.
  EXPECT_GT(loudest[0], 0);
  // Twice the volume gives twice the peak. The margin of 2 covers whole-number output: a rounding
  // error of up to one unit in the quieter peak is doubled.
  EXPECT_NEAR(loudest[1], 2 * loudest[0], 2);
}

TEST(Mixer, VolumeIsHeldBetweenNoneAndFull) {
  const SoundBank bank;
  Mixer mixer(bank);
  mixer.SetVolume(150);
  EXPECT_EQ(mixer.volume(), 100);
  mixer.SetVolume(-3);
  EXPECT_EQ(mixer.volume(), 0);
}

TEST(Mixer, AOneShotPlaysItsSamplesOnceOnEveryChannel) {
  const SoundBank bank;
  Mixer mixer(bank);
  // At full volume a sample maps straight to sample * 32767, so the output can be compared with
  // the bank.
  mixer.SetVolume(100);
  mixer.Play(Sound::Coin);
  const std::size_t frames = SoundFrames(Sound::Coin);
  // The extra 100 frames show what follows the end of the sound: its voice is given up and the
  // rest is zeros.
  const std::vector<int16_t> out = Render(mixer, frames + 100);
  const std::vector<float>& samples = bank.samples(Sound::Coin);
  for (std::size_t i = 0; i < frames; i += 97) {
    ASSERT_EQ(out[2 * i], out[2 * i + 1]);
    ASSERT_NEAR(out[2 * i], samples[i] * 32767.0f, 1.0f) << i;
  }
  EXPECT_EQ(mixer.activeVoices(), 0);
  for (std::size_t i = 2 * frames; i < out.size(); ++i)
    ASSERT_EQ(out[i], 0);
}

TEST(Mixer, ALoopKeepsPlayingPastItsEndAndFadesOutWhenStopped) {
  const SoundBank bank;
  Mixer mixer(bank);
  mixer.SetVolume(100);
  mixer.SetLooping(Sound::DrillLoop, true);
  const std::size_t round = SoundFrames(Sound::DrillLoop);
  // Renders exactly one round and drops it, which brings the loop back to its first sample. The
  // position counts frames, so stereo here and mono below still line up.
  Render(mixer, round);
  // The second round is the first one again, sample for sample, with no gap at the seam.
  const std::vector<int16_t> second = Render(mixer, 1000, 1);
  const std::vector<float>& samples = bank.samples(Sound::DrillLoop);
  for (std::size_t i = 0; i < second.size(); ++i)
    ASSERT_NEAR(second[i], samples[i] * 32767.0f, 1.0f) << i;
  mixer.SetLooping(Sound::DrillLoop, false);
  // A twentieth of a second has to hold the whole fade: sample 10 is still sounding and the last
  // one is silent.
  const std::vector<int16_t> fading = Render(mixer, kSampleRate / 20, 1);
  EXPECT_GT(std::abs(static_cast<int>(fading[10])), 0);  // no cut to silence mid-wave
  EXPECT_EQ(fading.back(), 0);
}

TEST(Mixer, TheOldestVoiceMakesRoomWhenAllAreBusy) {
  const SoundBank bank;
  Mixer mixer(bank);
  // Five shots more than there are voices, so the later ones must take over a voice instead of
  // adding to the count.
  for (int i = 0; i < Mixer::kMaxVoices + 5; ++i)
    mixer.Play(Sound::Win);
  EXPECT_EQ(mixer.activeVoices(), Mixer::kMaxVoices);
}

TEST(VolumeSetting, ComesFromTheSettingsHeldBetweenNoneAndFull) {
  struct Case {
    std::optional<int> stored;
    int expected;
  };
  // Nothing stored gives the default of 80, while a stored 0 is a real choice and stays 0.
  for (const Case& c :
       {Case{std::nullopt, 80}, Case{35, 35}, Case{0, 0}, Case{250, 100}, Case{-5, 0}}) {
    MemorySettingsStore settings;
    if (c.stored)
      settings.SetInt("Volume", *c.stored);
    // The -999 only labels the unset case in a failure message.
    EXPECT_EQ(VolumeSetting(settings).percent(), c.expected) << c.stored.value_or(-999);
  }
}

TEST(VolumeSetting, MuteGoesToNoneAndBackAndIsStored) {
  struct Case {
    int stored;
    int unmuted;
  };
  // Muted at start-up, unmuting gives the default: there is no other volume to go back to.
  for (const Case& c : {Case{35, 35}, Case{100, 100}, Case{0, 80}}) {
    MemorySettingsStore settings;
    settings.SetInt("Volume", c.stored);
    VolumeSetting volume(settings);
    const int first = volume.ToggleMute();
    const int second = volume.ToggleMute();
    // A stored 35 toggles to 0 and back to 35. A stored 0 starts out muted, so its first toggle
    // gives 80 and the second returns to 0.
    if (c.stored > 0) {
      EXPECT_EQ(first, 0);
      EXPECT_EQ(second, c.unmuted);
    } else {
      EXPECT_EQ(first, c.unmuted);
      EXPECT_EQ(second, 0);
    }
    // The fallback of -1 is no possible volume, so it would reveal that nothing was stored.
    EXPECT_EQ(settings.GetInt("Volume", -1), second);
    EXPECT_EQ(volume.percent(), second);
  }
}

// The menu's slider: the volume is held to 0..100 and stored; slid to 0 it is muted, and
// unmuting (M, the mute button) goes back to the volume it had before.
TEST(VolumeSetting, TheSliderStoresItsVolumeAndMuteKnowsWhereToGoBack) {
  struct Case {
    int slid;
    int expected;
    int afterToggle;
  };
  // Each case starts from a stored 35. Sliding to -20 is held to 0 and counts as muting, so the
  // toggle restores 35; sliding to 140 is held to 100, and the toggle then mutes to 0.
  for (const Case& c : {Case{55, 55, 0}, Case{140, 100, 0}, Case{-20, 0, 35}, Case{0, 0, 35}}) {
    MemorySettingsStore settings;
    settings.SetInt("Volume", 35);
    VolumeSetting volume(settings);
    EXPECT_EQ(volume.Set(c.slid), c.expected) << c.slid;
    EXPECT_EQ(settings.GetInt("Volume", -1), c.expected) << c.slid;
    EXPECT_EQ(volume.ToggleMute(), c.afterToggle) << c.slid;
    EXPECT_EQ(settings.GetInt("Volume", -1), c.afterToggle) << c.slid;
  }
}

}  // namespace
}  // namespace rf
