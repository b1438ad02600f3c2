// A screen in memory only: frames go nowhere and input comes only from
// clients that inject it. The default where there is no display, and what
// the tests run on.
#ifndef HEADLESS_BACKEND_H
#define HEADLESS_BACKEND_H

#include "Backend.h"

class HeadlessBackend : public Backend {
public:
	HeadlessBackend();

	const char* Name() const override { return "headless"; }
	status_t Init(const BackendOptions& options) override;
	int32 Width() const override { return fWidth; }
	int32 Height() const override { return fHeight; }
	int EventFD() const override { return -1; }
	void TakeEvents(std::vector<InputEvent>* events) override {}
	void Present(const PixelBuffer& screen, const Region& damage) override;
	int64 FramesPresented() const override { return fFrames; }

private:
	int32 fWidth;
	int32 fHeight;
	int64 fFrames;
};

#endif  // HEADLESS_BACKEND_H
