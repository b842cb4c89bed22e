// ardo_activation_token: asks the Wayland compositor for an activation token
// (xdg-activation-v1) and prints it, as a launcher does before it starts a program
// with XDG_ACTIVATION_TOKEN. Tests use it to launch the program a second time the
// way a desktop's menu or a browser would.
//
// Usage: ardo_activation_token [APP_ID]
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

// Both listeners get this struct as their data pointer. The callbacks fill it while main
// dispatches events, and NULL means the event has not come.
struct state {
	struct xdg_activation_v1 *activation;
	char *token;
};

static void registry_global(void *data, struct wl_registry *registry, uint32_t name,
                            const char *interface, uint32_t version)
{
	struct state *st = data;
	(void)version;
	// Binds version 1 whatever higher version is announced, so no event beyond that version can
	// arrive.
	if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
		st->activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

// Has nothing to do, but libwayland calls through the listener table, so the entry must not be
// empty.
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

static void token_done(void *data, struct xdg_activation_token_v1 *token, const char *value)
{
	struct state *st = data;
	(void)token;
	// The event's string lives only as long as this callback, hence the copy; main frees it.
	st->token = strdup(value);
}

static const struct xdg_activation_token_v1_listener token_listener = {
	.done = token_done,
};

int main(int argc, char **argv)
{
	struct wl_display *display = wl_display_connect(NULL);
	if (display == NULL) {
		fprintf(stderr, "ardo_activation_token: no Wayland display\n");
		return 1;
	}
	struct state st = {0};
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, &st);
	// The globals are announced during this roundtrip, so a NULL activation afterwards means the
	// compositor lacks the protocol.
	wl_display_roundtrip(display);
	if (st.activation == NULL) {
		fprintf(stderr, "ardo_activation_token: the compositor has no xdg_activation_v1\n");
		return 3;
	}
	struct xdg_activation_token_v1 *token = xdg_activation_v1_get_activation_token(st.activation);
	xdg_activation_token_v1_add_listener(token, &token_listener, &st);
	// The app id describes the request, so it has to be set before the commit.
	if (argc > 1)
		xdg_activation_token_v1_set_app_id(token, argv[1]);
	xdg_activation_token_v1_commit(token);
	// The token comes in a later event; dispatch blocks until events arrive, and token_done ends
	// the loop.
	while (st.token == NULL)
		if (wl_display_dispatch(display) < 0) {
			fprintf(stderr, "ardo_activation_token: lost the Wayland connection\n");
			return 1;
		}
	printf("%s\n", st.token);
	free(st.token);
	xdg_activation_token_v1_destroy(token);
	xdg_activation_v1_destroy(st.activation);
	wl_registry_destroy(registry);
	// Sends the destroy requests out before the connection closes.
	wl_display_roundtrip(display);
	wl_display_disconnect(display);
	return 0;
}
