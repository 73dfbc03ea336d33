// The floor of startup_bench: the least work that puts the title on screen. It starts SDL,
// decodes the title's full-screen picture (art/title_bg.png, 1080x1920) and the first second
// of the title music (music/title.ogg), and then
// - headless (no argument): nothing more; nothing is drawn or heard without a display;
// - with --window: opens a window with SDL's accelerated renderer (software when there is
//   none), makes a texture of the picture, draws it once and presents it, and opens the audio
//   device with that second of music queued, as the least an SDL program does to show and play
//   them.
// It then writes one line to stdout ({"ok":true,"renderer":"..."}), the moment the parent takes
// as "the title is shown", and waits for its stdin to close, so that the parent can read its
// peak memory while it is still alive; then it cleans up and exits with 0. Links SDL2,
// SDL2_image and libsndfile, nothing of the engine.
//
//   startup_floor ASSETS_DIR [--window]
#include <SDL.h>
#include <SDL_image.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;

int Fail(const char* what) {
    std::printf("{\"ok\":false,\"error\":\"%s: %s\"}\n", what, SDL_GetError());
    std::fflush(stdout);
    return 1;
}

// The first second of the music as interleaved floats; empty on failure.
std::vector<float> FirstSecond(const std::string& path, int& channels) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    channels = info.channels;
    const sf_count_t frames =
        std::min<sf_count_t>(info.frames, info.samplerate > 0 ? info.samplerate : kRate);
    std::vector<float> samples(static_cast<std::size_t>(frames) *
                               static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), frames);
    sf_close(file);
    samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)) *
                   static_cast<std::size_t>(channels));
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_floor ASSETS_DIR [--window]\n");
        return 2;
    }
    const std::string assets = argv[1];
    const bool window = argc > 2 && std::strcmp(argv[2], "--window") == 0;

    if (SDL_Init(window ? SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS : SDL_INIT_EVENTS) != 0)
        return Fail("SDL_Init");
    SDL_Surface* picture = IMG_Load((assets + "/art/title_bg.png").c_str());
    if (!picture) return Fail("IMG_Load");
    int channels = 0;
    std::vector<float> music = FirstSecond(assets + "/music/title.ogg", channels);
    if (music.empty()) return Fail("music");

    std::string rendererName = "none";
    SDL_Window* win = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_AudioDeviceID device = 0;
    if (window) {
        // The size fyndle17 opens on a desktop: the profile's screen, fitted into 90% of it.
        SDL_DisplayMode desktop;
        float fit = 1.0f;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
            fit = std::min({1.0f,
                            0.9f * static_cast<float>(desktop.w) / static_cast<float>(picture->w),
                            0.9f * static_cast<float>(desktop.h) / static_cast<float>(picture->h)});
        win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(static_cast<float>(picture->w) * fit),
                               static_cast<int>(static_cast<float>(picture->h) * fit),
                               SDL_WINDOW_SHOWN);
        if (!win) return Fail("SDL_CreateWindow");
        renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) return Fail("SDL_CreateRenderer");
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0) rendererName = info.name;
        texture = SDL_CreateTextureFromSurface(renderer, picture);
        if (!texture) return Fail("SDL_CreateTextureFromSurface");
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);

        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 1024;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device) {
            SDL_QueueAudio(device, music.data(), static_cast<Uint32>(music.size() * sizeof(float)));
            SDL_PauseAudioDevice(device, 0);
        }
    }

    std::printf("{\"ok\":true,\"renderer\":\"%s\"}\n", rendererName.c_str());
    std::fflush(stdout);
    char byte;
    while (read(0, &byte, 1) > 0) {
    }

    if (device) SDL_CloseAudioDevice(device);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (win) SDL_DestroyWindow(win);
    SDL_FreeSurface(picture);
    SDL_Quit();
    return 0;
}
