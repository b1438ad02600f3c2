// deskctl background: the Desktop's background image of a workspace.

#include "BackgroundCommand.h"

#include "BackgroundSettings.h"
#include "ImageLoader.h"
#include "ParseNumber.h"

#include <Bitmap.h>
#include <Messenger.h>
#include <ServerProtocol.h>

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* const kModeNames[] = {"origin", "centered", "scaled", "tiled"};

bool ParseMode(const char* text, int32* mode)
{
	for (int32 i = 0; i < 4; i++) {
		if (strcasecmp(text, kModeNames[i]) == 0) {
			*mode = i;
			return true;
		}
	}
	return false;
}

bool ParseOffset(const char* text, BPoint* offset)
{
	const char* comma = strchr(text, ',');
	float x, y;
	if (comma == NULL || !ParseFloat(std::string(text, comma).c_str(), &x)
		|| !ParseFloat(comma + 1, &y))
		return false;
	*offset = BPoint(x, y);
	return true;
}

// Why the host could not show the image at path, or NULL when it can.
const char* ImageProblem(const char* path, std::string* reason)
{
	BBitmap* bitmap = NULL;
	status_t status = ImageLoader::Load(path, &bitmap);
	delete bitmap;
	switch (status) {
		case B_OK:
			return NULL;
		case B_IS_A_DIRECTORY:
			return "is a directory, not an image";
		case B_BAD_TYPE:
			return "is not a regular file";
		case B_UNSUPPORTED:
			return "is not a PNG or JPEG image";
		case B_BAD_DATA:
			return "is a damaged or truncated image";
		case ImageLoader::kImageTooLarge:
			return "is too large an image (at most 16384 pixels a side and 256 MiB of "
				   "pixels)";
		default:
			*reason = std::string("cannot be read: ") + strerror(status);
			return reason->c_str();
	}
}

}  // namespace

bool TellDesktopToRepaint()
{
	BMessenger desktop("application/x-vnd.Be-TRAK");
	return desktop.IsValid() && desktop.SendMessage(B_RESTORE_BACKGROUND_IMAGE) == B_OK;
}

int RunBackgroundCommand(const std::vector<std::string>& words, const char* modeOption,
	const char* offsetOption, const std::function<int(int32* workspace)>& workspace,
	std::string* problem)
{
	int32 mode = B_BACKGROUND_MODE_CENTERED;
	if (modeOption != NULL && !ParseMode(modeOption, &mode)) {
		*problem = "--mode takes origin, centered, scaled or tiled";
		return -1;
	}
	BPoint offset(0, 0);
	if (offsetOption != NULL && !ParseOffset(offsetOption, &offset)) {
		*problem = "--offset takes X,Y";
		return -1;
	}
	if (words.size() > 1) {
		*problem = "background takes one image file, or none";
		return -1;
	}

	// The attribute holds absolute paths. The image is checked here: the
	// host would only log why it shows none.
	char resolved[PATH_MAX];
	bool setting = !words.empty() && words[0] != "none";
	if (setting) {
		if (realpath(words[0].c_str(), resolved) == NULL) {
			fprintf(stderr, "deskctl: %s: %s\n", words[0].c_str(), strerror(errno));
			return 1;
		}
		std::string reason;
		if (const char* why = ImageProblem(resolved, &reason)) {
			fprintf(stderr, "deskctl: %s %s\n", words[0].c_str(), why);
			return 1;
		}
	}

	int32 target;
	if (int result = workspace(&target))
		return result;

	BackgroundSettings settings;
	status_t status = settings.ReadFromDesktop();
	if (status != B_OK && status != B_ENTRY_NOT_FOUND) {
		fprintf(stderr, "deskctl: cannot read the Desktop's background settings: %s\n",
			strerror(status));
		return 1;
	}
	if (words.empty()) {
		const BackgroundEntry* entry = settings.EntryFor(target);
		if (entry == NULL || entry->path.IsEmpty()) {
			printf("none\n");
		} else {
			const char* name = entry->mode >= 0 && entry->mode < 4 ? kModeNames[entry->mode]
																   : "origin";
			printf("%s %s %g,%g\n", entry->path.String(), name, entry->offset.x,
				entry->offset.y);
		}
		return 0;
	}

	if (setting)
		status = settings.SetWorkspace(target, resolved, mode, offset);
	else
		status = settings.ClearWorkspace(target);
	if (status == B_OK)
		status = settings.WriteToDesktop();
	if (status != B_OK) {
		fprintf(stderr, "deskctl: cannot write the Desktop's background settings: %s\n",
			strerror(status));
		return 1;
	}
	if (!TellDesktopToRepaint())
		fprintf(stderr, "deskctl: no desktop host runs; it shows the change when it starts\n");
	return 0;
}
