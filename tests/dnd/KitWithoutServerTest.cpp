// BView::DragMessage and BClipboard where they cannot reach a display
// server: the errors they give, and the bitmap that DragMessage owns from the
// call on (the sanitizers' leak check sees one that is not deleted).
#include <Bitmap.h>
#include <Clipboard.h>
#include <Message.h>
#include <View.h>

#include <TestSession.h>

#include <gtest/gtest.h>

#include <thread>

using testing_support::PrivateSession;

TEST(KitWithoutServerTest, DragMessageNeedsAMessageAnImageAndAWindow)
{
	PrivateSession session;
	BView view(BRect(0, 0, 49, 49), "loose", B_FOLLOW_NONE, 0);
	BMessage message('TEST');
	// The view is in no window for the whole test, so B_BAD_VALUE here shows that the arguments
	// are checked before the window.
	EXPECT_EQ(B_BAD_VALUE, view.DragMessage(NULL, BRect(0, 0, 9, 9)));
	EXPECT_EQ(B_BAD_VALUE, view.DragMessage(&message, BRect()));
	EXPECT_EQ(B_BAD_VALUE, view.DragMessage(&message, (BBitmap*)NULL, BPoint(0, 0)));
	EXPECT_EQ(B_BAD_VALUE,
		view.DragMessage(NULL, new BBitmap(BRect(0, 0, 9, 9), B_RGBA32), BPoint(0, 0)));
	// Unlike the NULL above, this is a real object whose bounds are empty (right -1 is left of 0),
	// and it too must be deleted on the error path.
	EXPECT_EQ(B_BAD_VALUE,
		view.DragMessage(&message, new BBitmap(BRect(0, 0, -1, -1), B_RGBA32), BPoint(0, 0)))
		<< "an invalid bitmap";
	// With valid arguments, only the missing window is left to fail.
	EXPECT_EQ(B_NO_INIT, view.DragMessage(&message, BRect(0, 0, 9, 9)));
	EXPECT_EQ(B_NO_INIT,
		view.DragMessage(&message, new BBitmap(BRect(0, 0, 9, 9), B_RGB32), B_OP_OVER,
			BPoint(2, 2)));
	EXPECT_EQ((uint32)'TEST', message.what);
	// The same message went through the calls above, so a field added by one of them would show
	// here.
	EXPECT_FALSE(message.HasInt32("buttons")) << "the caller's message is not touched";
}

TEST(KitWithoutServerTest, AClipboardLocksButCannotCommit)
{
	PrivateSession session;
	BClipboard clipboard("notes");
	EXPECT_STREQ("notes", clipboard.Name());
	EXPECT_STREQ("system", be_clipboard->Name());
	EXPECT_EQ(NULL, clipboard.Data()) << "not locked";
	EXPECT_EQ(B_NOT_ALLOWED, clipboard.Clear());
	EXPECT_EQ(B_NOT_ALLOWED, clipboard.Commit());

	ASSERT_TRUE(clipboard.Lock());
	ASSERT_TRUE(clipboard.Lock()) << "the lock is recursive";
	EXPECT_TRUE(clipboard.IsLocked());
	bool lockedElsewhere = true;
	// IsLocked() answers for the calling thread, and join() makes the result ready before it is
	// read.
	std::thread([&] { lockedElsewhere = clipboard.IsLocked(); }).join();
	EXPECT_FALSE(lockedElsewhere);
	ASSERT_NE(nullptr, clipboard.Data());
	clipboard.Data()->AddString("text/plain", "kept");
	// Both calls fail under the lock, and neither may discard the string added above.
	EXPECT_NE(B_OK, clipboard.Commit());
	EXPECT_NE(B_OK, clipboard.Revert());
	EXPECT_TRUE(clipboard.Data()->HasString("text/plain")) << "nothing was lost";
	EXPECT_EQ(0u, clipboard.SystemCount());
	// Two locks need two unlocks: the first leaves one hold, the second frees the clipboard.
	clipboard.Unlock();
	EXPECT_TRUE(clipboard.IsLocked());
	clipboard.Unlock();
	EXPECT_FALSE(clipboard.IsLocked());
	EXPECT_EQ(NULL, clipboard.Data());
}
