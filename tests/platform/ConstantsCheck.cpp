// The window constants' values, checked against the platform's at compile
// time (the other kits' constants are checked beside their definitions).
// Programs written for the platform and resources built from their
// definitions hold these numbers.

#include <Window.h>

static_assert(B_UNTYPED_WINDOW == 0 && B_TITLED_WINDOW == 1 && B_MODAL_WINDOW == 3
		&& B_DOCUMENT_WINDOW == 11 && B_BORDERED_WINDOW == 20 && B_FLOATING_WINDOW == 21,
	"the platform's window types");
static_assert(B_BORDERED_WINDOW_LOOK == 20 && B_NO_BORDER_WINDOW_LOOK == 19
		&& B_TITLED_WINDOW_LOOK == 1 && B_DOCUMENT_WINDOW_LOOK == 11 && B_MODAL_WINDOW_LOOK == 3
		&& B_FLOATING_WINDOW_LOOK == 7,
	"the platform's window looks");
static_assert(B_NORMAL_WINDOW_FEEL == 0 && B_MODAL_APP_WINDOW_FEEL == 1
		&& B_MODAL_SUBSET_WINDOW_FEEL == 2 && B_MODAL_ALL_WINDOW_FEEL == 3
		&& B_FLOATING_APP_WINDOW_FEEL == 4 && B_FLOATING_SUBSET_WINDOW_FEEL == 5
		&& B_FLOATING_ALL_WINDOW_FEEL == 6,
	"the platform's window feels");
static_assert(B_NOT_MOVABLE == 0x1 && B_NOT_RESIZABLE == 0x2 && B_NOT_H_RESIZABLE == 0x4
		&& B_NOT_V_RESIZABLE == 0x8 && B_WILL_ACCEPT_FIRST_CLICK == 0x10
		&& B_NOT_CLOSABLE == 0x20 && B_NOT_ZOOMABLE == 0x40 && B_AVOID_FRONT == 0x80
		&& B_NO_WORKSPACE_ACTIVATION == 0x100 && B_OUTLINE_RESIZE == 0x1000
		&& B_AVOID_FOCUS == 0x2000 && B_NOT_MINIMIZABLE == 0x4000
		&& B_ASYNCHRONOUS_CONTROLS == 0x80000 && B_QUIT_ON_WINDOW_CLOSE == 0x100000,
	"the platform's window flags");
// As a program for the platform combines them.
static_assert((B_NOT_ZOOMABLE | B_NOT_RESIZABLE) == 0x42, "a fixed-size window's flags");
