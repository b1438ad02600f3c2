/*
 * Holds one client window's state and derives its stacking and focus behaviour from its feel and
 * flags, with an index choosing which of two owned buffers is shown.
 */
#include "ServerWindow.h"

#include <ServerProtocol.h>

ServerWindow::ServerWindow(int32 id, int32 client, team_id team, const WindowSpec& spec) :
	fID(id),
	fClient(client),
	fTeam(team),
	fContent(spec.content),
	fTitle(spec.title),
	fTitleWidth(-1),
	fLook(spec.look),
	fFeel(spec.feel),
	fFlags(spec.flags),
	fWorkspaces(spec.workspaces),
	fHidden(spec.hidden),
	fShown(0)
{
}

void ServerWindow::SetBuffers(PixelBuffer* first, PixelBuffer* second)
{
	// Frees the previous pair, so pointers obtained earlier from Buffer() or BufferAt() must not
	// be used afterwards.
	fBuffers[0].reset(first);
	fBuffers[1].reset(second);
	fShown = 0;
}

status_t ServerWindow::ShowBuffer(int32 index)
{
	// With a single buffer, index 1 is refused and the shown buffer stays as it was.
	if (index < 0 || index > 1 || fBuffers[index] == NULL)
		return B_BAD_INDEX;
	fShown = index;
	return B_OK;
}

bool ServerWindow::IsDesktop() const
{
	return fFeel == DS_DESKTOP_WINDOW_FEEL;
}

bool ServerWindow::CanBeActivated() const
{
	return (fFlags & DS_AVOID_FOCUS) == 0;
}

int32 ServerWindow::Layer() const
{
	switch (fFeel) {
		case DS_DESKTOP_WINDOW_FEEL:
			return 0;
		case DS_FLOATING_SUBSET_WINDOW_FEEL:
		case DS_FLOATING_APP_WINDOW_FEEL:
		case DS_FLOATING_ALL_WINDOW_FEEL:
			return 2;
		case DS_MODAL_SUBSET_WINDOW_FEEL:
		case DS_MODAL_APP_WINDOW_FEEL:
		case DS_MODAL_ALL_WINDOW_FEEL:
			return 3;
		// Unlisted feels, DS_NORMAL_WINDOW_FEEL among them, stack between the desktop (0) and
		// floating windows (2).
		default:
			return 1;
	}
}
