// WindowContent: the buffers, their painter and the damage.

#include "WindowContent.h"

namespace BPrivate {

WindowContent::~WindowContent()
{
	Release();
}

status_t WindowContent::Resize(int32 width, int32 height)
{
	fPainter.ClearTarget();
	status_t status = fBuffers.Resize(width, height);
	if (status != B_OK)
		return status;
	fPainter.SetTarget(fBuffers.Drawing());
	return B_OK;
}

void WindowContent::Release()
{
	fPainter.ClearTarget();
	fBuffers.Release();
}

void WindowContent::SetPremultiplied(bool premultiplied)
{
	if (premultiplied == fBuffers.IsPremultiplied())
		return;
	fBuffers.SetPremultiplied(premultiplied);
	if (fBuffers.IsValid())
		fPainter.SetTarget(fBuffers.Drawing());
}

void WindowContent::HandedOver(int32 serial)
{
	fBuffers.HandedOver(fDamage, serial);
	fDamage.MakeEmpty();
}

void WindowContent::ForgetHandOver()
{
	fBuffers.HandedOver(Region(), 0);
}

void WindowContent::Swap()
{
	fBuffers.Swap();
	fPainter.SetTarget(fBuffers.Drawing());
}

}  // namespace BPrivate
