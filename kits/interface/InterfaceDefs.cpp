// The system colours and tints.

#include <InterfaceDefs.h>

rgb_color ui_color(color_which which)
{
	switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_MENU_BACKGROUND_COLOR:
			return make_color(216, 216, 216);
		case B_MENU_SELECTION_BACKGROUND_COLOR:
			return make_color(153, 153, 153);
		case B_MENU_ITEM_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_MENU_SELECTED_ITEM_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_MENU_SELECTED_BORDER_COLOR:
			return make_color(0, 0, 0);
		case B_WINDOW_TAB_COLOR:
			return make_color(255, 203, 0);
		case B_WINDOW_INACTIVE_TAB_COLOR:
			return make_color(232, 232, 232);
		case B_WINDOW_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_WINDOW_INACTIVE_TEXT_COLOR:
			return make_color(80, 80, 80);
		case B_KEYBOARD_NAVIGATION_COLOR:
			return make_color(0, 0, 229);
		case B_NAVIGATION_PULSE_COLOR:
			return make_color(0, 0, 229);
		case B_DESKTOP_COLOR:
			return make_color(51, 102, 152);
		case B_PANEL_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_DOCUMENT_BACKGROUND_COLOR:
			return make_color(255, 255, 255);
		case B_DOCUMENT_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_CONTROL_BACKGROUND_COLOR:
			return make_color(245, 245, 245);
		case B_CONTROL_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_CONTROL_BORDER_COLOR:
			return make_color(0, 0, 0);
		case B_CONTROL_HIGHLIGHT_COLOR:
			return make_color(102, 152, 203);
		case B_SHINE_COLOR:
			return make_color(255, 255, 255);
		case B_SHADOW_COLOR:
			return make_color(0, 0, 0);
		case B_TOOLTIP_BACKGROUND_COLOR:
			return make_color(255, 255, 216);
		case B_TOOLTIP_TEXT_COLOR:
			return make_color(0, 0, 0);
		case B_SUCCESS_COLOR:
			return make_color(0, 255, 0);
		case B_FAILURE_COLOR:
			return make_color(255, 0, 0);
	}
	return make_color(0, 0, 0);
}

rgb_color tint_color(rgb_color color, float tint)
{
	auto clamp = [](float value) -> uint8 {
		if (value < 0)
			return 0;
		if (value > 255)
			return 255;
		return (uint8)(value + 0.5f);
	};
	if (tint <= 1.0f) {
		// Towards white: tint 0 is white, 1 leaves the colour.
		return make_color(clamp(255 - (255 - color.red) * tint),
			clamp(255 - (255 - color.green) * tint), clamp(255 - (255 - color.blue) * tint),
			color.alpha);
	}
	// Towards black: tint 2 is black.
	float keep = 2.0f - tint;
	return make_color(clamp(color.red * keep), clamp(color.green * keep),
		clamp(color.blue * keep), color.alpha);
}
