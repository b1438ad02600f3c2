// BView: archiving a view (and, deep, its children) and rebuilding it.

#include <View.h>

#include <Message.h>

#include "ViewPrivate.h"

using BPrivate::DrawState;

BView::BView(BMessage* archive)
	:
	BHandler(archive)
{
	BRect frame;
	int32 resizingMode = B_FOLLOW_NONE;
	int32 flags = 0;
	if (archive != NULL) {
		archive->FindRect("_frame", &frame);
		archive->FindInt32("_resize_mode", &resizingMode);
		archive->FindInt32("_flags", &flags);
	}
	_Init(frame, (uint32)resizingMode, (uint32)flags);
	if (archive == NULL)
		return;

	rgb_color color;
	if (archive->FindColor("_color", 0, &color) == B_OK)
		fState->SetHighColor(color);
	if (archive->FindColor("_color", 1, &color) == B_OK)
		fState->SetLowColor(color);
	if (archive->FindColor("_color", 2, &color) == B_OK)
		fViewColor = color;

	int32 mode;
	if (archive->FindInt32("_dmod", &mode) == B_OK && mode >= B_OP_COPY && mode <= B_OP_ALPHA)
		fState->SetDrawingMode((drawing_mode)mode);
	int32 sourceAlpha, alphaFunction;
	if (archive->FindInt32("_blend", 0, &sourceAlpha) == B_OK
		&& archive->FindInt32("_blend", 1, &alphaFunction) == B_OK
		&& (sourceAlpha == B_PIXEL_ALPHA || sourceAlpha == B_CONSTANT_ALPHA)
		&& (alphaFunction == B_ALPHA_OVERLAY || alphaFunction == B_ALPHA_COMPOSITE))
		fState->SetBlendingMode((source_alpha)sourceAlpha, (alpha_function)alphaFunction);

	float penSize;
	if (archive->FindFloat("_psize", &penSize) == B_OK)
		fState->SetPenSize(penSize);
	BPoint point;
	if (archive->FindPoint("_ploc", &point) == B_OK)
		fState->SetPenLocation(point);
	if (archive->FindPoint("_origin", &point) == B_OK)
		fScrollOrigin = point;

	BFont font(fState->Font());
	const char* family;
	const char* style;
	if (archive->FindString("_fname", 0, &family) == B_OK
		&& archive->FindString("_fname", 1, &style) == B_OK)
		font.SetFamilyAndStyle(family, style);
	float size;
	if (archive->FindFloat("_fflt", 0, &size) == B_OK)
		font.SetSize(size);
	fState->SetFont(font);

	BMessage childArchive;
	for (int32 i = 0; archive->FindMessage("_views", i, &childArchive) == B_OK; i++) {
		BArchivable* object = instantiate_object(&childArchive);
		BView* child = dynamic_cast<BView*>(object);
		if (child != NULL)
			AddChild(child);
		else
			delete object;
	}
}

BArchivable* BView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BView"))
		return NULL;
	return new BView(archive);
}

status_t BView::Archive(BMessage* archive, bool deep) const
{
	status_t status = BHandler::Archive(archive, deep);
	if (status != B_OK)
		return status;

	const DrawState& state = *fState;
	font_family family;
	font_style style;
	state.Font().GetFamilyAndStyle(&family, &style);

	if ((status = archive->AddRect("_frame", fFrame)) != B_OK
		|| (status = archive->AddInt32("_resize_mode", (int32)fResizingMode)) != B_OK
		|| (status = archive->AddInt32("_flags", (int32)fFlags)) != B_OK
		|| (status = archive->AddColor("_color", state.HighColor())) != B_OK
		|| (status = archive->AddColor("_color", state.LowColor())) != B_OK
		|| (status = archive->AddColor("_color", fViewColor)) != B_OK
		|| (status = archive->AddInt32("_dmod", state.DrawingMode())) != B_OK
		|| (status = archive->AddInt32("_blend", state.SourceAlpha())) != B_OK
		|| (status = archive->AddInt32("_blend", state.AlphaFunction())) != B_OK
		|| (status = archive->AddFloat("_psize", state.PenSize())) != B_OK
		|| (status = archive->AddPoint("_ploc", state.PenLocation())) != B_OK
		|| (status = archive->AddPoint("_origin", fScrollOrigin)) != B_OK
		|| (status = archive->AddString("_fname", family)) != B_OK
		|| (status = archive->AddString("_fname", style)) != B_OK
		|| (status = archive->AddFloat("_fflt", state.Font().Size())) != B_OK
		|| (status = archive->AddFloat("_fflt", 90.0f)) != B_OK
		|| (status = archive->AddFloat("_fflt", 0.0f)) != B_OK)
		return status;

	if (!deep)
		return B_OK;
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling) {
		BMessage childArchive;
		if ((status = child->Archive(&childArchive, true)) != B_OK
			|| (status = archive->AddMessage("_views", &childArchive)) != B_OK)
			return status;
	}
	return B_OK;
}
