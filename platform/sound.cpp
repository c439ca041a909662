// WavePlay's sound layer: parses and copies the sound at once, plays it on a thread of its own,
// one for the whole run, shared by the game windows that come and go.
//
// Everything that talks to the sound server (loading the sound module, connecting, the one
// stream every sound goes through) runs on the sound thread, so a slow or stalled server can
// never hold up the game tick: play() only parses, copies and hands the copy over. Requests that
// pile up while the thread is busy collapse into the latest one, which is the one that would be
// heard anyway. The server's side lives in the module mirelo-sound.so
// (platform/sound_engine.cpp), which the thread loads when it starts; without it the game is
// silent.
#include "platform/sound.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/sound_engine.h"
#include "platform/wave.h"

namespace mirelo::platform {
namespace {

// The destructor waits this long for the sound thread to stop playback and leave the server.
// Should the thread be held for longer (by a module that hangs on loading, say), it keeps
// everything it can still touch, which then owns nothing of the caller's.
constexpr int kShutdownWaitMs = 500;

// Names another sound module (tests); by default the installed or the built one.
constexpr char kModuleVariable[] = "MIRELO_SOUND_MODULE";

std::shared_ptr<const PcmClip> makeClip(const QByteArray& waveFile) {
    const auto image = parseWave(
        std::as_bytes(std::span(waveFile.constData(), static_cast<std::size_t>(waveFile.size()))));
    if (!image.ok() || image.samples.empty()) return nullptr;
    auto clip = std::make_shared<PcmClip>();
    clip->sampleRate = static_cast<int>(image.format.sampleRate);
    clip->channels = image.format.channels;
    clip->bitsPerSample = image.format.bitsPerSample;
    // A deep copy: the caller's array may be raw data over a buffer it is about to release.
    clip->pcm = QByteArray(reinterpret_cast<const char*>(image.samples.data()),
                           static_cast<qsizetype>(image.samples.size()));
    return clip;
}

// Where the sound module may be: the one the environment names, else the one the program's
// files locate.
QStringList moduleCandidates() {
    const QString named = qEnvironmentVariable(kModuleVariable);
    if (!named.isEmpty()) return {named};
    if (!QCoreApplication::instance()) return {};
    return {ProgramFiles::running().soundModule()};
}

// Loads the module and makes its engine; null, and the game silent, when there is none. The
// module stays loaded for the rest of the run.
std::unique_ptr<SoundEngine> loadEngine() {
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo::exists(path)) continue;
        QLibrary module(path);
        auto create = reinterpret_cast<SoundEngineFactory>(module.resolve(kSoundEngineEntry));
        if (create) return std::unique_ptr<SoundEngine>(create());
    }
    return nullptr;
}

// The one sound thread of the process, shared by every player: the game windows of a run come and
// go, the connection to the server and its one stream stay.
class SoundThread final : public SoundRequests {
public:
    SoundThread() {
        thread_.reset(QThread::create([this] { serve(); }));
        thread_->setObjectName(QStringLiteral("sound"));
        thread_->start();
    }

    Request take() override {
        std::lock_guard lock(mutex_);
        Request next;
        next.quit = asked_.quit;  // a thread that is going stays going
        return std::exchange(asked_, std::move(next));
    }

    void request(std::shared_ptr<const PcmClip> clip) {
        std::lock_guard lock(mutex_);
        asked_.any = true;
        asked_.clip = std::move(clip);
        if (engine_) engine_->wake();
    }

    // Stops playback and leaves the server; returns once the thread has ended, or after a while
    // with the thread left to itself (it then owns nothing of anyone else's).
    void end() {
        {
            std::lock_guard lock(mutex_);
            asked_.any = true;
            asked_.quit = true;
            asked_.clip.reset();
            if (engine_) engine_->wake();
        }
        if (!thread_) return;
        if (thread_->wait(QDeadlineTimer(kShutdownWaitMs))) {
            thread_.reset();
            return;
        }
        (void)thread_.release();
        // The libraries' own teardown would pull things away from under it.
        endWithoutTeardownAtExit();
    }

private:
    // The sound thread: loads the module and runs its engine until the end.
    void serve() {
        const std::unique_ptr<SoundEngine> made = loadEngine();
        if (!made) return;  // silent: requests are kept, and dropped at the end
        {
            std::lock_guard lock(mutex_);
            engine_ = made.get();
        }
        made->run(*this);
        std::lock_guard lock(mutex_);
        engine_ = nullptr;
    }

    std::unique_ptr<QThread> thread_;
    std::mutex mutex_;  // guards the two below, held only briefly
    Request asked_;
    SoundEngine* engine_ = nullptr;  // while the engine runs; woken on every request
};

// Made with the first player and ended with the application, before Qt's own teardown. It is
// never freed: a player made after that finds it ended, and stays silent.
SoundThread& soundThread() {
    static SoundThread* const shared = [] {
        auto* made = new SoundThread;
        if (QCoreApplication::instance()) qAddPostRoutine([] { soundThread().end(); });
        return made;
    }();
    return *shared;
}

}  // namespace

struct SoundPlayer::Impl {
    SoundThread& sound = soundThread();
};

SoundPlayer::SoundPlayer() : impl_(std::make_unique<Impl>()) {}

SoundPlayer::~SoundPlayer() { stop(); }

void SoundPlayer::play(const QByteArray& waveFile) { impl_->sound.request(makeClip(waveFile)); }

void SoundPlayer::stop() { impl_->sound.request(nullptr); }

}  // namespace mirelo::platform
