// The X server's outputs (RandR: its monitors from 1.5 on, named as RandR
// names them; else its active CRTCs, named after their first output;
// without RandR the whole root window, "screen"), read again whenever RandR
// says the screen, a CRTC or an output changed. A note lies on the output
// that holds its top-left corner, which it names; while none does it is
// hidden, never moved: its place stays the one the shelf saved, and it
// shows again when an output holds it again.
//
// Ownership: owned by the X11Backend. Threading: its thread.
#ifndef X11_OUTPUTS_H
#define X11_OUTPUTS_H

#include "Region.h"

#include <SupportDefs.h>

#include <xcb/xcb.h>

#include <string>
#include <vector>

class X11Backend;

class X11Outputs {
public:
	explicit X11Outputs(X11Backend& backend);

	// Asks RandR for its events and reads the outputs. *event: RandR's
	// first event number, 0 without RandR.
	void Init(uint8* event);
	// An event of RandR's: true when the outputs changed.
	bool HandleEvent(xcb_generic_event_t* event);

	struct Output {
		std::string name;
		IntRect frame;  // root pixels
	};

	// Where the outputs are, in root pixels.
	const Region& Area() const { return fArea; }
	const std::vector<Output>& Outputs() const { return fOutputs; }
	int32 CountOutputs() const { return (int32)fOutputs.size(); }
	// The output that holds the point; NULL for none.
	const Output* OutputAt(int32 x, int32 y) const;

private:
	void _Read();
	std::string _AtomName(xcb_atom_t atom);

	X11Backend& fBackend;
	bool fRandr;
	bool fMonitors;  // RandR 1.5
	Region fArea;
	std::vector<Output> fOutputs;
};

#endif  // X11_OUTPUTS_H
