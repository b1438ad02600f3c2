// The desktop host's notes request (DS_SET_NOTES) on a headless server:
// accepted for a desktop window of the client, refused when anything in it
// is wrong.
#include "ServerFixture.h"

#include <ServerProtocol.h>

using BPrivate::ServerLink;

namespace {

int32 OpenWindow(ServerLink& link, BRect frame, int32 feel)
{
	BMessage request(DS_CREATE_WINDOW);
	request.AddRect(DS_FRAME, frame);
	request.AddInt32(DS_FEEL, feel);
	request.AddInt32(DS_LOOK, DS_NO_BORDER_WINDOW_LOOK);
	BMessage reply;
	EXPECT_EQ(B_OK, link.Request(request, &reply));
	return reply.FindInt32(DS_WINDOW);
}

BMessage Notes(int32 window, const std::vector<std::pair<int32, BRect>>& notes)
{
	BMessage request(DS_SET_NOTES);
	request.AddInt32(DS_WINDOW, window);
	for (const auto& note : notes) {
		request.AddInt32(DS_NOTE, note.first);
		request.AddRect(DS_FRAME, note.second);
	}
	return request;
}

status_t Ask(ServerLink& link, BMessage request)
{
	BMessage reply;
	return link.Request(request, &reply);
}

}  // namespace

TEST_F(ServerFixture, NotesAreTakenOnlyFromADesktopWindowAndOnlyWhenSound)
{
	ServerLink link;
	ASSERT_EQ(B_OK, link.Connect());
	int32 desk = OpenWindow(link, BRect(0, 0, 639, 479), DS_DESKTOP_WINDOW_FEEL);
	int32 window = OpenWindow(link, BRect(10, 10, 109, 59), DS_NORMAL_WINDOW_FEEL);

	BRect frame(10, 20, 129, 41);
	EXPECT_EQ(B_OK,
		Ask(link,
			Notes(desk,
				{{1, frame}, {1, BRect(130, 34, 137, 41)}, {2, BRect(300, 200, 400, 220)}})));
	EXPECT_EQ(B_OK, Ask(link, Notes(desk, {})));
	EXPECT_EQ(B_BAD_VALUE, Ask(link, Notes(window, {{1, frame}})));
	EXPECT_EQ(B_BAD_VALUE, Ask(link, Notes(desk + 100, {{1, frame}})));
	EXPECT_EQ(B_BAD_VALUE, Ask(link, Notes(desk, {{1, BRect(10, 20, 5, 41)}})));
	EXPECT_EQ(B_BAD_VALUE, Ask(link, Notes(desk, {{1, BRect(0, 0, 1e9, 10)}})));
	EXPECT_EQ(B_BAD_VALUE, Ask(link, Notes(desk, {{1, BRect(0, 0, NAN, 10)}})));
	// A note's rectangles may not span more than a window may.
	EXPECT_EQ(B_BAD_VALUE,
		Ask(link, Notes(desk, {{1, BRect(0, 0, 9, 9)}, {1, BRect(9000, 0, 9009, 9)}})));
	BMessage uneven = Notes(desk, {{1, frame}});
	uneven.AddInt32(DS_NOTE, 2);
	EXPECT_EQ(B_BAD_VALUE, Ask(link, uneven));
	BMessage many(DS_SET_NOTES);
	many.AddInt32(DS_WINDOW, desk);
	for (int32 i = 0; i <= DS_MAX_NOTES; i++) {
		many.AddInt32(DS_NOTE, i);
		many.AddRect(DS_FRAME, BRect(0, 0, 1, 1));
	}
	EXPECT_EQ(B_BAD_VALUE, Ask(link, many));

	// Another client may not tell the notes of this one's desktop.
	ServerLink other;
	ASSERT_EQ(B_OK, other.Connect());
	EXPECT_EQ(B_BAD_VALUE, Ask(other, Notes(desk, {{1, frame}})));
}
