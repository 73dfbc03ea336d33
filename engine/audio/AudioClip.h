// AudioClip: immutable PCM samples (mono or stereo) at the mixer's rate.
//
// Clips are shared, never copied: AudioClipPtr is a shared pointer to a const clip, held by
// whoever plays it (a source, the mixer while it sounds) and by the game's tables. Since a
// clip never changes after it is made, the audio thread reads it without a lock.
//
// Making one: Load() reads WAV, OGG (Vorbis) and the other formats libsndfile knows; a file
// that cannot be read (missing, not audio, more than two channels) gives a warning in the log
// and a null clip, which every player treats as silence. FromSamples() takes samples made in
// memory (synthesised sounds, tests). Both convert to kAudioSampleRate with linear
// interpolation, once, at creation.
//
// Streaming: Stream() is for long music. It decodes the first kStreamHeadSeconds at once and
// keeps the file open; the rest is decoded while it plays, a window of kStreamWindowFrames at a
// time into a ring of kStreamWindows, so a streamed clip holds about a second of samples instead
// of the whole piece. The windows lie end to end after the head. By default (StreamDecode::Ahead)
// a thread of the clip's own decodes them ahead of the reader: while the reader is in the head
// it fills the first windows, while it is in a window the next ones, so the reader (the mixer,
// under its lock) only copies frames already decoded. A loop goes back to the head, which stays
// decoded, and meanwhile the worker decodes the file again from its start up to the first
// window (the decoder only goes forward or back to the start, where it gives exactly Load's
// samples; a seek into the middle of a Vorbis file may not). A read that reaches a window not yet
// decoded (a jump, or a worker that fell behind) waits for the worker to
// decode it and counts the wait (streamWaits()); it never plays silence in its place, so what a
// clip gives never depends on how fast the worker ran. StreamDecode::OnRead decodes in the reader's
// call instead, when it reaches a window (no thread; also what a clip falls back to when its
// thread cannot start). Only a file at the mixer's rate is streamed (others, and short ones, are
// loaded whole as by Load). The samples are those Load gives. data() of a streamed clip is its
// head only; players read any clip through Frames(). A streamed clip is read by one mixer and
// one voice at a time: the frames Frames() points to stay valid until its next call (the mixer
// reads under its own lock), and two voices far apart in one clip would take each other's
// windows (every read a wait). A voice that is not heard keeps the decoder with it through
// KeepUpWith. A read that fails later on (the file went away) gives silence for that window. The
// clip's destructor waits for the window being decoded, if any (at most one window's decode).
//
// Misuse: FromSamples with a channel count other than 1 or 2, a rate that is not positive or
// a sample count that is not a whole number of frames asserts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
  public:
    // `interleaved` holds frames of `channels` samples each, at `sampleRate`.
    static AudioClipPtr FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                    int sampleRate);
    // Null (with a warning) when the file cannot be decoded. The clip is named after the file's
    // stem ("music/title.ogg" gives "title").
    static AudioClipPtr Load(const std::filesystem::path& path);
    // Where a streamed clip's windows are decoded (above).
    enum class StreamDecode : uint8_t { Ahead, OnRead };
    // Decodes the head now and the rest while playing (above); null (with a warning) when the
    // file cannot be decoded.
    static AudioClipPtr Stream(const std::filesystem::path& path,
                               StreamDecode decode = StreamDecode::Ahead);
    static constexpr double kStreamHeadSeconds = 1.0;
    static constexpr std::size_t kStreamWindowFrames = 4096;
    static constexpr std::size_t kStreamWindows = 4;

    ~AudioClip();

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    // Always kAudioSampleRate; `sourceRate` is what the samples had before conversion.
    int frequency() const;
    int sourceRate() const { return sourceRate_; }
    // Length in sample frames and in seconds.
    std::size_t samples() const { return frames_; }
    double length() const;
    // Interleaved frames, channels() samples each (a streamed clip: the head).
    std::span<const float> data() const { return data_; }
    bool streamed() const { return stream_ != nullptr; }
    // Streamed: reads that found their window not decoded yet (Ahead: and waited for it; OnRead:
    // every window reached). 0 for a clip in memory.
    std::size_t streamWaits() const;
    // Points `frames` at the interleaved frames from `position` on and returns how many follow
    // there, at most `wanted`: at least one while position < samples(), else 0.
    std::size_t Frames(uint64_t position, std::size_t wanted, const float*& frames) const;
    // A voice that goes on without being heard (muted, at volume 0) is at `position`: a
    // streamed clip has the windows from there decoded ahead, as if it were read, so that the
    // voice is heard again without waiting for the decoder. Never waits: when the decoder holds
    // the lock just then, the next call asks. Nothing for a clip in memory.
    void KeepUpWith(uint64_t position) const;
    // Whether Frames(position) would give frames at once, with nothing to decode or wait for
    // (always for a clip in memory). Takes the clip's lock briefly.
    bool ReadyAt(uint64_t position) const;

  private:
    struct StreamState;
    AudioClip(std::string name, std::vector<float> data, int channels, int sourceRate);

    std::string name_;
    std::vector<float> data_;
    int channels_ = 1;
    int sourceRate_ = 0;
    std::size_t frames_ = 0;
    std::unique_ptr<StreamState> stream_;
};

// Linear-interpolation resampling of interleaved frames; exposed for tests and tools.
std::vector<float> ResampleLinear(std::span<const float> interleaved, int channels, int fromRate,
                                  int toRate);

}  // namespace engine
