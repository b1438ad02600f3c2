// WaylandBackend: the compositor's outputs as they come and go, and the notes
// on them.
#include "WaylandBackend.h"

#include "WaylandSurface.h"

#include "xdg-output-client.h"

#include <wayland-client.h>

#include <stdio.h>

#include <algorithm>

// Takes in an output the registry announced. The Output sits on the heap behind its unique_ptr, so
// the raw pointer that _WatchOutput gives the listener stays good while fOutputs grows. While the
// manager is not bound or the screen has no size yet, the output is just stored, and _PlaceNotes
// can watch it later.
void WaylandBackend::_AddOutput(wl_registry* registry, uint32 name)
{
	std::unique_ptr<Output> output(new Output);
	output->backend = this;
	output->name = name;
	// Version 1 has no release request, so the plain wl_output_destroy in _RemoveOutput is enough
	// to let go of it.
	output->output = (wl_output*)wl_registry_bind(registry, name, &wl_output_interface, 1);
	Output* added = output.get();
	fOutputs.push_back(std::move(output));
	// One that comes later: its place is asked for at once.
	if (fOutputManager != NULL && fWidth > 0)
		_WatchOutput(added);
}

// Asks for the output's place, size and name. A second call does nothing, so _AddOutput and
// _PlaceNotes can both ask; each checks first that fOutputManager is there.
void WaylandBackend::_WatchOutput(Output* output)
{
	if (output->xdgOutput != NULL)
		return;
	// Static because libwayland keeps the pointer to the listener and makes no copy.
	static const zxdg_output_v1_listener kListener = {_OutputPosition, _OutputSize, _OutputDone,
		_OutputName, [](void*, zxdg_output_v1*, const char*) {}};
	output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(fOutputManager, output->output);
	zxdg_output_v1_add_listener(output->xdgOutput, &kListener, output);
}

void WaylandBackend::_GlobalRemove(void* data, wl_registry* registry, uint32 name)
{
	((WaylandBackend*)data)->_RemoveOutput(name);
}

void WaylandBackend::_RemoveOutput(uint32 name)
{
	for (auto it = fOutputs.begin(); it != fOutputs.end(); ++it) {
		Output* output = it->get();
		if (output->name != name)
			continue;
		// Its notes are hidden (their places stay theirs) until it is back.
		int32 hidden = 0;
		for (auto& entry : fSurfaces) {
			WaylandSurface* surface = entry.second.get();
			if (surface->Spec().role == SURFACE_NOTE && !surface->IsParked()
				&& surface->Output() == output->output) {
				surface->Park();
				hidden++;
			}
		}
		fprintf(stderr, "display_server: output %s went away; %d note(s) on it hidden\n",
			output->description.c_str(), (int)hidden);
		if (output->xdgOutput != NULL)
			zxdg_output_v1_destroy(output->xdgOutput);
		wl_output_destroy(output->output);
		// Frees the Output that output points to, so this follows the last use of it; the loop
		// must end here, as the iterator is no longer valid.
		fOutputs.erase(it);
		fOutputsChanged = true;
		return;
	}
}

void WaylandBackend::_OutputPosition(void* data, zxdg_output_v1* xdgOutput, int32 x, int32 y)
{
	Output* output = (Output*)data;
	output->x = x;
	output->y = y;
}

void WaylandBackend::_OutputSize(void* data, zxdg_output_v1* xdgOutput, int32 width,
	int32 height)
{
	Output* output = (Output*)data;
	output->width = width;
	output->height = height;
}

// Closes a batch of position and size events, so the fields are read as a whole. ready stays true
// from the first batch on; later batches still report a change but are not logged.
void WaylandBackend::_OutputDone(void* data, zxdg_output_v1* xdgOutput)
{
	Output* output = (Output*)data;
	if (!output->ready && output->backend != NULL && output->backend->fWidth > 0) {
		fprintf(stderr, "display_server: output %s came, %dx%d at %d,%d\n",
			output->description.c_str(), (int)output->width, (int)output->height,
			(int)output->x, (int)output->y);
	}
	output->ready = true;
	if (output->backend != NULL)
		output->backend->OutputsChanged();
}

void WaylandBackend::_OutputName(void* data, zxdg_output_v1* xdgOutput, const char* name)
{
	((Output*)data)->description = name;
}

// Outputs that have no width yet are passed over, and where two overlap the earlier one in
// fOutputs wins. Without a hit the result is NULL, unless orElseFirst is set and there is an
// output.
const WaylandBackend::Output* WaylandBackend::_OutputAt(int32 x, int32 y,
	bool orElseFirst) const
{
	for (const std::unique_ptr<Output>& output : fOutputs) {
		if (output->width > 0 && _AreaOf(output.get()).Contains(x, y))
			return output.get();
	}
	return orElseFirst && !fOutputs.empty() ? fOutputs.front().get() : NULL;
}

// Turns the compositor's coordinates into the server's: with fOriginX at -1280, an output at x 0
// and 1920 wide spans 1280 to 3200.
IntRect WaylandBackend::_AreaOf(const Output* output) const
{
	if (output == NULL)
		return IntRect{0, 0, 0, 0};
	int32 left = output->x - fOriginX;
	int32 top = output->y - fOriginY;
	return IntRect{left, top, left + output->width, top + output->height};
}

void WaylandBackend::_PlaceNotes()
{
	// An output that came reports its place with its first events; until
	// then nothing is placed anew.
	for (const std::unique_ptr<Output>& output : fOutputs) {
		if (output->xdgOutput == NULL && fOutputManager != NULL)
			_WatchOutput(output.get());
		// Returning here leaves fOutputsChanged as it was, so a pending change stays pending.
		if (!output->ready)
			return;
	}
	fOutputsChanged = false;
	_FollowLayout();
	// Each note lies on the output that holds its top-left corner, at the
	// same place; with none there, it is hidden (never moved elsewhere).
	for (auto& entry : fSurfaces) {
		WaylandSurface* surface = entry.second.get();
		if (surface->Spec().role != SURFACE_NOTE)
			continue;
		const IntRect& frame = surface->Spec().frame;
		const Output* output = _OutputAt(frame.left, frame.top, false);
		bool closed = surface->IsClosed();
		if (output == NULL) {
			if (!surface->IsParked()) {
				surface->Park();
				fprintf(stderr,
					"display_server: no output shows the note at %d,%d now; "
					"hidden until one does\n",
					(int)frame.left, (int)frame.top);
			}
			continue;
		}
		IntRect area = _AreaOf(output);
		// A note the compositor closed is made again even when its output and area are the same as
		// before.
		if (!closed && !surface->IsParked() && surface->Output() == output->output
			&& surface->OutputArea() == area)
			continue;
		// Init drops the old buffers too, so the note has no content afterwards; its id goes to
		// TakeLostSurfaces.
		if (surface->Init(output->output, area, NULL) == B_OK) {
			fprintf(stderr, "display_server: the note at %d,%d is on output %s\n",
				(int)frame.left, (int)frame.top, output->description.c_str());
			fLostSurfaces.push_back(entry.first);
		}
	}
	Flush();
}

// The screen reaches to the farthest right and bottom edges: 1920x1080 at 0,0 beside 2560x1440 at
// 1920,0, with the origin at 0,0, gives 4480x1440.
void WaylandBackend::_FollowLayout()
{
	int32 right = 0;
	int32 bottom = 0;
	for (const std::unique_ptr<Output>& output : fOutputs) {
		if (output->width <= 0 || output->height <= 0)
			continue;
		IntRect area = _AreaOf(output.get());
		right = std::max(right, area.right);
		bottom = std::max(bottom, area.bottom);
	}
	// With no output left the screen keeps its size until one comes.
	if (right <= 0 || bottom <= 0)
		return;
	right = std::min(right, (int32)8192);
	bottom = std::min(bottom, (int32)8192);
	if (right == fWidth && bottom == fHeight)
		return;
	fWidth = right;
	fHeight = bottom;
	fScreenChanged = true;
}

// Reports a change once; several changes between two calls come out as the last size.
bool WaylandBackend::TakeScreenSize(int32* width, int32* height)
{
	if (!fScreenChanged)
		return false;
	fScreenChanged = false;
	*width = fWidth;
	*height = fHeight;
	return true;
}

// Appends to ids without clearing it; an id can be there twice when a note was made anew twice
// between calls.
void WaylandBackend::TakeLostSurfaces(std::vector<int32>* ids)
{
	ids->insert(ids->end(), fLostSurfaces.begin(), fLostSurfaces.end());
	fLostSurfaces.clear();
}
