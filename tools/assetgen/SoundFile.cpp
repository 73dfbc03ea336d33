/*
 * Carries interleaved stereo float samples to and from disk through libsndfile. Writing takes the
 * format from the path's ending, so an unsupported ending throws before anything is opened.
 * Reading accepts one rate and one or two channels, and hands back stereo either way. Both report
 * a failed open or a short transfer by throwing with the path in the message.
 */
#include "SoundFile.h"

#include <sndfile.h>

#include <stdexcept>

#include "Dsp.h"

namespace assetgen {

void WriteSound(const std::string& path, const std::vector<float>& samples) {
    const auto endsWith = [&](const char* ext) {
        const std::string e(ext);
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    if (endsWith(".ogg"))
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (endsWith(".wav"))
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else
        throw std::runtime_error(path + ": the extension must be .ogg or .wav");
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle to ask after a failed open; a null one makes sf_strerror describe that
    // failure.
    if (!file) throw std::runtime_error(path + ": cannot be written: " + sf_strerror(nullptr));
    if (info.format & SF_FORMAT_VORBIS) {
        double quality = 0.5;  // libsndfile's 0..1 scale; about 160 kbit/s for stereo
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    } else {
        // Round to the nearest step instead of truncating, and never wrap past full scale.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    // A frame is one left and one right sample, so 96000 floats are 48000 frames; an odd float at
    // the end is not written.
    const auto frames = static_cast<sf_count_t>(samples.size() / 2);
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    // Closing can still flush data, so its result counts as part of the write.
    const int closed = sf_close(file);
    if (written != frames || closed != 0) throw std::runtime_error(path + ": writing failed");
}

std::vector<float> ReadSound(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error(path + ": cannot be read: " + sf_strerror(nullptr));
    if (info.samplerate != kRate || info.channels < 1 || info.channels > 2 || info.frames < 0) {
        sf_close(file);
        throw std::runtime_error(path + ": not a mono or stereo file at 48 kHz");
    }
    std::vector<float> raw(static_cast<std::size_t>(info.frames) *
                           static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, raw.data(), info.frames);
    sf_close(file);
    if (read != info.frames) throw std::runtime_error(path + ": reading failed");
    if (info.channels == 2) return raw;
    std::vector<float> stereo(raw.size() * 2);
    // Each mono sample lands in two neighbouring slots: raw[3] goes to stereo[6] and stereo[7].
    for (std::size_t i = 0; i < raw.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = raw[i];
    return stereo;
}

}  // namespace assetgen
