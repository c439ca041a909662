// The sound layer's side that talks to the sound server, kept in a module of its own
// (mirelo-sound.so beside the program) that the sound thread loads once the game window is up,
// so that the program starts without it.
#pragma once

#include <QByteArray>
#include <memory>

namespace mirelo::platform {

// A private copy of one sound's samples, ready for the sink.
struct PcmClip {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
    QByteArray pcm;
};

// What the sound thread's loop is asked to do, kept by the player.
class SoundRequests {
public:
    struct Request {
        bool any = false;                     // something was asked since the last take()
        bool quit = false;                    // the player is going away
        std::shared_ptr<const PcmClip> clip;  // the latest sound asked for; null for silence
    };
    virtual ~SoundRequests() = default;
    // Everything asked since the last call, collapsed into the latest request.
    virtual Request take() = 0;
};

// Lives on the sound thread; only wake() may be called from elsewhere.
class SoundEngine {
public:
    virtual ~SoundEngine() = default;
    // The sound thread's loop: connects to the server at once, then plays what is asked, each
    // new sound cutting off the one before, until a request says quit. Between sounds it sleeps
    // without a timer; it returns with playback stopped.
    virtual void run(SoundRequests& requests) = 0;
    // Any thread: makes run() take the requests again.
    virtual void wake() = 0;
};

}  // namespace mirelo::platform

// The module's one entry point: a new engine, owned by the caller.
inline constexpr char kSoundEngineEntry[] = "mirelo_sound_engine_create";
using SoundEngineFactory = mirelo::platform::SoundEngine* (*)();
