// The game's sounds through SDL's audio: the device, the mixer it pulls from, and the volume.
#pragma once

#include <SDL.h>

#include <memory>

#include "frontend/core/sound_watcher.h"
#include "frontend/core/synth.h"
#include "platform/settings_store.h"

namespace rf {

// Opens the default output at 48 kHz in 16-bit stereo. Without a device the game plays silent:
// one line says why, and every call after does nothing.
class SdlAudio {
 public:
  SdlAudio() = default;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio();

  // Makes one more of the sounds ahead of Open (a page makes them a task each, rather than all
  // in one long task); false once all are made.
  bool MakeNextSound();
  // Makes the sounds not yet made and opens the device at the volume saved in `settings`.
  void Open(SettingsStore& settings);
  bool open() const { return device_ != 0; }

  // After each frame played: the sounds of what changed in `scene`. The scene is watched even
  // without a device: lastCues() tells the page what to answer by vibration.
  void Listen(Scene& scene);
  const SoundCues& lastCues() const { return cues_; }
  // Holds the sound while the game is paused, and plays on after.
  void SetPaused(bool paused);
  // Mute: the volume to 0, or back to what it was, and stored.
  void ToggleMute();
  // The menu's volume slider: 0 to 100, stored.
  void SetVolume(int percent);
  // The volume as stored (0 when muted), whether or not a device is open.
  int volume() const { return volume_ ? volume_->percent() : 0; }
  // An on-screen button was pressed.
  void PlayButton();

 private:
  static void Pull(void* self, Uint8* stream, int bytes);
  void ApplyVolume(int percent);

  std::unique_ptr<SoundBank> bank_;
  std::unique_ptr<Mixer> mixer_;  // used by SDL's audio thread under the device's lock
  SoundWatcher watcher_;
  SoundCues cues_;
  std::unique_ptr<VolumeSetting> volume_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystemStarted_ = false;
};

}  // namespace rf
