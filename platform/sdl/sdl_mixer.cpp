/*
 * Plays clips on SDL_mixer channels through function pointers filled in once per process. Starting
 * a voice finds or builds the clip's converted chunk, plays it on a free channel and records a new
 * id for that channel; later calls search that table to turn the id back into a channel. Chunks
 * are cached by clip address with a weak reference, so the cache does not keep a clip alive.
 * update() must run regularly, since it clears finished voices and frees chunks whose clip is
 * gone.
 */
#include "platform/sdl/sdl_mixer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include "engine/core/log.h"

namespace sr::platform {

namespace {

// The one list of functions used through gMix: it makes both the struct's pointers and the code
// that fills them, so a new function needs adding only here.
#define SR_MIX_FUNCTIONS(X) \
    X(Mix_AllocateChannels) \
    X(Mix_CloseAudio) \
    X(Mix_FreeChunk) \
    X(Mix_GetChunk) \
    X(Mix_HaltChannel) \
    X(Mix_MasterVolume) \
    X(Mix_OpenAudio) \
    X(Mix_Pause) \
    X(Mix_PlayChannel) \
    X(Mix_Playing) \
    X(Mix_QuerySpec) \
    X(Mix_QuickLoad_RAW) \
    X(Mix_Resume) \
    X(Mix_Volume)

// SDL_mixer's functions. On the desktop the library (and the codec libraries it pulls in, which
// take longer to load than SDL itself) is opened on first use, so a run that never opens the
// sound device never loads it; the page links it in.
struct MixFunctions {
#define SR_MIX_POINTER(f) decltype(&::f) f;
    SR_MIX_FUNCTIONS(SR_MIX_POINTER)
#undef SR_MIX_POINTER
};

MixFunctions gMix;
std::string gMixError;

// The first caller does the loading, and others arriving meanwhile wait for it. The outcome stays
// in gMixError, empty on success, so a failed load is not tried again.
bool loadMix() {
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef __EMSCRIPTEN__
#define SR_MIX_LINKED(f) gMix.f = &::f;
        SR_MIX_FUNCTIONS(SR_MIX_LINKED)
#undef SR_MIX_LINKED
#else
        void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            gMixError = std::string("no SDL_mixer: ") + (why ? why : "libSDL2_mixer-2.0.so.0 cannot be loaded");
            return;
        }
// The return leaves the lambda, so the first function not found ends the load and is the one named
// in the error.
#define SR_MIX_FOUND(f)                                                        \
    gMix.f = reinterpret_cast<decltype(&::f)>(dlsym(lib, #f));                   \
    if (!gMix.f) {                                                             \
        gMixError = "no SDL_mixer: libSDL2_mixer-2.0.so.0 has no " #f;         \
        return;                                                                \
    }
        SR_MIX_FUNCTIONS(SR_MIX_FOUND)
#undef SR_MIX_FOUND
#endif
    });
    return gMixError.empty();
}

}  // namespace

bool SdlMixer::preload() { return loadMix(); }

// Each failure undoes the steps before it and returns null with `error` set. The destructor may
// therefore assume the library, the audio subsystem and the device are all open.
std::unique_ptr<SdlMixer> SdlMixer::create(std::string& error, int channels) {
    if (!loadMix()) {
        error = gMixError;
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    // A buffer of 1024 frames at 44100 Hz is about 23 ms of sound, which bounds how promptly a new
    // voice can be heard.
    if (gMix.Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        // The message is copied before the subsystem is shut down. Mix_GetError is a macro for
        // SDL_GetError, so it needs no pointer in gMix.
        error = std::string("no sound device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlMixer> m(new SdlMixer());
    int freq = 0, ch = 0;
    Uint16 fmt = 0;
    // The device may have opened with other values than those asked for; clips must be converted
    // to what it really uses.
    gMix.Mix_QuerySpec(&freq, &fmt, &ch);
    m->deviceRate_ = freq;
    m->deviceFormat_ = fmt;
    m->deviceChannels_ = ch;
    int got = gMix.Mix_AllocateChannels(channels);
    m->channelVoice_.assign(size_t(std::max(got, 0)), 0);
    const char* driver = SDL_GetCurrentAudioDriver();
    m->description_ = std::string(driver ? driver : "?") + ", " + std::to_string(freq) + " Hz, " +
                      std::to_string(ch) + " channels, " + std::to_string(got) + " voices";
    return m;
}

// Order matters: playback stops before the chunks are freed, and the sample buffers outlive both
// because chunks_ is destroyed after this body.
SdlMixer::~SdlMixer() {
    gMix.Mix_HaltChannel(-1);
    for (auto& [p, c] : chunks_) gMix.Mix_FreeChunk(c.chunk);
    gMix.Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Returns the clip's chunk in the device format, converting it on first use. Null means the clip
// is empty, has an invalid format or could not be converted; failures are not cached, so the next
// start tries again.
Mix_Chunk* SdlMixer::chunkFor(const AudioClipPtr& clip) {
    auto it = chunks_.find(clip.get());
    if (it != chunks_.end()) {
        if (!it->second.clip.expired()) return it->second.chunk;
        // A new clip at the address of one that died: never play the old samples.
        gMix.Mix_FreeChunk(it->second.chunk);
        chunks_.erase(it);
    }
    std::vector<int16_t> s16 = clip->toS16();
    if (s16.empty() || clip->channels < 1 || clip->sampleRate <= 0) return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, Uint8(clip->channels), clip->sampleRate, deviceFormat_,
                          Uint8(deviceChannels_), deviceRate_) < 0) {
        Log::warn(std::string("sound: cannot convert '") + clip->assetName + "': " + SDL_GetError());
        return nullptr;
    }
    Cached c;
    c.clip = clip;
    const size_t bytes = s16.size() * sizeof(int16_t);
    // SDL converts in place, so the buffer needs room for the largest intermediate result: 1000
    // samples are 2000 bytes, and a len_mult of 4 makes that 8000.
    c.pcm.resize(bytes * size_t(std::max(cvt.len_mult, 1)));
    std::memcpy(c.pcm.data(), s16.data(), bytes);
    cvt.buf = c.pcm.data();
    cvt.len = int(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        Log::warn(std::string("sound: cannot convert '") + clip->assetName + "': " + SDL_GetError());
        return nullptr;
    }
    // Cut to the length really produced, or the chunk would play leftover bytes at its end.
    c.pcm.resize(size_t(cvt.needed ? cvt.len_cvt : int(bytes)));
    // The chunk points straight into pcm without copying, so pcm must not be resized from here on.
    c.chunk = gMix.Mix_QuickLoad_RAW(c.pcm.data(), Uint32(c.pcm.size()));
    if (!c.chunk) return nullptr;
    Mix_Chunk* chunk = c.chunk;
    // Moving the vector hands over its memory without relocating the samples, so the chunk's
    // pointer stays valid.
    chunks_[clip.get()] = std::move(c);
    return chunk;
}

// Returns 0 when nothing was started, an id the other methods accept and ignore.
VoiceId SdlMixer::startVoice(const AudioClipPtr& clip, float volume, bool loop) {
    if (!clip) return 0;
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return 0;
    int channel = gMix.Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || size_t(channel) >= channelVoice_.size()) return 0;  // every channel busy
    VoiceId id = next_++;
    // Replaces any id left from a finished sound on this channel, so the old voice cannot control
    // the new one.
    channelVoice_[size_t(channel)] = id;
    // A channel keeps the volume of its previous sound, so it is set for each voice. Adding 0.5
    // rounds to the nearest step: 0.3 of 128 is 38.4, giving 38.
    gMix.Mix_Volume(channel, int(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    return id;
}

int SdlMixer::channelOf(VoiceId voice) const {
    if (voice == 0) return -1;
    for (size_t i = 0; i < channelVoice_.size(); ++i)
        if (channelVoice_[i] == voice) return int(i);
    return -1;
}

void SdlMixer::setVoiceVolume(VoiceId voice, float volume) {
    int ch = channelOf(voice);
    if (ch >= 0) gMix.Mix_Volume(ch, int(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

void SdlMixer::stopVoice(VoiceId voice) {
    int ch = channelOf(voice);
    if (ch < 0) return;
    gMix.Mix_HaltChannel(ch);
    channelVoice_[size_t(ch)] = 0;
}

bool SdlMixer::isVoicePlaying(VoiceId voice) const {
    int ch = channelOf(voice);
    return ch >= 0 && gMix.Mix_Playing(ch) != 0;
}

// Uses the master volume, so each channel's own volume is still there when the sound comes back.
void SdlMixer::setMasterMuted(bool muted) { gMix.Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME); }

void SdlMixer::setPaused(bool paused) {
    if (paused)
        gMix.Mix_Pause(-1);
    else
        gMix.Mix_Resume(-1);
}

void SdlMixer::update(double) {
    // Channels that finished free their voice, so their ids read as ended.
    for (size_t i = 0; i < channelVoice_.size(); ++i)
        if (channelVoice_[i] && !gMix.Mix_Playing(int(i))) channelVoice_[i] = 0;
    // Converted clips whose asset is gone are freed once nothing plays them.
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        // An expired clip may still be sounding, and freeing its chunk would cut it off. It is
        // kept until no channel with a live voice holds it, then freed by a later update.
        bool inUse = false;
        if (it->second.clip.expired())
            for (size_t i = 0; i < channelVoice_.size(); ++i)
                if (channelVoice_[i] && gMix.Mix_GetChunk(int(i)) == it->second.chunk) inUse = true;
        if (it->second.clip.expired() && !inUse) {
            gMix.Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sr::platform
