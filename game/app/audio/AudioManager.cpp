#include "game/app/audio/AudioManager.h"

#include <algorithm>
#include <functional>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/app/Registration.h"

namespace {
struct OldAudioManager {
    engine::Ref<AudioManager> ref;
};
}  // namespace

engine::Ref<AudioManager>& AudioManager::Instance() {
    return engine::App::Current().Instance<AudioManager>();
}

engine::Ref<AudioManager>& AudioManager::oldInstance() {
    return engine::App::Current().Slot<OldAudioManager>().ref;
}

void AudioManager::Awake() {
    AudioManager* previous = RegisterInstance(*this, InstancePolicy::NewestWins, audioStoppingTime).replaced;
    transform().SetParent(nullptr);
    app().DontDestroyOnLoad(gameObject());
    if (previous) {
        oldInstance() = engine::Ref<AudioManager>(*previous);
        previous->StopAllSounds();
    }

    fades_.assign(sounds.size(), Fade{});
    for (size_t i = 0; i < sounds.size(); ++i) {
        Sound& s = sounds[i];
        engine::AudioSource* source = nullptr;
        {
            // Fields first, then the source's enable: it must not start on its own at full volume.
            engine::App::BuildScope build(app());
            source = &gameObject().AddComponent<engine::AudioSource>();
            source->clip = s.clip;
            source->volume = s.volume;
            source->pitch = s.pitch;
            source->loop = s.loop;
            source->playOnAwake = false;
            source->outputAudioMixerGroup = s.group;
        }
        source->playOnAwake = s.playOnAwake;
        s.source = engine::Ref<engine::AudioSource>(*source);
        if (s.playOnAwake) PlaySound(s);
    }
}

Sound* AudioManager::Find(const std::string& name) {
    auto it = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; });
    return it == sounds.end() ? nullptr : &*it;
}

AudioManager::Fade& AudioManager::FadeOf(size_t index) {
    if (fades_.size() < sounds.size()) fades_.resize(sounds.size());
    return fades_.at(index);
}

uint64_t AudioManager::BeginFade(size_t index, FadeKind next) {
    Fade& fade = FadeOf(index);
    if (fade.kind != FadeKind::None) {
        if (auto* source = sounds[index].source.Get()) source->volume = sounds[index].volume;
        if (fade.kind == FadeKind::Out && next != FadeKind::Out) isStopping = false;
    }
    fade.kind = next;
    return ++fade.generation;
}

void AudioManager::Play(const std::string& name) {
    if (Sound* s = Find(name)) PlaySound(*s);
}

bool AudioManager::IsEntry(const Sound& s) const {
    // The fades are kept by position in the list, so a record from elsewhere has none.
    std::less<const Sound*> before;
    return !sounds.empty() && !before(&s, sounds.data()) && before(&s, sounds.data() + sounds.size());
}

void AudioManager::PlaySound(Sound& s) {
    if (!IsEntry(s) || !s.source) return;
    StartCoroutine(FadeIn(IndexOf(s)));
}

engine::Coroutine AudioManager::FadeIn(size_t index) {
    while (isStopping) co_await engine::NextFrame();
    // A fade keeps its own handle on the source and a copy of the entry's volume, never a
    // reference into `sounds`, which moves when the list grows.
    if (index >= sounds.size() || !sounds[index].source) co_return;
    const engine::Ref<engine::AudioSource> handle = sounds[index].source;
    const float target = sounds[index].volume;
    const uint64_t generation = BeginFade(index, FadeKind::In);
    handle->volume = 0;
    handle->Play();
    float elapsed = 0;
    while (true) {
        engine::AudioSource* source = handle.Get();
        if (!source || FadeOf(index).generation != generation) co_return;
        elapsed += app().time().deltaTime;
        source->volume = target * std::clamp(elapsed / audioStartingTime, 0.0f, 1.0f);
        if (!source->isPlaying() || source->volume >= target) break;
        co_await engine::NextFrame();
    }
    if (auto* source = handle.Get()) source->volume = target;
    FadeOf(index).kind = FadeKind::None;
}

void AudioManager::ForcePlay(const std::string& name) {
    if (Sound* s = Find(name)) ForcePlay(*s);
}

void AudioManager::ForcePlay(Sound& s) {
    auto* source = s.source.Get();
    if (!IsEntry(s) || !source) return;
    // A running fade-in keeps rising from where it is; a fade-out ends so that the sound is heard.
    if (FadeOf(IndexOf(s)).kind == FadeKind::Out) BeginFade(IndexOf(s), FadeKind::None);
    source->Play();
}

void AudioManager::Stop(const std::string& name, bool fadeStop) {
    Sound* s = Find(name);
    if (!s) return;
    auto* source = s->source.Get();
    if (!source || !source->isPlaying()) return;
    if (fadeStop) {
        StartFadeOut(*s);
    } else {
        BeginFade(IndexOf(*s), FadeKind::None);
        source->Stop();
    }
}

void AudioManager::ForceStop(const std::string& name) {
    Sound* s = Find(name);
    if (!s) return;
    BeginFade(IndexOf(*s), FadeKind::None);
    if (auto* source = s->source.Get()) source->Stop();
}

void AudioManager::StopAllSounds() {
    auto playing = [](const Sound& s) {
        const engine::AudioSource* source = s.source.Get();
        return source && source->isPlaying();
    };
    // Marked before the fades start: a fade shorter than a frame ends within its first step, and
    // its end must be the one that clears the mark.
    if (std::any_of(sounds.begin(), sounds.end(), playing)) isStopping = true;
    for (Sound& s : sounds)
        if (playing(s)) StartFadeOut(s);
}

void AudioManager::StartFadeOut(Sound& s) {
    StartCoroutine(FadeOut(IndexOf(s)));
}

engine::Coroutine AudioManager::FadeOut(size_t index) {
    const uint64_t generation = BeginFade(index, FadeKind::Out);
    // Its own handle and volume, as for a fade-in.
    const engine::Ref<engine::AudioSource> handle = sounds[index].source;
    const float volume = sounds[index].volume;
    float elapsed = 0;
    // The ramp starts from the entry's volume, not from where a fade-in had got to.
    while (true) {
        engine::AudioSource* source = handle.Get();
        if (!source || FadeOf(index).generation != generation) co_return;
        elapsed += app().time().deltaTime;
        source->volume = volume * (1 - std::clamp(elapsed / audioStoppingTime, 0.0f, 1.0f));
        if (source->volume <= 0) break;
        co_await engine::NextFrame();
    }
    if (auto* source = handle.Get()) {
        source->Stop();
        source->volume = volume;
    }
    isStopping = false;
    FadeOf(index).kind = FadeKind::None;
}

void AudioManager::PlayButtonClickSound() {
    if (auto* source = buttonClickAudioSource.Get()) source->Play();
}
