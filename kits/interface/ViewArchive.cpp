// BView: archiving a view (and, deep, its children) and rebuilding it, and
// the limits of an archive of views from outside (ViewArchiveLimits.h).

#include <View.h>

#include <Message.h>

#include "MessageFormat.h"
#include "ViewArchiveLimits.h"
#include "ViewPrivate.h"

#include <string.h>

using BPrivate::DrawState;

// Archive writes a view's frame, flags, drawing state and, when deep, its children into a message,
// and the constructor reads the same field names back. Children are whole archives nested under
// "_views", so saving recurses through each child's Archive and loading through instantiate_object
// and AddChild. A field that cannot be read does not stop the rebuilding. The two checks at the
// end build no views: they measure a message by its flattened size, its count of views and its
// nesting, so they can run before anything is instantiated.
BView::BView(BMessage* archive) : BHandler(archive)
{
	BRect frame;
	int32 resizingMode = B_FOLLOW_NONE;
	int32 flags = 0;
	if (archive != NULL) {
		archive->FindRect("_frame", &frame);
		archive->FindInt32("_resize_mode", &resizingMode);
		archive->FindInt32("_flags", &flags);
	}
	// Runs for a NULL archive too, which gives a view with the default frame, no following and no
	// flags.
	_Init(frame, (uint32)resizingMode, (uint32)flags);
	if (archive == NULL)
		return;

	rgb_color color;
	// The index picks the colour: 0 high, 1 low, 2 view, the order in which Archive adds them.
	// Each is looked up separately, so a missing one leaves the others usable.
	if (archive->FindColor("_color", 0, &color) == B_OK)
		fState->SetHighColor(color);
	if (archive->FindColor("_color", 1, &color) == B_OK)
		fState->SetLowColor(color);
	if (archive->FindColor("_color", 2, &color) == B_OK)
		fViewColor = color;

	int32 mode;
	// The number is cast to an enum, so one outside the known modes is ignored and the state keeps
	// its mode.
	if (archive->FindInt32("_dmod", &mode) == B_OK && mode >= B_OP_COPY && mode <= B_OP_ALPHA)
		fState->SetDrawingMode((drawing_mode)mode);
	int32 sourceAlpha, alphaFunction;
	// The two values are applied as a pair: if either is missing or unknown, neither is set.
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

	// Starting from the state's own font lets an archive override just the family and style, or
	// just the size. A family without a style is ignored.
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
	// The first index with no message ends the loop. An object that is not a view is deleted and
	// the next one tried, and a failed instantiation gives NULL, which the cast and the delete
	// both accept.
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
	// The caller owns the new view.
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

	// The chain stops at the first failure with its error in status, and the fields added before
	// it stay in the message. Fields that share a name are told apart only by the order of these
	// calls: swapping the first two colours would swap high and low on reading.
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
	// Siblings are added in list order, so the constructor attaches them again in that order. Each
	// gets a fresh message, and one failure ends the whole archiving.
	for (BView* child = fFirstChild; child != NULL; child = child->fNextSibling) {
		BMessage childArchive;
		if ((status = child->Archive(&childArchive, true)) != B_OK
			|| (status = archive->AddMessage("_views", &childArchive)) != B_OK)
			return status;
	}
	return B_OK;
}

namespace {

bool IsViewsField(const BPrivate::FlatField& field)
{
	// The length is compared first, so the name needs no terminating null and memcmp stays within
	// it.
	return (field.nameLength == 6 && memcmp(field.name, "_views", 6) == 0)
		|| (field.nameLength == 8 && memcmp(field.name, "__widget", 8) == 0);
}

// Counts the views below a flattened message (as this code writes them)
// into *views and its nesting into *depth, giving up past the limits.
void MeasureFlat(const char* message, size_t size, int32 level, int32* views, int32* depth)
{
	// Recorded before the header is parsed, so an item that turns out to be unreadable still
	// counts as a level.
	if (level > *depth)
		*depth = level;
	size_t offset = BPrivate::flat_first_field(message, size);
	if (offset == 0)
		return;
	BPrivate::FlatField field;
	// These tests also bound the recursion: a call one level past the limit raises *depth above it
	// and so never enters this loop.
	while (*views <= BPrivate::kMaxArchivedViews && *depth <= BPrivate::kMaxArchiveDepth
		&& BPrivate::flat_next_field(message, size, &offset, &field)) {
		if (field.type != B_MESSAGE_TYPE || field.fixedSize)
			continue;
		bool holdsViews = IsViewsField(field);
		const char* item = field.data;
		const char* end = field.data + field.dataSize;
		// Each item is a 4-byte length followed by that many bytes. With 10 bytes left and a
		// length of 8, only 6 remain after the prefix, so the walk of this field stops.
		for (int32 i = 0; i < field.count && end - item >= 4; i++) {
			uint32 itemSize;
			memcpy(&itemSize, item, 4);
			if ((size_t)(end - item - 4) < itemSize)
				break;
			if (holdsViews)
				(*views)++;
			// Every nested message is entered, not just views, because any of them adds to the
			// nesting and may hold views further down.
			MeasureFlat(item + 4, itemSize, level + 1, views, depth);
			if (*views > BPrivate::kMaxArchivedViews || *depth > BPrivate::kMaxArchiveDepth)
				return;
			size_t step = BPrivate::r5_item_size(itemSize);
			if ((size_t)(end - item) < step)
				break;
			item += step;
		}
	}
}

}  // namespace

status_t BPrivate::check_view_archive(const BMessage& archive, BString* reason)
{
	ssize_t size = archive.FlattenedSize();
	if (size < 0 || (size_t)size > kMaxArchiveSize) {
		if (reason != NULL) {
			reason->SetTo("");
			*reason << "it is larger than " << (int64)kMaxArchiveSize << " bytes";
		}
		return B_BAD_VALUE;
	}
	// The archive itself is the first view. Two childless views under "_views" bring this to 3,
	// with a depth of 1.
	int32 views = 1;
	int32 depth = 0;
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; archive.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		if (type != B_MESSAGE_TYPE)
			continue;
		bool holdsViews = strcmp(name, "_views") == 0 || strcmp(name, "__widget") == 0;
		// Counting may stop as soon as a limit is passed, since the tests below only ask whether
		// it was.
		for (int32 j = 0; j < count && views <= kMaxArchivedViews && depth <= kMaxArchiveDepth;
			 j++) {
			const void* data;
			ssize_t itemSize;
			if (archive.FindData(name, B_MESSAGE_TYPE, j, &data, &itemSize) != B_OK)
				break;
			if (holdsViews)
				views++;
			MeasureFlat((const char*)data, (size_t)itemSize, 1, &views, &depth);
		}
	}
	if (views > kMaxArchivedViews) {
		if (reason != NULL) {
			reason->SetTo("");
			*reason << "it holds more than " << kMaxArchivedViews << " views";
		}
		return B_BAD_VALUE;
	}
	if (depth > kMaxArchiveDepth) {
		if (reason != NULL) {
			reason->SetTo("");
			*reason << "its messages nest more than " << kMaxArchiveDepth << " levels deep";
		}
		return B_BAD_VALUE;
	}
	return B_OK;
}

status_t BPrivate::check_shelf_room(size_t held, const BMessage& archive, BString* reason)
{
	ssize_t size = archive.FlattenedSize();
	// Testing held first keeps the unsigned subtraction from wrapping. Were the limit 100 with 70
	// held, an archive of 30 would fit and one of 31 would not.
	if (size >= 0 && held <= kMaxShelfArchivesSize
		&& (size_t)size <= kMaxShelfArchivesSize - held)
		return B_OK;
	if (reason != NULL) {
		reason->SetTo("");
		*reason << "the shelf holds " << (int64)held
				<< " bytes of archives already, and at most " << (int64)kMaxShelfArchivesSize;
	}
	return B_NO_MEMORY;
}
