// The Desktop's workspaces, desktop colours and screen capture.
#include "Desktop.h"

#include "DisplaySettings.h"
#include "DragImage.h"

#include <AppDefs.h>
#include <ServerProtocol.h>

#include <stdio.h>
#include <string.h>

status_t Desktop::ActivateWorkspace(int32 workspace, bigtime_t when)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return B_BAD_INDEX;
	if (fDamageListener != NULL && fDamageListener->ShowWorkspace(workspace))
		return B_OK;
	return FollowWorkspace(workspace, when);
}

status_t Desktop::FollowWorkspace(int32 workspace, bigtime_t when)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return B_BAD_INDEX;
	if (workspace == fCurrentWorkspace)
		return B_OK;
	int32 old = fCurrentWorkspace;
	fRouter.WorkspaceWillChange(when);
	fCurrentWorkspace = workspace;
	fCompositor.InvalidateAll();

	// Every window of the old workspace hears that it went inactive, then
	// every window of the new one that it became active; a window on both
	// hears both, in that order.
	WindowEvent event;
	event.what = B_WORKSPACE_ACTIVATED;
	event.when = when;
	for (int32 pass = 0; pass < 2; pass++) {
		event.workspace = pass == 0 ? old : workspace;
		event.active = pass == 1;
		for (int32 i = 0; i < fStack.CountWindows(); i++) {
			ServerWindow* window = fStack.WindowAt(i);
			if (!window->IsOnWorkspace(event.workspace))
				continue;
			event.window = window->ID();
			Send(event);
		}
	}

	ServerWindow* active = fStack.Find(fActiveWindow);
	if (active == NULL || !WindowStack::IsVisibleOn(active, workspace) || active->IsDesktop())
		_ActivateFront(when, NULL);
	return B_OK;
}

rgb_color Desktop::DesktopColor(int32 workspace) const
{
	if (workspace >= 0 && workspace < DS_WORKSPACE_COUNT && fHasSessionColor[workspace])
		return fSessionColors[workspace];
	return fSettings->DesktopColor(workspace);
}

status_t Desktop::SetDesktopColor(int32 workspace, rgb_color color, bool makeDefault)
{
	if (workspace < 0 || workspace >= DS_WORKSPACE_COUNT)
		return B_BAD_INDEX;
	color.alpha = 255;
	rgb_color old = DesktopColor(workspace);
	if (workspace == fCurrentWorkspace)
		fCompositor.InvalidateAll();
	if (!makeDefault) {
		fSessionColors[workspace] = color;
		fHasSessionColor[workspace] = true;
	} else {
		fHasSessionColor[workspace] = false;
		fSettings->SetDesktopColor(workspace, color);
		if (!fSettingsPath.empty()) {
			status_t saved = fSettings->Save(fSettingsPath);
			if (saved != B_OK) {
				fprintf(stderr, "display_server: cannot save %s: %s\n", fSettingsPath.c_str(),
					strerror(saved));
			}
		}
	}

	// The desktop paints the colour itself (and what lies on it may show
	// it): every desktop window of the workspace hears of the change.
	if (!(old == color)) {
		WindowEvent event;
		event.what = DS_DESKTOP_COLOR_CHANGED;
		event.when = Now();
		event.workspace = workspace;
		for (int32 i = 0; i < fStack.CountWindows(); i++) {
			ServerWindow* window = fStack.WindowAt(i);
			if (!window->IsDesktop() || !window->IsOnWorkspace(workspace))
				continue;
			event.window = window->ID();
			Send(event);
		}
	}
	return B_OK;
}

status_t Desktop::Capture(const BRect& rect, PixelBuffer** _capture, bool withPointer)
{
	*_capture = NULL;
	IntRect screen = ScreenBounds();
	if (!rect.IsValid() || !screen.ToBRect().Contains(rect))
		return B_BAD_VALUE;
	IntRect area = IntRect::FromBRect(rect);
	if (area.IsEmpty())
		return B_BAD_VALUE;

	// Without the pointer, the part of a drag's image in the rectangle is
	// composed again without it; whatever of the image that leaves out of
	// the screen is damaged again, so that the next frame shows it.
	const DragImage* dragImage = fRouter.ShownDragImage();
	Region imageShape;
	if (dragImage != NULL && !withPointer) {
		dragImage->GetShape(&imageShape);
		Region covered(imageShape);
		covered.IntersectWith(area);
		fCompositor.Invalidate(covered);
	}
	Region composed;
	fCompositor.Compose(fStack, fDecorator, fCurrentWorkspace, DesktopColor(fCurrentWorkspace),
		fActiveWindow, &composed, withPointer ? dragImage : NULL);
	// A native presentation never shows the composed screen.
	if (!fNative)
		fUnpresented.Include(composed);
	if (!imageShape.IsEmpty()) {
		imageShape.IntersectWith(composed);
		fCompositor.Invalidate(imageShape);
	}

	PixelBuffer* capture = NULL;
	PixelBuffer* source = fCompositor.Screen();
	status_t status = PixelBuffer::CreateShared(area.Width(), area.Height(), &capture,
		source->HasAlpha());
	if (status != B_OK)
		return status;
	for (int32 y = 0; y < area.Height(); y++) {
		memcpy((uint8*)capture->Bits() + (size_t)y * capture->Stride(),
			(const uint8*)source->Bits() + (size_t)(area.top + y) * source->Stride()
				+ (size_t)area.left * 4,
			(size_t)area.Width() * 4);
	}
	*_capture = capture;
	return B_OK;
}
