/*
 * Builds a complete WAV image in memory, header first and then the samples, and writes it to disk
 * in one go. The small Put helpers append each field byte by byte, so the result does not depend
 * on the host's byte order. The length check comes before the file is opened, so a recording that
 * is too long leaves an existing file untouched.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// RIFF is little-endian whatever the host is.
void Put16(std::vector<unsigned char>& b, uint32_t v) {
    // Low byte first: 44100 is 0xAC44 and is stored as 44 AC.
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void Put32(std::vector<unsigned char>& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
// The array type accepts a four-letter literal with its terminator; only the four letters are
// written.
void PutTag(std::vector<unsigned char>& b, const char (&tag)[5]) {
    b.insert(b.end(), tag, tag + 4);
}

constexpr uint32_t kFormatPcm = 1;
constexpr uint32_t kFormatFloat = 3;

}  // namespace

bool WriteWav(const std::filesystem::path& path, std::span<const float> interleaved, int channels,
              int sampleRate, WavFormat format) {
    ENGINE_ASSERT(channels >= 1 && sampleRate >= 1,
                  "WriteWav needs at least one channel and a positive rate");
    ENGINE_ASSERT(interleaved.size() % static_cast<std::size_t>(channels) == 0,
                  "WriteWav got a sample count that is not a whole number of frames");
    const uint32_t bytesPerSample = format == WavFormat::Pcm16 ? 2 : 4;
    // Widened to 64 bits before multiplying, so the limit check sees the true size.
    const uint64_t dataBytes64 = static_cast<uint64_t>(interleaved.size()) * bytesPerSample;
    // The RIFF size fields are 32 bits; leave room for the header.
    if (dataBytes64 > std::numeric_limits<uint32_t>::max() - 64u) {
        Log::Warning("audio: cannot write '" + path.string() + "': too long for a WAV file");
        return false;
    }
    const auto dataBytes = static_cast<uint32_t>(dataBytes64);
    const auto ch = static_cast<uint32_t>(channels);
    const auto rate = static_cast<uint32_t>(sampleRate);
    // Bytes per frame: stereo Pcm16 gives 2 * 2 = 4, and at 48000 Hz a byte rate of 192000.
    const uint32_t blockAlign = ch * bytesPerSample;
    const bool isFloat = format == WavFormat::Float32;

    std::vector<unsigned char> out;
    out.reserve(64 + dataBytes);
    // Non-PCM formats carry a cbSize field and a fact chunk with the frame count.
    const uint32_t fmtBytes = isFloat ? 18 : 16;
    const uint32_t factBytes = isFloat ? 12 : 0;
    PutTag(out, "RIFF");
    // Counts everything after this field: 36 + dataBytes for Pcm16, 50 + dataBytes for Float32. It
    // must agree with the chunks written below.
    Put32(out, 4 + (8 + fmtBytes) + factBytes + (8 + dataBytes));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, fmtBytes);
    Put16(out, isFloat ? kFormatFloat : kFormatPcm);
    Put16(out, ch);
    Put32(out, rate);
    Put32(out, rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, bytesPerSample * 8);
    if (isFloat) {
        Put16(out, 0);
        PutTag(out, "fact");
        Put32(out, 4);
        // Frames, not samples: 9600 stereo samples are 4800 frames.
        Put32(out, static_cast<uint32_t>(interleaved.size() / ch));
    }
    PutTag(out, "data");
    // Samples take 2 or 4 bytes, so the chunk length is even and needs no RIFF pad byte.
    Put32(out, dataBytes);
    for (float s : interleaved) {
        if (isFloat) {
            Put32(out, std::bit_cast<uint32_t>(s));
        } else {
            // NaN would pass through clamp and has no meaningful integer value, so it becomes
            // silence.
            float c = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
            // The scale is symmetric: -1 gives -32767, and 0.5 gives 16383.5, rounded to 16384.
            auto v = static_cast<int16_t>(std::lround(c * 32767.0f));
            Put16(out, static_cast<uint16_t>(v));
        }
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        file.write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));
        // Closing flushes the buffered bytes, so a failure at that point still shows in the check
        // below.
        file.close();
    }
    if (!file) {
        Log::Warning("audio: cannot write '" + path.string() + "': " + std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace engine
