// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <poll.h>
#include <wayland-client.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

long long Pixels(const OutputSize &size)
{
    return static_cast<long long>(size.width) * size.height;
}

void LargestFirst(std::vector<OutputSize> &sizes)
{
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const OutputSize &one, const OutputSize &other) { return Pixels(one) > Pixels(other); });
}

// A pixel or two short on a side is a size rounded, not scaled: the smallest scale above 100 %
// that the desktops offer, 125 %, takes a fifth of each side.
constexpr int kRoundingPixels = 2;

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply *reply)
{
    return {reply, &std::free};
}

std::vector<OutputSize> CrtcSizes(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return {};
    // GetScreenResourcesCurrent, which tells the CRTCs without making the server probe its
    // outputs, came with 1.3; the version asked is the one this code speaks.
    const auto version =
        Owned(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 3), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 3))
        return {};
    const auto resources = Owned(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources)
        return {};
    const xcb_randr_crtc_t *crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
    std::vector<xcb_randr_get_crtc_info_cookie_t> asked;
    for (int index = 0; index < xcb_randr_get_screen_resources_current_crtcs_length(resources.get()); ++index)
        asked.push_back(xcb_randr_get_crtc_info(connection, crtcs[index], resources->config_timestamp));
    std::vector<OutputSize> sizes;
    for (const xcb_randr_get_crtc_info_cookie_t &cookie : asked) {
        const auto crtc = Owned(xcb_randr_get_crtc_info_reply(connection, cookie, nullptr));
        if (crtc && crtc->mode != XCB_NONE && crtc->width > 0 && crtc->height > 0)
            sizes.push_back({crtc->width, crtc->height});
    }
    return sizes;
}

struct WaylandOutput {
    wl_output *output = nullptr;
    OutputSize mode;
};

void OutputGeometry(void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *,
                    int32_t)
{
}

void OutputMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<WaylandOutput *>(data)->mode = {width, height};
}

void OutputDone(void *, wl_output *)
{
}
void OutputScale(void *, wl_output *, int32_t)
{
}
void OutputText(void *, wl_output *, const char *)
{
}

const wl_output_listener outputListener = {
    .geometry = OutputGeometry,
    .mode = OutputMode,
    .done = OutputDone,
    .scale = OutputScale,
    .name = OutputText,
    .description = OutputText,
};

void RegistryGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    if (std::string_view(interface) != wl_output_interface.name)
        return;
    auto &outputs = *static_cast<std::vector<std::unique_ptr<WaylandOutput>> *>(data);
    // Version 1 tells the modes, and no more events than the listener above takes.
    auto &output = *outputs.emplace_back(std::make_unique<WaylandOutput>());
    output.output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    wl_output_add_listener(output.output, &outputListener, &output);
}

void RegistryGlobalRemove(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener = {
    .global = RegistryGlobal,
    .global_remove = RegistryGlobalRemove,
};

// How long the compositor has to tell its outputs, both round trips together. One that runs
// answers within milliseconds, and within a frame or two (tens of milliseconds) while busy on a
// loaded machine; one that has hung or been stopped never does, and the window must not wait on
// it: half a second is ten times the slow answer, and still short of the second or so in which a
// person expects a window they have started.
constexpr std::chrono::milliseconds kCompositorPatience{500};

void SyncDone(void *data, wl_callback *, uint32_t)
{
    *static_cast<bool *>(data) = true;
}

const wl_callback_listener syncListener = {.done = SyncDone};

// wl_display_roundtrip, but giving up at the deadline; false then, or on a broken connection.
bool RoundTrip(wl_display *display, std::chrono::steady_clock::time_point deadline)
{
    bool done = false;
    const std::unique_ptr<wl_callback, decltype(&wl_callback_destroy)> callback(wl_display_sync(display),
                                                                                &wl_callback_destroy);
    wl_callback_add_listener(callback.get(), &syncListener, &done);
    while (!done) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
            continue;
        }
        // The few requests here fit in any socket's buffer: one too full to take them is a
        // compositor that does not read.
        if (wl_display_flush(display) < 0) {
            wl_display_cancel_read(display);
            return false;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd socket = {.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
        const int ready = left > 0 ? poll(&socket, 1, static_cast<int>(left)) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

} // namespace

Platform ChoosePlatform(std::vector<OutputSize> xOutputs, std::vector<OutputSize> waylandModes)
{
    if (xOutputs.empty() || xOutputs.size() != waylandModes.size())
        return Platform::X11;
    LargestFirst(xOutputs);
    LargestFirst(waylandModes);
    for (std::size_t index = 0; index < xOutputs.size(); ++index) {
        const OutputSize &x = xOutputs[index];
        if (Pixels({x.width + kRoundingPixels, x.height + kRoundingPixels}) < Pixels(waylandModes[index]))
            return Platform::Wayland;
    }
    return Platform::X11;
}

std::vector<OutputSize> XOutputSizes()
{
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                                  &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    // The screen DISPLAY names (":0.1"), as Qt's X11 platform takes it.
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (; roots.rem > 0 && screenNumber > 0; --screenNumber)
        xcb_screen_next(&roots);
    if (roots.rem == 0)
        return {};
    const xcb_screen_t *screen = roots.data;
    std::vector<OutputSize> sizes = CrtcSizes(connection.get(), screen->root);
    if (sizes.empty())
        sizes.push_back({screen->width_in_pixels, screen->height_in_pixels});
    return sizes;
}

std::vector<OutputSize> WaylandOutputModes()
{
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                                &wl_display_disconnect);
    if (!display)
        return {};
    std::vector<std::unique_ptr<WaylandOutput>> outputs;
    wl_registry *registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &outputs);
    // The first round trip brings the globals, the second each output's modes. A compositor
    // that has not told them by the deadline tells nothing, and the window stays on X11.
    const auto deadline = std::chrono::steady_clock::now() + kCompositorPatience;
    const bool told = RoundTrip(display.get(), deadline) && RoundTrip(display.get(), deadline);
    std::vector<OutputSize> modes;
    for (const auto &output : outputs) {
        if (told)
            modes.push_back(output->mode);
        wl_output_destroy(output->output);
    }
    wl_registry_destroy(registry);
    return modes;
}
