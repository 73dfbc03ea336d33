// Peer program of render_bench: what a bare SDL2 program does to show the benchmark's picture
// once. It opens a window with a software renderer, uploads the four textures, draws the 2,000
// quads with SDL_RenderCopy, presents, writes one byte to the file descriptor given as its
// argument (the moment the parent takes as "first frame presented"), cleans up, reports its
// peak memory on the same descriptor and exits. Links SDL2 and nothing else.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "render_peer_scene.h"

int main(int argc, char** argv) {
    using namespace render_peer;
    const int signalFd = argc > 1 ? std::atoi(argv[1]) : -1;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          kScreenWidth, kScreenHeight, SDL_WINDOW_RESIZABLE);
    if (!window) return 3;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 4;
    SDL_Texture* textures[kTextures];
    for (int t = 0; t < kTextures; ++t) {
        // The renderer's native format, as a careful SDL program would upload.
        std::vector<uint8_t> px = TexturePixels(t), native(px.size());
        SDL_ConvertPixels(kSpriteSize, kSpriteSize, SDL_PIXELFORMAT_RGBA32, px.data(),
                          kSpriteSize * 4, SDL_PIXELFORMAT_ARGB8888, native.data(),
                          kSpriteSize * 4);
        textures[t] = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STATIC, kSpriteSize, kSpriteSize);
        SDL_UpdateTexture(textures[t], nullptr, native.data(), kSpriteSize * 4);
        SDL_SetTextureBlendMode(textures[t], SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int i : DrawingOrder()) {
        const Placement p = PlacementOf(i);
        SDL_Rect dst{p.left, p.top, kSpriteSize, kSpriteSize};
        SDL_RenderCopy(renderer, textures[p.texture], nullptr, &dst);
    }
    SDL_RenderPresent(renderer);
    if (signalFd >= 0) {
        const char byte = 1;
        if (write(signalFd, &byte, 1) != 1) return 5;
    }
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    ReportPeakMemory(signalFd);
    return 0;
}
