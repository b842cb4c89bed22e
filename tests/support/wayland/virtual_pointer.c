// ardo_virtual_pointer: drives a virtual pointer on a wlroots compositor (sway)
// from commands on standard input, so end-to-end tests can click and drag in a
// headless session whose seat has no real pointer.
//
// Usage: ardo_virtual_pointer [--extent W H]
// Commands (one per line): move X Y | press | release | quit
// After each command the tool answers "ok" (or "err <reason>") on stdout once
// the compositor has handled it.
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <limits.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

struct state {
	struct wl_display *display;
	struct wl_registry *registry;
	struct wl_seat *seat;
	struct zwlr_virtual_pointer_manager_v1 *manager;
	struct zwlr_virtual_pointer_v1 *pointer;
	uint32_t extent_w;
	uint32_t extent_h;
	bool button_held;
};

static void registry_global(void *data, struct wl_registry *registry, uint32_t name,
                            const char *interface, uint32_t version)
{
	struct state *st = data;
	(void)version;
	// Only the first seat matters: the headless session has exactly one.
	if (strcmp(interface, wl_seat_interface.name) == 0 && st->seat == NULL) {
		st->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
	} else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
		// Version 1 has everything needed; newer compositors still accept it.
		st->manager = wl_registry_bind(registry, name,
		                               &zwlr_virtual_pointer_manager_v1_interface, 1);
	}
}

static void registry_global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
	(void)data;
	(void)registry;
	(void)name;
}

static const struct wl_registry_listener registry_listener = {
	.global = registry_global,
	.global_remove = registry_global_remove,
};

// The protocol wants millisecond timestamps; the monotonic clock matches what
// the compositor uses for real devices, and wrapping at 2^32 is expected.
static uint32_t now_ms(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

// A roundtrip guarantees the compositor has processed every request sent so far,
// which is what lets the caller treat "ok" as "the event has happened".
static bool sync_with_compositor(struct state *st)
{
	if (wl_display_roundtrip(st->display) < 0) {
		int err = wl_display_get_error(st->display);
		fprintf(stderr, "ardo_virtual_pointer: lost the Wayland connection: %s\n",
		        strerror(err));
		return false;
	}
	return true;
}

static void send_button(struct state *st, uint32_t state)
{
	zwlr_virtual_pointer_v1_button(st->pointer, now_ms(), BTN_LEFT, state);
	// Without a frame wlroots buffers the event and clients may never see it.
	zwlr_virtual_pointer_v1_frame(st->pointer);
	st->button_held = state == WL_POINTER_BUTTON_STATE_PRESSED;
}

static bool parse_u32(const char *s, uint32_t *out)
{
	char *end = NULL;
	errno = 0;
	long long v = strtoll(s, &end, 10);
	if (errno != 0 || end == s || *end != '\0' || v < 0 || v > (long long)UINT32_MAX)
		return false;
	*out = (uint32_t)v;
	return true;
}

static void reply(const char *text)
{
	fputs(text, stdout);
	fputc('\n', stdout);
	fflush(stdout);
}

// Leaves no button stuck down in the compositor when the test ends early.
static int shut_down(struct state *st)
{
	if (st->button_held)
		send_button(st, WL_POINTER_BUTTON_STATE_RELEASED);
	zwlr_virtual_pointer_v1_destroy(st->pointer);
	st->pointer = NULL;
	bool ok = sync_with_compositor(st);
	zwlr_virtual_pointer_manager_v1_destroy(st->manager);
	wl_seat_destroy(st->seat);
	wl_registry_destroy(st->registry);
	wl_display_disconnect(st->display);
	return ok ? 0 : 1;
}

int main(int argc, char **argv)
{
	struct state st = {.extent_w = 1700, .extent_h = 1000};

	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--extent") == 0 && i + 2 < argc) {
			if (!parse_u32(argv[i + 1], &st.extent_w) ||
			    !parse_u32(argv[i + 2], &st.extent_h) || st.extent_w == 0 ||
			    st.extent_h == 0) {
				fprintf(stderr, "ardo_virtual_pointer: bad --extent values\n");
				return 2;
			}
			i += 2;
		} else {
			fprintf(stderr, "usage: %s [--extent W H]\n", argv[0]);
			return 2;
		}
	}

	st.display = wl_display_connect(NULL);
	if (st.display == NULL) {
		fprintf(stderr, "ardo_virtual_pointer: cannot connect to Wayland display '%s'\n",
		        getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "(unset)");
		return 1;
	}
	st.registry = wl_display_get_registry(st.display);
	wl_registry_add_listener(st.registry, &registry_listener, &st);
	if (!sync_with_compositor(&st))
		return 1;

	if (st.manager == NULL) {
		fprintf(stderr, "ardo_virtual_pointer: the compositor does not offer "
		                "zwlr_virtual_pointer_manager_v1 (wlr-virtual-pointer-unstable-v1)\n");
		return 3;
	}
	if (st.seat == NULL) {
		fprintf(stderr, "ardo_virtual_pointer: the compositor has no wl_seat\n");
		return 3;
	}

	st.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(st.manager, st.seat);
	// After this the device exists in the seat, so clients are told about the
	// pointer capability; they still need their own roundtrip to bind wl_pointer.
	if (!sync_with_compositor(&st))
		return 1;

	char line[256];
	while (fgets(line, sizeof line, stdin) != NULL) {
		line[strcspn(line, "\r\n")] = '\0';
		char *save = NULL;
		char *cmd = strtok_r(line, " \t", &save);
		if (cmd == NULL)
			continue;

		if (strcmp(cmd, "move") == 0) {
			char *xs = strtok_r(NULL, " \t", &save);
			char *ys = strtok_r(NULL, " \t", &save);
			uint32_t x, y;
			if (xs == NULL || ys == NULL || !parse_u32(xs, &x) || !parse_u32(ys, &y) ||
			    x > st.extent_w || y > st.extent_h) {
				reply("err move needs X Y inside the extent");
				continue;
			}
			// wlroots maps x/extent onto the whole output layout, so with the
			// extent equal to the layout size the numbers are layout pixels.
			zwlr_virtual_pointer_v1_motion_absolute(st.pointer, now_ms(), x, y,
			                                        st.extent_w, st.extent_h);
			zwlr_virtual_pointer_v1_frame(st.pointer);
		} else if (strcmp(cmd, "press") == 0) {
			send_button(&st, WL_POINTER_BUTTON_STATE_PRESSED);
		} else if (strcmp(cmd, "release") == 0) {
			send_button(&st, WL_POINTER_BUTTON_STATE_RELEASED);
		} else if (strcmp(cmd, "quit") == 0) {
			int rc = shut_down(&st);
			if (rc == 0)
				reply("ok");
			return rc;
		} else {
			reply("err unknown command");
			continue;
		}

		if (!sync_with_compositor(&st))
			return 1;
		reply("ok");
	}

	return shut_down(&st);
}
