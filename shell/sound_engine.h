// The sound layer's side that talks to the sound server, kept in a module of its own
// (mirelo-sound.so beside the program) that the sound thread loads once the game window is up,
// so that the program starts without Qt Multimedia and the sound server's libraries.
#pragma once

#include <QByteArray>
#include <memory>

namespace mirelo::shell {

// A private copy of one sound's samples, ready for the sink.
struct PcmClip {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
    QByteArray pcm;
};

// Lives on the sound thread and is only ever touched there.
class SoundEngine {
public:
    virtual ~SoundEngine() = default;  // stops playback before the clip it reads goes
    // Connects to the sound server ahead of the first sound, so that it starts sooner.
    virtual void warmUp() = 0;
    // Cuts off what is playing and starts `clip`; a null clip leaves silence.
    virtual void play(const std::shared_ptr<const PcmClip>& clip) = 0;
};

}  // namespace mirelo::shell

// The module's one entry point: a new engine, owned by the caller.
inline constexpr char kSoundEngineEntry[] = "mirelo_sound_engine_create";
using SoundEngineFactory = mirelo::shell::SoundEngine* (*)();
