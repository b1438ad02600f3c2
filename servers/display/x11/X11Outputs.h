// The X server's outputs (RandR: its monitors from 1.5 on, else its active
// CRTCs; without RandR the whole root window), read again whenever RandR
// says the screen, a CRTC or an output changed. A note on no output is
// hidden, never moved: its place stays the one the shelf saved, and it
// shows again when an output covers it again.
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

	// Where the outputs are, in root pixels.
	const Region& Area() const { return fArea; }
	int32 CountOutputs() const { return (int32)fNames.size(); }
	// Whether any of rect lies on an output.
	bool Shows(const IntRect& rect) const;

private:
	void _Read();

	X11Backend& fBackend;
	bool fRandr;
	bool fMonitors;   // RandR 1.5
	Region fArea;
	std::vector<std::string> fNames;
};

#endif  // X11_OUTPUTS_H
