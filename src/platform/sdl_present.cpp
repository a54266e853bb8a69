/*
 * Shows the shared framebuffer through an SDL renderer, uploading and redrawing the whole frame at
 * each present. Changes and window events only mark the picture as pending; present_if_due draws
 * it once the window is visible and enough time has passed. update_layout keeps the target
 * rectangle, the optional upscaling texture and the frame length in step with the window.
 * present_open has to succeed first, as the other entry points use the window and renderer it
 * stores.
 */
#include "platform/sdl_present.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/platform.h"
#include "platform/screen_buffer.h"
#include "platform/sdl_clock.h"
#include "platform/sdl_trace.h"

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* frame = nullptr;
// For a scale that is not a whole number: the frame blown up by the next whole factor with
// nearest neighbour, then brought down smoothly. Pixels stay sharp and every cell the same size.
SDL_Texture* upscaled = nullptr;
int upscale_factor = 0;
SDL_Rect target{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
double frame_interval = 1.0 / 60;
double last_present = -1e9;
bool pending = false;  // something changed that the window does not show yet
double pending_since = 0;
bool hidden = false;

void mark_pending(double now) {
    // Only the first change since the last present sets the time, so a stream of later ones cannot
    // extend the wait.
    if (!pending) pending_since = now;
    pending = true;
}

void note_changes(double now) {
    if (screen_take_dirty()) mark_pending(now);
}

void update_display_rate() {
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window);
    int hz = (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) ? mode.refresh_rate : 0;
    // An unknown rate is 0 here and, like others outside 30..360, falls back to 60 Hz.
    frame_interval = 1.0 / (hz >= 30 && hz <= 360 ? hz : 60);
}

void update_layout() {
    int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    // Without a usable output size the old layout stays and no new present is requested.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    // The smaller ratio keeps the picture inside the output with its shape intact. For 1920x1080
    // the ratios are 2.4 and 1.8, so the target is 1440x1080 with bars 240 wide at left and right.
    const double scale = std::min(static_cast<double>(w) / SCREEN_WIDTH, static_cast<double>(h) / SCREEN_HEIGHT);
    target.w = static_cast<int>(std::lround(SCREEN_WIDTH * scale));
    target.h = static_cast<int>(std::lround(SCREEN_HEIGHT * scale));
    target.x = (w - target.w) / 2;
    target.y = (h - target.h) / 2;
    const bool whole = std::fabs(scale - std::round(scale)) < 1e-9;
    // Scale 1.8 gives factor 2, a 1600x1200 texture that is then shrunk to 1440x1080. Whole scales
    // and those below 1 skip this step.
    const int factor = (whole || scale < 1) ? 0 : static_cast<int>(std::ceil(scale));
    if (factor != upscale_factor) {
        if (upscaled) SDL_DestroyTexture(upscaled);
        upscaled = nullptr;
        // Reset before the new texture is made, so a failed creation leaves no factor recorded and
        // the next layout tries again.
        upscale_factor = 0;
        if (factor > 0) {
            upscaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                         SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor);
            if (upscaled) {
                SDL_SetTextureScaleMode(upscaled, SDL_ScaleModeLinear);
                upscale_factor = factor;
            }
        }
    }
    update_display_rate();
    mark_pending(monotonic_seconds());
}

void present(double now) {
    SDL_UpdateTexture(frame, nullptr, screen_pixels(), SCREEN_WIDTH * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // If the texture cannot become the target, the frame is stretched straight onto the window
    // instead.
    if (upscaled && SDL_SetRenderTarget(renderer, upscaled) == 0) {
        SDL_RenderCopy(renderer, frame, nullptr, nullptr);
        // Back to the window, so that the next copy reads upscaled rather than drawing into it.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, upscaled, nullptr, &target);
    } else {
        SDL_RenderCopy(renderer, frame, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
    // Frames are paced from the start of a present, so a change waits at most one frame.
    last_present = now;
    pending = false;
    // The span runs from the oldest change shown to the end of this present.
    trace_event("present", pending_since, monotonic_seconds());
}

}  // namespace

SDL_Window* present_open(bool windowed) {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Kelvaran", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH, SCREEN_HEIGHT,
                              flags);
    if (!window) {
        std::fprintf(stderr, "kelvaran: cannot open the window: %s\n", SDL_GetError());
        return nullptr;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    // A renderer without the target-texture flag is still accepted, because present can draw
    // without upscaled.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer)
        frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                  SCREEN_HEIGHT);
    // frame is null if either the renderer or the texture failed, so both cases are undone here
    // and the pointers go back to null.
    if (!frame) {
        std::fprintf(stderr, "kelvaran: cannot draw in the window: %s\n", SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        window = nullptr;
        renderer = nullptr;
        return nullptr;
    }
    SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    update_layout();
    return window;
}

void present_if_due(double now, bool waiting) {
    note_changes(now);
    if (!pending || hidden || now - last_present < frame_interval) return;
    // A game still drawing must let its oldest change age by a full frame, which gives it time to
    // finish; a waiting game is shown as soon as the display's frame has passed.
    if (waiting || now - pending_since >= frame_interval) present(now);
}

double present_next_due(double now) {
    note_changes(now);
    if (!pending || hidden) return std::numeric_limits<double>::infinity();
    // An overdue present yields now, never a time in the past.
    return std::max(now, last_present + frame_interval);
}

void present_toggle_fullscreen() {
    // The desktop full screen flag includes this bit, so both kinds of full screen are recognised.
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    update_layout();
}

void present_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // Pending changes are kept while hidden and shown after the window comes back.
            hidden = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            hidden = false;
            mark_pending(monotonic_seconds());
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The framebuffer may not have changed, but the window's contents may be lost, so a
            // present is requested anyway.
            mark_pending(monotonic_seconds());
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            update_layout();
            break;
        default:
            break;
    }
}
