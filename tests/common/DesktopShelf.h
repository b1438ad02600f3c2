// Finding the Desktop's shelf by scripting, as the shell client does: the
// "Messenger" of the "Shelf" of view "PoseView" of window "Desktop".
#ifndef _TESTS_DESKTOP_SHELF_H
#define _TESTS_DESKTOP_SHELF_H

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

namespace testing_support {

// The desktop's application signature.
inline const char* kDesktopSignature = "application/x-vnd.Be-TRAK";

inline BMessage ShelfMessengerQuery()
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Messenger");
	query.AddSpecifier("Shelf");
	query.AddSpecifier("View", "PoseView");
	query.AddSpecifier("Window", "Desktop");
	return query;
}

// Asks application (the desktop's, by default) for the shelf's messenger,
// waiting up to timeout (microseconds) for the delivery and for the reply.
// B_OK with *shelf set, or why not.
inline status_t FindDesktopShelf(BMessenger* shelf, bigtime_t timeout = B_INFINITE_TIMEOUT,
	const BMessenger& application = BMessenger(kDesktopSignature))
{
	BMessage query = ShelfMessengerQuery();
	BMessage reply;
	status_t status = application.SendMessage(&query, &reply, timeout, timeout);
	if (status != B_OK)
		return status;
	return reply.FindMessenger("result", shelf);
}

}  // namespace testing_support

#endif  // _TESTS_DESKTOP_SHELF_H
