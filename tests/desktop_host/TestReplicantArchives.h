// The archives of the test replicants (TestReplicants.cpp), as their views
// would make them, and the application database record of their add-on.
#ifndef TEST_REPLICANT_ARCHIVES_H
#define TEST_REPLICANT_ARCHIVES_H

#include <AppDefs.h>
#include <Message.h>
#include <Rect.h>
#include <View.h>

#ifdef DESKNOTE_BINARY_DIR
#include "AppDatabase.h"
#endif

#include <string>

namespace desktop_host_test {

const char* const kTestSignature = "application/x-vnd.desknote-test-replicants";
// The colours the replicants paint themselves in, 0xRRGGBB.
const uint32 kNoteColor = 0xffcc00;
const uint32 kClockColor = 0x00aa44;

inline BMessage ViewArchive(const char* className, const char* name, BRect frame)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", className);
	archive.AddString("class", "BView");
	archive.AddString("_name", name);
	archive.AddRect("_frame", frame);
	archive.AddInt32("_resize_mode", 0);
	archive.AddInt32("_flags", (int32)B_WILL_DRAW);
	archive.AddString("add_on", kTestSignature);
	return archive;
}

// A text replicant fresh from its creator (its shelf ID still to learn), or
// one that knows its ID.
inline BMessage NoteArchive(const char* text, BRect frame = BRect(0, 0, 79, 19),
	int32 knownID = 0)
{
	BMessage archive = ViewArchive("DesktopTestNote", "desknote", frame);
	archive.AddString("text", text);
	archive.AddBool("need_id", knownID == 0);
	if (knownID != 0)
		archive.AddInt32("id", knownID);
	return archive;
}

inline BMessage ClockArchive(BRect frame = BRect(0, 0, 39, 19))
{
	return ViewArchive("DesktopTestClock", "clock", frame);
}

// An archive whose add-on is nowhere to be found.
inline BMessage MissingArchive(const char* signature = "application/x-vnd.not-installed")
{
	BMessage archive = ViewArchive("SomeoneElsesReplicant", "stranger", BRect(0, 0, 49, 29));
	archive.ReplaceString("add_on", signature);
	archive.AddString("text", "kept as it was");
	archive.AddData("blob", 'ZZZZ', "\x01\x02\x03\x00\xff", 5, false);
	return archive;
}

#ifdef DESKNOTE_BINARY_DIR
// The path of the add-on image in the build tree.
inline std::string TestAddOnPath()
{
	return std::string(DESKNOTE_BINARY_DIR) + "/lib/libdesktop_test_replicants.so";
}

// Records the test replicants' application, with that add-on image, in the
// application database of the current session (XDG_DATA_HOME).
inline status_t RecordTestApplication()
{
	BPrivate::AppRecord record;
	record.signature = kTestSignature;
	record.executable = "/bin/true";
	record.addOn = TestAddOnPath();
	return BPrivate::RecordApplication(record);
}
#endif

}  // namespace desktop_host_test

#endif  // TEST_REPLICANT_ARCHIVES_H
