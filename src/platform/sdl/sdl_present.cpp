/*
 * Copies the shared framebuffer to an SDL window, either through the window surface or through a
 * renderer, and decides when that happens. Drawing shows up as dirty state, which note_changes
 * turns into a pending mark with a time; present_if_due weighs that mark against the display's
 * frame length, and present takes the renderer path when renderer is set. Layout and exposure
 * events draw nothing themselves: they set redraw_all or resend_all and leave the work to the next
 * due present. present_open must succeed before the other entry points are used, since they work
 * on the window it stores.
 */
#include "platform/sdl/sdl_present.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/common/screen_buffer.h"
#include "platform/host/monotonic_clock.h"
#include "platform/platform.h"
#include "platform/sdl/picture_scale.h"
#include "platform/sdl/sdl_trace.h"
#include "platform/sdl/sdl_window_size.h"

namespace {

// Past this many rectangles one update of the whole window is cheaper than many small ones.
constexpr int MAX_RECTS = 256;

SDL_Window* window = nullptr;
bool integer_scale = false;
// The picture is kept at the output size in the window surface and only changed cells are redone.
// A renderer (SDL_RENDER_DRIVER set, or no usable window surface) redraws the whole frame instead.
SDL_Surface* surface = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* frame = nullptr;
// Renderer only, for a scale that is not a whole number: the frame blown up by the next whole
// factor with nearest neighbour, then brought down smoothly.
SDL_Texture* upscaled = nullptr;
int upscale_factor = 0;
SDL_Rect target{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
PictureLayout layout;
ChannelShifts shifts;
bool redraw_all = true;   // the output size or mode changed: every pixel is redone
bool resend_all = false;  // exposed: the surface is right, the window lost it
std::vector<PixelRect> rects;
double frame_interval = 1.0 / 60;
double last_present = -1e9;
bool pending = false;  // something changed that the window does not show yet
double pending_since = 0;
bool hidden = false;

void mark_pending(double now) {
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
    // A rate outside 30..360, including the 0 that stands for an unreadable display, counts as 60
    // Hz: 144 gives about 6.9 ms a frame, 0 about 16.7 ms.
    frame_interval = 1.0 / (hz >= 30 && hz <= 360 ? hz : 60);
}

void update_renderer_layout() {
    int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    // An unreadable or empty output size keeps the previous layout, target and texture.
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    layout = picture_layout(w, h, integer_scale);
    target = SDL_Rect{layout.x, layout.y, layout.width, layout.height};
    const double scale = static_cast<double>(layout.width) / SCREEN_WIDTH;
    const bool whole = std::fabs(scale - std::round(scale)) < 1e-9;
    // A picture 1200 wide has scale 1.5 and factor 2, so the frame passes through a 1600x1200
    // texture. One 1600 wide is exactly 2 and needs none, and below 1 the frame is shrunk
    // directly.
    const int factor = (whole || scale < 1) ? 0 : static_cast<int>(std::ceil(scale));
    // Scales 1.1 and 1.9 share factor 2, so resizing between them keeps the texture. If creation
    // fails, the factor stays 0: present_renderer draws the frame directly and the next layout
    // tries again.
    if (factor != upscale_factor) {
        if (upscaled) SDL_DestroyTexture(upscaled);
        upscaled = nullptr;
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
}

void update_layout() {
    // On the surface path the layout is worked out later, in fetch_surface, when it meets a new
    // surface or size.
    if (renderer) update_renderer_layout();
    redraw_all = true;
    update_display_rate();
    mark_pending(monotonic_seconds());
}

// PixelRect has SDL_Rect's layout, but a copy keeps the two types apart.
void update_window_rects() {
    // Static so that its storage is reused from one present to the next.
    static std::vector<SDL_Rect> areas;
    areas.clear();
    for (const PixelRect& r : rects) areas.push_back(SDL_Rect{r.x, r.y, r.width, r.height});
    SDL_UpdateWindowSurfaceRects(window, areas.data(), static_cast<int>(areas.size()));
}

// The scaling code writes whole uint32_t pixels with one shift per channel, so only four-byte
// formats with a full eight bits each of red, green and blue will do. A 16-bit surface is refused,
// and present_open then turns to a renderer.
bool shifts_for(const SDL_PixelFormat* format, ChannelShifts& out) {
    if (format->BytesPerPixel != 4 || format->Rloss || format->Gloss || format->Bloss) return false;
    out = ChannelShifts{format->Rshift, format->Gshift, format->Bshift};
    return true;
}

// The window surface for this present; a new one (a new size) means redoing every pixel.
bool fetch_surface() {
    SDL_Surface* now = SDL_GetWindowSurface(window);
    if (!now || !shifts_for(now->format, shifts)) return false;
    // The size is compared as well as the pointer, because a new surface can be allocated at the
    // old one's address.
    if (now != surface || now->w != layout.output_width || now->h != layout.output_height) {
        surface = now;
        layout = picture_layout(surface->w, surface->h, integer_scale);
        redraw_all = true;
    }
    return true;
}

void present_surface() {
    if (!fetch_surface()) return;
    auto* out = static_cast<uint32_t*>(surface->pixels);
    // SDL counts the pitch in bytes, while out steps in four-byte pixels: 3200 becomes 800.
    const int pitch = surface->pitch / 4;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    rects.clear();
    // fetch_surface may have just set redraw_all, so this test has to come after it.
    if (redraw_all) {
        // The picture may not fill the surface; without this fill the bars around it would keep
        // old pixels.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scale_area(screen_pixels(), layout, 0, 0, layout.width, layout.height, out, pitch, shifts);
        screen_clear_dirty_cells();
    } else {
        scale_changed_cells(screen_pixels(), screen_dirty_cells(), layout, out, pitch, shifts, rects);
        screen_clear_dirty_cells();
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // A plain resend relies on the pixels still held in the surface. Otherwise 256 rectangles are
    // sent as a list, 257 as the whole window, and an empty list sends nothing.
    if (redraw_all || resend_all || rects.size() > MAX_RECTS)
        SDL_UpdateWindowSurface(window);
    else if (!rects.empty())
        update_window_rects();
    redraw_all = resend_all = false;
}

// The frame texture keeps its pixels between presents, so only changed runs are uploaded. The
// window is still composed in full each time, because SDL does not promise that the back buffer
// survives SDL_RenderPresent.
void present_renderer() {
    rects.clear();
    if (redraw_all) {
        SDL_UpdateTexture(frame, nullptr, screen_pixels(), SCREEN_WIDTH * 4);
        screen_clear_dirty_cells();
    } else {
        changed_runs(screen_dirty_cells(), rects);
        screen_clear_dirty_cells();
        for (const PixelRect& r : rects) {
            const SDL_Rect area{r.x, r.y, r.width, r.height};
            // The source starts at the run's first pixel but keeps the stride of a full row: a run
            // at x 16, y 32 starts at pixel 32 * 800 + 16 = 25616.
            SDL_UpdateTexture(frame, &area, screen_pixels() + r.y * SCREEN_WIDTH + r.x, SCREEN_WIDTH * 4);
        }
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (upscaled && SDL_SetRenderTarget(renderer, upscaled) == 0) {
        SDL_RenderCopy(renderer, frame, nullptr, nullptr);
        // The window must be the target again before the second copy, or upscaled would be drawn
        // onto itself.
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_RenderCopy(renderer, upscaled, nullptr, &target);
    } else {
        SDL_RenderCopy(renderer, frame, nullptr, &target);
    }
    SDL_RenderPresent(renderer);
    redraw_all = resend_all = false;
}

void present(double now) {
    if (renderer)
        present_renderer();
    else
        present_surface();
    // Frames are paced from the start of a present, so a change waits at most one frame.
    last_present = now;
    pending = false;
    // pending_since still holds the time of the oldest change just shown, so the traced span
    // covers its whole wait and the drawing.
    trace_event("present", pending_since, monotonic_seconds());
}

bool open_renderer() {
    // A renderer able to draw into textures is preferred for the upscaling step; any other is
    // accepted after it.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer)
        frame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, SCREEN_WIDTH,
                                  SCREEN_HEIGHT);
    // frame starts out null, so this one test catches a failed renderer as well as a failed
    // texture.
    if (!frame) {
        std::fprintf(stderr, "kelvaran: cannot draw in the window: %s\n", SDL_GetError());
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    SDL_SetTextureScaleMode(frame, SDL_ScaleModeNearest);
    return true;
}

}  // namespace

SDL_Window* present_open(const ScreenRequest& request) {
    integer_scale = request.integer_scale;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!request.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int multiple = request.windowed ? window_multiple(request.scale) : 1;
    window = SDL_CreateWindow("Kelvaran", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, SCREEN_WIDTH * multiple,
                              SCREEN_HEIGHT * multiple, flags);
    if (!window) {
        std::fprintf(stderr, "kelvaran: cannot open the window: %s\n", SDL_GetError());
        return nullptr;
    }
    // Done after creation because the pixel density is measured on an existing window.
    if (request.windowed) size_window_in_pixels(window, request.scale);
    const char* driver = std::getenv("SDL_RENDER_DRIVER");
    const bool wants_renderer = driver && *driver;
    // A non-empty SDL_RENDER_DRIVER means the window surface is not even requested. When
    // fetch_surface does succeed, it has already worked out the first layout.
    if (wants_renderer || !fetch_surface()) {
        surface = nullptr;
        if (!open_renderer()) {
            SDL_DestroyWindow(window);
            window = nullptr;
            return nullptr;
        }
    }
    update_layout();
    return window;
}

void present_if_due(double now, bool waiting) {
    note_changes(now);
    if (!pending || hidden || now - last_present < frame_interval) return;
    // At 60 Hz, with a present at 1.000 and a change at 1.010, a waiting game is shown from about
    // 1.017, one still drawing from about 1.027.
    if (waiting || now - pending_since >= frame_interval) present(now);
}

double present_next_due(double now) {
    note_changes(now);
    if (!pending || hidden) return std::numeric_limits<double>::infinity();
    // Counts only the gap since the last present, not the extra frame that present_if_due asks of
    // a game that is not waiting.
    return std::max(now, last_present + frame_interval);
}

void present_toggle_fullscreen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test
    // recognises the desktop mode too.
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    update_layout();
}

void present_change(int scale, bool whole_multiples) {
    integer_scale = whole_multiples;
    // Full screen, SDL keeps the size for when the window comes back; a maximised window stays so.
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (!(flags & SDL_WINDOW_MAXIMIZED)) {
        const int multiple = window_multiple(scale);
        SDL_SetWindowSize(window, SCREEN_WIDTH * multiple, SCREEN_HEIGHT * multiple);
        if (!(flags & SDL_WINDOW_FULLSCREEN)) size_window_in_pixels(window, scale);
    }
    update_layout();
}

void present_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // Changes made while hidden still become pending; they are held back until the window
            // returns.
            hidden = true;
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            hidden = false;
            resend_all = true;
            mark_pending(monotonic_seconds());
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            resend_all = true;
            mark_pending(monotonic_seconds());
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // Moving to another display can change the refresh rate as well as the output size,
            // and update_layout reads both again.
            update_layout();
            break;
        default:
            break;
    }
}
