// SDL's audio device fed by the game's mixer.
#include "frontend/sdl_audio.h"

#include <cstdio>
#include <string_view>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

namespace rf {
namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Plays the game's sounds through SDL. Open makes the remaining sounds, the mixer and then the
// device, whose callback, Pull, fills SDL's buffer from the mixer on SDL's audio thread. Once the
// device is open, the game's own calls therefore reach the mixer only under the device lock.
// Without a device they leave the mixer alone and the game is silent.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA's library writes its own lines on standard error for every device it fails to open (a
// machine without a sound card gets a dozen); the game says once that it plays silent instead.
// It is reached through the library SDL loaded.
void QuietenAlsa() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || std::string_view(driver) != "alsa")
    return;
  // RTLD_NOLOAD yields a handle only if the library is loaded already; dlclose gives that handle
  // back.
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (alsa == nullptr)
    return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (void* setter = dlsym(alsa, "snd_lib_error_set_handler"))
    reinterpret_cast<int (*)(Handler)>(setter)(IgnoreAlsaMessage);
  dlclose(alsa);
#endif
}

}  // namespace

SdlAudio::~SdlAudio() {
  // Closing first ends the callback before the mixer it reads is destroyed.
  if (device_ != 0)
    SDL_CloseAudioDevice(device_);
  if (subsystemStarted_)
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::MakeNextSound() {
  if (!bank_)
    bank_ = std::make_unique<SoundBank>(SoundBank::Empty{});
  return bank_->MakeNext();
}

void SdlAudio::Open(SettingsStore& settings) {
  volume_ = std::make_unique<VolumeSetting>(settings);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "railflow: no sound: %s\n", SDL_GetError());
    return;
  }
  subsystemStarted_ = true;
  QuietenAlsa();
  // Finishes whatever sounds earlier MakeNextSound calls have not made.
  while (MakeNextSound()) {
  }
  mixer_ = std::make_unique<Mixer>(*bank_);
  mixer_->SetVolume(volume_->percent());
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = &SdlAudio::Pull;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // The last 0 allows no change of format, so SDL converts if need be and Pull gets the 16-bit
  // stereo asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "railflow: no sound: %s\n", SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudio::Pull(void* self, Uint8* stream, int bytes) {
  auto* audio = static_cast<SdlAudio*>(self);
  // Two channels of two bytes each: 4096 bytes are 1024 frames.
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(int16_t));
  audio->mixer_->Fill(reinterpret_cast<int16_t*>(stream), frames, 2);
}

void SdlAudio::Listen(Scene& scene) {
  // Watched without a device too, so cues_ still follows the scene.
  cues_ = watcher_.Watch(scene);
  if (device_ == 0)
    return;
  SDL_LockAudioDevice(device_);
  PlayCues(cues_, *mixer_);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::SetPaused(bool paused) {
  if (device_ != 0)
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudio::ToggleMute() {
  if (volume_)
    ApplyVolume(volume_->ToggleMute());
}

void SdlAudio::SetVolume(int percent) {
  // A drag that stays on the same percentage is neither stored nor sent to the mixer again.
  if (volume_ && percent != volume_->percent())
    ApplyVolume(volume_->Set(percent));
}

void SdlAudio::ApplyVolume(int percent) {
  if (device_ == 0)
    return;
  SDL_LockAudioDevice(device_);
  mixer_->SetVolume(percent);
  SDL_UnlockAudioDevice(device_);
}

void SdlAudio::PlayButton() {
  if (device_ == 0)
    return;
  SDL_LockAudioDevice(device_);
  mixer_->Play(Sound::Button);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace rf
