// SPDX-FileCopyrightText: 2026 The Color Configure developers
// SPDX-License-Identifier: MIT

#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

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

// The RandR monitors of the screen whose root this is, with their names; none where the server
// has no RandR 1.5, which brought monitors.
std::vector<XOutput> Monitors(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return {};
    // The version asked is the one this code speaks.
    const auto version =
        Owned(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        return {};
    const auto monitors =
        Owned(xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
    if (!monitors)
        return {};
    std::vector<XOutput> outputs;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto each = xcb_randr_get_monitors_monitors_iterator(monitors.get()); each.rem > 0;
         xcb_randr_monitor_info_next(&each)) {
        const xcb_randr_monitor_info_t &monitor = *each.data;
        if (monitor.width == 0 || monitor.height == 0)
            continue;
        outputs.push_back({.name = {},
                           .x = monitor.x,
                           .y = monitor.y,
                           .size = {monitor.width, monitor.height},
                           .primary = monitor.primary != 0});
        names.push_back(xcb_get_atom_name(connection, monitor.name));
    }
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        if (const auto name = Owned(xcb_get_atom_name_reply(connection, names[index], nullptr)))
            outputs[index].name.assign(xcb_get_atom_name_name(name.get()),
                                       std::size_t(xcb_get_atom_name_name_length(name.get())));
    }
    return outputs;
}

// Xft.dpi from the screen's resources, as X11 desktops set it for their programs; 0 where unset.
int XftDpi(xcb_connection_t *connection, xcb_window_t root)
{
    const auto resources = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16),
        nullptr));
    if (!resources)
        return 0;
    const std::string_view text(static_cast<const char *>(xcb_get_property_value(resources.get())),
                                std::size_t(xcb_get_property_value_length(resources.get())));
    constexpr std::string_view kName = "Xft.dpi:";
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        std::string_view entry = text.substr(line, end - line);
        line = end + 1;
        if (!entry.starts_with(kName))
            continue;
        entry.remove_prefix(kName.size());
        entry.remove_prefix(std::min(entry.find_first_not_of(" \t"), entry.size()));
        int dpi = 0;
        std::from_chars(entry.data(), entry.data() + entry.size(), dpi);
        return std::max(dpi, 0);
    }
    return 0;
}

struct BoundOutput {
    wl_output *output = nullptr;
    WaylandOutput told;
};

void OutputGeometry(void *data, wl_output *, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char *,
                    const char *, int32_t)
{
    auto &told = static_cast<BoundOutput *>(data)->told;
    told.x = x;
    told.y = y;
}

void OutputMode(void *data, wl_output *, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<BoundOutput *>(data)->told.mode = {width, height};
}

void OutputDone(void *, wl_output *)
{
}
void OutputScale(void *data, wl_output *, int32_t scale)
{
    static_cast<BoundOutput *>(data)->told.scale = scale;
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

void RegistryGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    if (std::string_view(interface) != wl_output_interface.name)
        return;
    auto &outputs = *static_cast<std::vector<std::unique_ptr<BoundOutput>> *>(data);
    // Version 2 adds the scale to the place and modes; later ones add no more than the listener
    // above takes.
    auto &output = *outputs.emplace_back(std::make_unique<BoundOutput>());
    output.output =
        static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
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

std::vector<OutputSize> SizesOf(const std::vector<XOutput> &outputs)
{
    std::vector<OutputSize> sizes;
    for (const XOutput &output : outputs)
        sizes.push_back(output.size);
    return sizes;
}

std::vector<OutputSize> ModesOf(const std::vector<WaylandOutput> &outputs)
{
    std::vector<OutputSize> modes;
    for (const WaylandOutput &output : outputs)
        modes.push_back(output.mode);
    return modes;
}

std::string ScreenScaleFactors(const XScreen &screen, const std::vector<WaylandOutput> &waylandOutputs)
{
    std::vector<XOutput> xOutputs = screen.outputs;
    std::vector<WaylandOutput> wayland = waylandOutputs;
    if (xOutputs.size() < 2 || xOutputs.size() != wayland.size())
        return {};
    // Each X11 output must stand where the compositor has it and have the pixels of its mode.
    // A compositor that lays out in logical pixels (KWin; mutter 48 with fractional scaling)
    // gives X11 programs that layout times the largest scale, and scales their windows down on
    // the outputs of smaller scales itself, even where Xwayland tells such an output in its
    // mode's pixels (mutter 48): there Xft.dpi, the largest scale's, is right on every output.
    const auto byPlace = [](const auto &output) { return std::pair(output.x, output.y); };
    std::ranges::stable_sort(xOutputs, {}, byPlace);
    std::ranges::stable_sort(wayland, {}, byPlace);
    const auto near = [](int one, int other) { return std::abs(one - other) <= kRoundingPixels; };
    for (std::size_t index = 0; index < xOutputs.size(); ++index) {
        const OutputSize &x = xOutputs[index].size;
        const OutputSize &mode = wayland[index].mode;
        const bool samePixels = (near(x.width, mode.width) && near(x.height, mode.height))
                                || (near(x.width, mode.height) && near(x.height, mode.width));
        const bool samePlace = xOutputs[index].x == wayland[index].x && xOutputs[index].y == wayland[index].y;
        if (xOutputs[index].name.empty() || !samePixels || !samePlace || wayland[index].scale < 1)
            return {};
    }
    // Qt's primary screen: RandR's primary output, the first the server tells where none is.
    const auto primary = std::ranges::find_if(screen.outputs, &XOutput::primary);
    const std::string &primaryName = (primary == screen.outputs.end() ? screen.outputs.front() : *primary).name;
    const WaylandOutput &primaryOutput =
        wayland[std::ranges::find(xOutputs, primaryName, &XOutput::name) - xOutputs.begin()];
    constexpr int kBaseDpi = 96;
    const int dpi = screen.dpi > 0 ? screen.dpi : kBaseDpi;
    const bool oneScale = std::ranges::all_of(
        wayland, [&primaryOutput](const WaylandOutput &output) { return output.scale == primaryOutput.scale; });
    if (oneScale || dpi != kBaseDpi * primaryOutput.scale)
        return {};
    std::string factors;
    for (std::size_t index = 0; index < xOutputs.size(); ++index)
        factors += (index ? ";" : "") + xOutputs[index].name + "=" + std::to_string(wayland[index].scale);
    return factors;
}

XScreen LookAtXScreen()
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
    XScreen told = {Monitors(connection.get(), screen->root), XftDpi(connection.get(), screen->root)};
    if (told.outputs.empty())
        told.outputs.push_back(
            {.name = {}, .x = 0, .y = 0, .size = {screen->width_in_pixels, screen->height_in_pixels}, .primary = true});
    return told;
}

std::vector<WaylandOutput> WaylandOutputs()
{
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                                &wl_display_disconnect);
    if (!display)
        return {};
    std::vector<std::unique_ptr<BoundOutput>> outputs;
    wl_registry *registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &outputs);
    // The first round trip brings the globals, the second what each output tells. A compositor
    // that has not told them by the deadline tells nothing, and the window stays on X11.
    const auto deadline = std::chrono::steady_clock::now() + kCompositorPatience;
    const bool answered = RoundTrip(display.get(), deadline) && RoundTrip(display.get(), deadline);
    std::vector<WaylandOutput> told;
    for (const auto &output : outputs) {
        if (answered)
            told.push_back(output->told);
        wl_output_destroy(output->output);
    }
    wl_registry_destroy(registry);
    return told;
}
