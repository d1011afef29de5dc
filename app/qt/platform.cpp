// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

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
    // Below 1.2 the server has no CRTCs to tell of; the version asked is the one this code speaks.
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
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return {};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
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
    // The first round trip brings the globals, the second each output's modes.
    const bool told = wl_display_roundtrip(display.get()) >= 0 && wl_display_roundtrip(display.get()) >= 0;
    std::vector<OutputSize> modes;
    for (const auto &output : outputs) {
        if (told)
            modes.push_back(output->mode);
        wl_output_destroy(output->output);
    }
    wl_registry_destroy(registry);
    return modes;
}
