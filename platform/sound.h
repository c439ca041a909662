// WavePlay's sound layer: plays a WAVE file image from memory, at once, the latest sound winning.
#pragma once

#include <QByteArray>
#include <memory>

namespace mirelo::platform {

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();  // stops playback; the sound thread and its stream stay for the next player
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Starts playing the WAVE image and returns at once; a sound still playing is cut off.
    // Data that cannot be played plays nothing. The bytes are copied: the caller may release them.
    void play(const QByteArray& waveFile);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirelo::platform
