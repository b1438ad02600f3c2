// Shelf contents for the desktop tests, and the comparisons they need.
#ifndef SHELF_TEST_DATA_H
#define SHELF_TEST_DATA_H

#include <ShelfContents.h>

#include <AppDefs.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using BPrivate::ShelfContents;
using BPrivate::ShelfReplicant;

namespace shelf_test {

inline std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> bytes((size_t)message.FlattenedSize());
	EXPECT_EQ(message.Flatten(bytes.data(), (ssize_t)bytes.size()), B_OK);
	return bytes;
}

// An archive as a replicant makes it, with fields of kinds our code knows
// nothing of, for an add-on that is not installed.
inline BMessage Archive(const char* text, size_t blobSize = 16, uint8 fill = 0x5a)
{
	BMessage archive(B_ARCHIVED_OBJECT);
	archive.AddString("class", "desknoteReplicant");
	archive.AddString("class", "BView");
	archive.AddString("add_on", "application/x-vnd.example-not-installed");
	archive.AddRect("_frame", BRect(0, 0, 119.5f, 30));
	archive.AddString("text", text);
	std::vector<uint8> blob(blobSize, fill);
	archive.AddData("blob", 'ZZZZ', blob.data(), (ssize_t)blob.size(), false);
	BMessage child(B_ARCHIVED_OBJECT);
	child.AddString("class", "BDragger");
	child.AddInt64("stamp", -1234567890123LL);
	archive.AddMessage("_views", &child);
	return archive;
}

inline ShelfReplicant Replicant(int32 id, BPoint position, const BMessage& archive)
{
	ShelfReplicant replicant;
	replicant.uniqueID = id;
	replicant.position = position;
	replicant.archive = archive;
	return replicant;
}

// Every field of the two contents, archives compared by their flattened
// bytes.
inline void ExpectSameContents(const ShelfContents& actual, const ShelfContents& expected)
{
	EXPECT_STREQ(actual.name.String(), expected.name.String());
	EXPECT_EQ(actual.displaysZombies, expected.displaysZombies);
	EXPECT_EQ(actual.allowsZombies, expected.allowsZombies);
	EXPECT_EQ(actual.nextID, expected.nextID);
	ASSERT_EQ(actual.replicants.size(), expected.replicants.size());
	for (size_t i = 0; i < expected.replicants.size(); i++) {
		SCOPED_TRACE("replicant " + std::to_string(i));
		EXPECT_EQ(actual.replicants[i].uniqueID, expected.replicants[i].uniqueID);
		EXPECT_EQ(actual.replicants[i].position, expected.replicants[i].position);
		EXPECT_EQ(Flat(actual.replicants[i].archive), Flat(expected.replicants[i].archive));
	}
}

}  // namespace shelf_test

#endif  // SHELF_TEST_DATA_H
