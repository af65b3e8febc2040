// What showing a 640x480 window costs a frame: a pump that paints the window
// (a blit of a rendered picture, as the 3-D view's paint does) with and
// without a screen, and, for comparison, the same picture put on the screen
// through a software SDL renderer and a streaming texture instead of the
// window's surface. And the hot paths of input and text: a mouse message
// found, posted and dispatched to a window five levels deep, and a line of
// text drawn.
//
// The screen is the one SDL_VIDEODRIVER names; without it SDL's dummy driver
// (the conversion into the window's surface, no display). For the figures on
// X11: SDL_VIDEODRIVER=x11 xvfb-run -a build/bin/... (or any X display).
#include "windriver.h"
#include "window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int width = 640, height = 480;

// A rendered picture: a colour ramp, so that no pixel is like its neighbour.
const std::vector<uint32_t> &picture() {
    static const std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p[size_t(y) * width + x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 |
                                           uint32_t(y & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
        return p;
    }();
    return pixels;
}

LRESULT blitProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
    PAINTSTRUCT ps;
    QeDC *dc = BeginPaint(hwnd, &ps);
    qeWinBlit(dc, 0, 0, width, height, picture().data(), width);
    EndPaint(hwnd, &ps);
    return 0;
}

void paintFrames(benchmark::State &state, bool screen) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    static const WNDCLASSA cls{"BenchBlit", blitProc};
    RegisterClassA(&cls);
    QeWinDisplay *display = qeWinOpenDisplay(screen ? 0 : 1);
    HWND top = qeWinCreateTopLevel(display, "BenchBlit", "bench", width, height, nullptr);
    if (screen && !qeWinOnScreen(top)) state.SkipWithError(qeWinNoScreenReason(display));
    uint64_t now = 0;
    for (auto _ : state) {
        InvalidateRect(top, nullptr, 1);
        qeWinPump(display, now += 20);
    }
    qeWinCloseDisplay(display);
}

void BM_PaintHeadless(benchmark::State &state) {
    paintFrames(state, false);
}
BENCHMARK(BM_PaintHeadless)->Unit(benchmark::kMillisecond);

// The path the window layer takes: paint, then the window's surface.
void BM_PaintAndPresentThroughTheWindowSurface(benchmark::State &state) {
    paintFrames(state, true);
}
BENCHMARK(BM_PaintAndPresentThroughTheWindowSurface)->Unit(benchmark::kMillisecond);

// The other path weighed: a software renderer with a streaming texture.
void BM_PresentThroughASoftwareRenderer(benchmark::State &state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    QeWinDisplay *display = qeWinOpenDisplay(0); // the layer's video set-up, off GL
    SDL_Window *window = SDL_CreateWindow("bench", 0, 0, width, height, 0);
    SDL_Renderer *renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture *texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                                        SDL_TEXTUREACCESS_STREAMING, width, height)
                                    : nullptr;
    if (!texture) state.SkipWithError(SDL_GetError());
    for (auto _ : state) {
        if (!texture) break;
        SDL_UpdateTexture(texture, nullptr, picture().data(), width * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    qeWinCloseDisplay(display);
}
BENCHMARK(BM_PresentThroughASoftwareRenderer)->Unit(benchmark::kMillisecond);

LRESULT quietProc(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    return message == WM_PAINT ? 0 : DefWindowProcA(hwnd, message, wparam, lparam);
}

// A move at a point of the deepest of five nested windows: hit test, post,
// and the pump's dispatch.
void BM_MouseToAWindowFiveLevelsDeep(benchmark::State &state) {
    WNDCLASSA cls{"BenchNested", quietProc};
    RegisterClassA(&cls);
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND top = qeWinCreateTopLevel(display, nullptr, "", width, height, nullptr);
    HWND w = top;
    for (int level = 0; level < 5; ++level)
        w = CreateWindowExA(0, "BenchNested", "", WS_CHILD | WS_VISIBLE, 10, 10, 500 - level * 50,
                            400 - level * 50, w, nullptr);
    qeWinPump(display, 0);
    for (auto _ : state) {
        qeWinDriverMouse(top, WM_MOUSEMOVE, 100, 100);
        benchmark::DoNotOptimize(qeWinPump(display, 0));
    }
    qeWinCloseDisplay(display);
    UnregisterClassA("BenchNested");
}
BENCHMARK(BM_MouseToAWindowFiveLevelsDeep);

// Nine characters of 14-pixel text into a picture.
void BM_TextOutNineCharacters(benchmark::State &state) {
    std::vector<uint32_t> pixels(320 * 40);
    QeDC *dc = qeWinCreatePixelDC(pixels.data(), 320, 40, 320);
    HFONT font = CreateFontA(14, 0, 0, 0, 0, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextOutA(dc, 4, 4, "Loading..", 9));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    qeWinDeletePixelDC(dc);
}
BENCHMARK(BM_TextOutNineCharacters);

} // namespace
