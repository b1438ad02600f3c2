// xScreen: which workspaces have a Desktop background image.

#include "xScreen.h"

#include <FindDirectory.h>
#include <Message.h>
#include <Node.h>
#include <Path.h>

#include <memory>
#include <new>

xScreen::xScreen() : BScreen(B_MAIN_SCREEN_ID)
{
	ReadBackgroundTable();
}

void xScreen::ReadBackgroundTable()
{
	for (int32 i = 0; i < 32; i++)
		fHasBackgroundImage[i] = false;

	BPath path;
	find_directory(B_DESKTOP_DIRECTORY, &path, false, NULL);
	BNode node;
	node.SetTo(path.Path());

	attr_info info;
	if (node.GetAttrInfo("be:bgndimginfo", &info) != B_OK)
		return;

	std::unique_ptr<char[]> buffer(new (std::nothrow) char[info.size]);
	if (buffer == NULL)
		return;

	ssize_t size = node.ReadAttr("be:bgndimginfo", B_MESSAGE_TYPE, 0, buffer.get(), info.size);
	if (size <= 0)
		return;

	// The sized form: the unsized one trusts the size written in the data,
	// which comes from a file and could lead it past the end of the buffer.
	BMessage message;
	message.Unflatten(buffer.get(), size);

	int32 workspaces;
	for (int32 k = 0; message.FindInt32("be:bgndimginfoworkspaces", k, &workspaces) == B_OK;
		 k++) {
		for (int32 i = 0; i < 32; i++) {
			if (((uint32)workspaces & ((uint32)1 << i)) != 0)
				fHasBackgroundImage[i] = true;
		}
	}
}
