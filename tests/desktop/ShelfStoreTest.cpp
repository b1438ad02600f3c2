// ShelfStore and ShelfArchive: the save file's round trip, the mending of
// IDs and counter, damaged files and entries set aside, and paths that are
// not regular files.

#include "ShelfTestData.h"
#include "TestSession.h"

#include <ReplicantIdCounter.h>
#include <ShelfArchive.h>
#include <ShelfStore.h>

#include <Message.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <math.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

using BPrivate::ReplicantIdCounter;
using BPrivate::ShelfArchive;
using BPrivate::ShelfContents;
using BPrivate::ShelfLoadReport;
using BPrivate::ShelfReplicant;

using namespace shelf_test;
using testing_support::ReadFile;

namespace {

// Exercises saving, loading and recovery of a shelf against real files in a private home
// directory. The tests build a shelf in memory or as a hand-made message, flatten it, put the
// bytes on disk through a store or with WriteRaw, and then compare what Load returns, its report
// and the directory listing with expected values. Damage is made by cutting or overwriting bytes
// of a good file, so the replicants expected to survive follow from where the change falls. The
// fixture only computes paths, so a test that starts with WriteRaw has to create the directory
// first.
std::vector<std::string> DirectoryListing(const std::string& directory)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(directory))
		names.push_back(entry.path().filename().string());
	// directory_iterator gives no particular order, so the names are sorted to let tests compare
	// the listing with a literal one.
	std::sort(names.begin(), names.end());
	return names;
}

// Goes round the store: the file is truncated and rewritten in place, with no temporary file and
// no backup kept. An empty vector works, as fwrite then returns 0, which equals the size. The
// ASSERT macros return only from this helper, so the calling test goes on after a failure here.
void WriteRaw(const std::string& path, const std::vector<char>& bytes)
{
	FILE* file = fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
	ASSERT_EQ(fclose(file), 0);
}

// The IDs 7, 3 and 12 are out of order on purpose of the comparison: a load that sorted them would
// fail it. The counter, 20, lies above the highest ID, so nothing needs mending, and the
// coordinates are exact in binary, so they compare equal after the round trip.
ShelfContents Sample()
{
	ShelfContents contents;
	contents.name = "DesktopShelf";
	contents.displaysZombies = true;
	contents.allowsZombies = true;
	contents.nextID = 20;
	contents.replicants.push_back(Replicant(7, BPoint(10.5f, -4), Archive("first")));
	contents.replicants.push_back(Replicant(3, BPoint(0, 0), Archive("second", 3000, 0xa5)));
	contents.replicants.push_back(Replicant(12, BPoint(1000, 700.25f), Archive("third")));
	return contents;
}

// Each test gets a new fixture and with it a new session and home. SetUp leaves the directory
// uncreated, so a test can see the store make it.
class ShelfStoreTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDirectory = fSession.Home() + "/.config/desknote";
		fPath = fDirectory + "/Desktop_shelf";
	}

	testing_support::PrivateSession fSession;
	std::string fDirectory;
	std::string fPath;
};

TEST_F(ShelfStoreTest, RoundTripKeepsIDsPositionsAndArchives)
{
	// Built without a path, the store chooses the default one, which has to lie in the session's
	// home and not in that of the user running the tests.
	ShelfStore store;
	ASSERT_EQ(store.InitCheck(), B_OK);
	EXPECT_EQ(std::string(store.Path()), fPath);

	// The save file's format, written out here as the table of the R5
	// shelf archive gives it: what the host's shelf writes (through
	// SaveFlattened) and what Save writes from contents.
	ShelfContents saved = Sample();
	// The order of the Add calls matters here and in the loop below, because the flattened bytes,
	// not just the fields, are compared with what Save writes.
	BMessage table;
	table.AddString("class", "BShelf");
	table.AddString("_name", "DesktopShelf");
	table.AddBool("_zom_dsp", true);
	table.AddBool("_zom_alw", true);
	table.AddInt32("_sg_cnt", 20);
	for (const ShelfReplicant& replicant : saved.replicants) {
		BMessage item(B_ARCHIVED_OBJECT);
		item.AddInt32("uniqueid", replicant.uniqueID);
		item.AddMessage("message", &replicant.archive);
		item.AddPoint("position", replicant.position);
		table.AddMessage("replicant", &item);
	}
	std::vector<char> flat = Flat(table);
	ASSERT_EQ(store.SaveFlattened(flat.data(), flat.size()), B_OK);
	struct stat info;
	ASSERT_EQ(stat(fDirectory.c_str(), &info), 0);
	// The mask drops the file type bits that st_mode also holds and leaves the permissions: the
	// owner's alone for the directory, and likewise for the file below.
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	ASSERT_EQ(stat(fPath.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	std::string file = ReadFile(fPath);
	EXPECT_EQ(std::vector<char>(file.begin(), file.end()), flat);
	// Nested messages begin with the same four bytes, which WithArchiveBroken uses to find an
	// archive's start.
	EXPECT_EQ(file.substr(0, 4), "1BOF");

	ShelfContents loaded;
	ShelfLoadReport report;
	ASSERT_EQ(store.Load(&loaded, &report), B_OK);
	ExpectSameContents(loaded, saved);
	EXPECT_EQ(report.skippedEntries, 0);
	EXPECT_EQ(report.mendedEntries, 0);
	EXPECT_FALSE(report.counterMended);
	EXPECT_TRUE(report.setAside.IsEmpty());

	// Save writes the same bytes from the contents.
	ASSERT_EQ(store.Save(saved), B_OK);
	file = ReadFile(fPath);
	EXPECT_EQ(std::vector<char>(file.begin(), file.end()), flat);

	// Saving again replaces the file, the one replaced becoming the
	// backup, and leaves nothing else behind.
	saved.replicants.erase(saved.replicants.begin());
	// Removing the replicant with ID 7 leaves the counter at 20, so the file stays valid and
	// differs from the previous one.
	ASSERT_EQ(store.Save(saved), B_OK);
	ASSERT_EQ(store.Load(&loaded), B_OK);
	ExpectSameContents(loaded, saved);
	EXPECT_EQ(DirectoryListing(fDirectory),
		(std::vector<std::string>{"Desktop_shelf", "Desktop_shelf.backup"}));
	// The variable still holds the bytes read before this last save, that is, the file that was
	// replaced.
	EXPECT_EQ(ReadFile(store.BackupPath()), file);
	ASSERT_EQ(stat(store.BackupPath(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// An item of a hand-made save message; std::nullopt leaves the field out.
struct Item {
	// Without a default of its own, so {} in a case means an entry with no ID but with a valid
	// position and archive.
	std::optional<int32> id;
	std::optional<BPoint> position = BPoint(1, 2);
	// False stores a string under the archive's field name, so the field is there but has the
	// wrong type.
	bool hasArchive = true;
};

// Builds the message field by field and not through Encode, so that it can hold what a valid shelf
// would not: missing fields, repeated or negative IDs, a low counter. Each archive's text is the
// index of its entry.
BMessage SaveMessage(std::optional<int32> counter, std::initializer_list<Item> items)
{
	BMessage message;
	if (counter)
		message.AddInt32("_sg_cnt", *counter);
	int index = 0;
	for (const Item& item : items) {
		BMessage entry(B_ARCHIVED_OBJECT);
		if (item.id)
			entry.AddInt32("uniqueid", *item.id);
		if (item.hasArchive) {
			BMessage archive = Archive(std::to_string(index).c_str());
			entry.AddMessage("message", &archive);
		} else {
			entry.AddString("message", "not an archive");
		}
		if (item.position)
			entry.AddPoint("position", *item.position);
		message.AddMessage("replicant", &entry);
		index++;
	}
	return message;
}

// Covers the counter alone. Restore is given the saved counter and the highest ID in use, and
// returns true when it could not keep the saved counter as it was.
TEST(ReplicantIdCounterTest, CountsFromOneAndNeverGivesAnIDTwice)
{
	ReplicantIdCounter counter;
	int32 id = 0;
	for (int32 expected : {1, 2, 3}) {
		ASSERT_EQ(counter.Take(&id), B_OK);
		EXPECT_EQ(id, expected);
	}
	EXPECT_EQ(counter.Next(), 4);
	EXPECT_EQ(counter.Take(NULL), B_BAD_VALUE);

	// The last positive int32 is given once; after it there are none.
	EXPECT_FALSE(counter.Restore(INT32_MAX, 5));
	// The restored counter INT32_MAX is above 5, so it is kept and can be handed out. The Take
	// after it must fail, since adding one would overflow int32.
	ASSERT_EQ(counter.Take(&id), B_OK);
	EXPECT_EQ(id, INT32_MAX);
	EXPECT_EQ(counter.Take(&id), B_NOT_ALLOWED);
	// With INT32_MAX already in use there is no higher ID to move to, so the counter is mended to
	// an exhausted state and does not fall back to 7.
	EXPECT_TRUE(counter.Restore(7, INT32_MAX));
	EXPECT_EQ(counter.Take(&id), B_NOT_ALLOWED);
	// A counter equal to the highest ID would hand out 7 a second time, so it is raised to 8. This
	// also shows that an exhausted counter can be restored to a usable one.
	EXPECT_TRUE(counter.Restore(7, 7));
	ASSERT_EQ(counter.Take(&id), B_OK);
	EXPECT_EQ(id, 8);
}

// Decodes messages directly, without a file. Duplicate or invalid IDs and unusable positions are
// mended and still give B_OK; a skipped entry or a missing counter gives B_BAD_DATA, with the
// other replicants returned all the same.
TEST(ShelfArchiveTest, IDsAndCounterAreKeptOrMended)
{
	const float kNaN = nanf("");
	const struct {
		const char* name;
		BMessage message;
		status_t status;
		// In the order of the entries, not sorted. With counter 5 and the IDs missing, 0, -3 and
		// 2, the first three entries take 5, 6 and 7 and the last keeps 2, which leaves the
		// counter at 8.
		std::vector<int32> ids;
		int32 nextID;
		// True when the stored counter itself was missing or too low. Moving it on to renumber an
		// entry does not count: in the duplicate case it goes from 9 to 10 and this stays false.
		bool counterMended;
		// Counts entries kept with a new ID or position; entries dropped for want of an archive
		// are counted in skippedEntries instead.
		int32 mendedEntries;
		int32 skippedEntries;
	} kCases[] = {
		{"counter above every ID", SaveMessage(10, {{3}, {1}}), B_OK, {3, 1}, 10, false, 0, 0},
		{"empty shelf", SaveMessage(1, {}), B_OK, {}, 1, false, 0, 0},
		{"counter equal to an ID", SaveMessage(3, {{3}}), B_OK, {3}, 4, true, 0, 0},
		{"counter below the IDs", SaveMessage(2, {{5}, {1}}), B_OK, {5, 1}, 6, true, 0, 0},
		{"negative counter", SaveMessage(-7, {}), B_OK, {}, 1, true, 0, 0},
		{"duplicate ID: the later one renumbered", SaveMessage(9, {{4}, {4}}), B_OK, {4, 9}, 10,
			false, 1, 0},
		{"missing, zero and negative IDs", SaveMessage(5, {{}, {0}, {-3}, {2}}), B_OK,
			{5, 6, 7, 2}, 8, false, 3, 0},
		{"missing position", SaveMessage(3, {{1, std::nullopt}}), B_OK, {1}, 3, false, 1, 0},
		{"NaN position", SaveMessage(3, {{1, BPoint(kNaN, 4)}}), B_OK, {1}, 3, false, 1, 0},
		{"entry without an archive", SaveMessage(4, {{1}, {2, BPoint(), false}, {3}}),
			B_BAD_DATA, {1, 3}, 4, false, 0, 1},
		{"no counter: damaged, entries kept", SaveMessage(std::nullopt, {{6}, {2}}), B_BAD_DATA,
			{6, 2}, 7, true, 0, 0},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		ShelfContents contents;
		ShelfLoadReport report;
		EXPECT_EQ(ShelfArchive::Decode(test.message, &contents, &report), test.status);
		std::vector<int32> ids;
		for (const ShelfReplicant& replicant : contents.replicants) {
			ids.push_back(replicant.uniqueID);
			// EXPECT_EQ could not check this, as NaN compares unequal even to itself.
			EXPECT_TRUE(isfinite(replicant.position.x) && isfinite(replicant.position.y));
		}
		EXPECT_EQ(ids, test.ids);
		EXPECT_EQ(contents.nextID, test.nextID);
		EXPECT_EQ(report.counterMended, test.counterMended);
		EXPECT_EQ(report.mendedEntries, test.mendedEntries);
		EXPECT_EQ(report.skippedEntries, test.skippedEntries);
	}
}

TEST_F(ShelfStoreTest, DamagedFileIsSetAside)
{
	BMessage valid;
	ASSERT_EQ(ShelfArchive::Encode(Sample(), &valid), B_OK);
	std::vector<char> flat = Flat(valid);
	// Flattens and reads as a sound message, yet counts as damaged because a shelf without its
	// counter is not whole. Its one replicant is still returned.
	BMessage noCounter = SaveMessage(std::nullopt, {{1}});
	BMessage wrongType;
	// The counter is valid, so the int32 stored where replicant messages belong is the only thing
	// wrong.
	wrongType.AddInt32("_sg_cnt", 2);
	wrongType.AddInt32("replicant", 1);

	const struct {
		const char* name;
		std::vector<char> bytes;
		size_t replicantsRead;
	} kCases[] = {
		{"empty file", {}, 0},
		{"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's', 's', 'a', 'g', 'e'}, 0},
		// The cut falls in the last entry's position, after its archive.
		{"truncated", std::vector<char>(flat.begin(), flat.begin() + flat.size() - 9), 3},
		{"no counter", Flat(noCounter), 1},
		{"replicants of another type", Flat(wrongType), 0},
	};
	ShelfStore store(fPath.c_str());
	std::vector<std::string> setAside;
	// No case is preceded by a save, so there is no backup to fill gaps and the replicants counted
	// come from the damaged file alone.
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		// create_directories returns false when the directory already exists, as it does from the
		// second case on, hence the second condition.
		ASSERT_TRUE(std::filesystem::create_directories(fDirectory)
			|| std::filesystem::is_directory(fDirectory));
		WriteRaw(fPath, test.bytes);

		ShelfContents contents;
		ShelfLoadReport report;
		EXPECT_EQ(store.Load(&contents, &report), B_BAD_DATA);
		EXPECT_TRUE(report.structureDamaged);
		EXPECT_EQ(contents.replicants.size(), test.replicantsRead);
		std::string aside = report.setAside.String();
		// Searching backwards from position 0 can match only at the very start, so this tests for
		// the prefix; what follows it is left open.
		EXPECT_EQ(aside.rfind(fPath + ".damaged-", 0), 0u) << aside;
		std::string kept = ReadFile(aside);
		EXPECT_EQ(std::vector<char>(kept.begin(), kept.end()), test.bytes);
		std::string original = ReadFile(fPath);
		EXPECT_TRUE(std::filesystem::exists(fPath));
		EXPECT_EQ(std::vector<char>(original.begin(), original.end()), test.bytes)
			<< "the file stays until the next save replaces it";
		setAside.push_back(aside);
	}
	// Each damaged file has a name of its own, even within one second.
	std::sort(setAside.begin(), setAside.end());
	// unique compares neighbours only, so the names have to be sorted first. It returns the end
	// when it found no duplicate.
	EXPECT_EQ(std::unique(setAside.begin(), setAside.end()), setAside.end());

	// The next save starts a good file again.
	ASSERT_EQ(store.Save(Sample()), B_OK);
	ShelfContents contents;
	ASSERT_EQ(store.Load(&contents), B_OK);
	ExpectSameContents(contents, Sample());
}

TEST_F(ShelfStoreTest, DamagedEntryIsSkippedAndTheFileCopied)
{
	ASSERT_TRUE(std::filesystem::create_directories(fDirectory));
	std::vector<char> bytes = Flat(SaveMessage(4, {{1}, {2, BPoint(), false}, {3}}));
	WriteRaw(fPath, bytes);

	ShelfStore store(fPath.c_str());
	ShelfContents contents;
	ShelfLoadReport report;
	EXPECT_EQ(store.Load(&contents, &report), B_BAD_DATA);
	// The message as a whole reads and has its counter, so only the entry is at fault. The file is
	// copied aside even so, because the next save would lose the skipped entry.
	EXPECT_FALSE(report.structureDamaged);
	EXPECT_EQ(report.skippedEntries, 1);
	ASSERT_EQ(contents.replicants.size(), 2u);
	EXPECT_EQ(contents.replicants[0].uniqueID, 1);
	EXPECT_EQ(contents.replicants[1].uniqueID, 3);
	// The stored counter is already above 3, the highest ID left, and is kept.
	EXPECT_EQ(contents.nextID, 4);

	std::string copy = ReadFile(report.setAside.String());
	std::string original = ReadFile(fPath);
	EXPECT_EQ(std::vector<char>(copy.begin(), copy.end()), bytes);
	EXPECT_EQ(std::vector<char>(original.begin(), original.end()), bytes)
		<< "the file stays until the next save replaces it";
}

namespace {

// A shelf of count replicants with IDs 1 ... count, each archive holding
// the text "entry <ID>;".
ShelfContents Numbered(int32 count, int32 firstID = 1)
{
	ShelfContents contents;
	contents.name = "Numbered";
	contents.displaysZombies = true;
	// The gap above the highest ID tells a kept counter from a mended one: IDs 1 to 100 give 106
	// here, while mending would give 101.
	contents.nextID = firstID + count + 5;
	for (int32 id = firstID; id < firstID + count; id++) {
		std::string text = "entry " + std::to_string(id) + ";";
		// Blob size and fill vary with the ID too, so an archive handed to the wrong replicant
		// does not compare equal.
		contents.replicants.push_back(Replicant(id, BPoint((float)id, (float)(2 * id)),
			Archive(text.c_str(), 16 + (size_t)id, (uint8)id)));
	}
	return contents;
}

// Where the text of the replicant with the ID lies in a saved file.
size_t TextOffset(const std::vector<char>& file, int32 id)
{
	// The closing semicolon keeps the search for entry 1 from matching entry 10 or entry 100.
	std::string text = "entry " + std::to_string(id) + ";";
	std::string bytes(file.begin(), file.end());
	size_t at = bytes.find(text);
	EXPECT_NE(at, std::string::npos) << text;
	return at;
}

// The file with the magic number of the replicant's archive broken: the
// archive, hence its entry, no longer reads.
std::vector<char> WithArchiveBroken(std::vector<char> file, int32 id)
{
	std::string bytes(file.begin(), file.end());
	// Searches backwards from the text. Archive adds the text before its child message, so the
	// nearest magic number in front of it is the archive's own, not the child's or the entry's.
	size_t magic = bytes.rfind("1BOF", TextOffset(file, id));
	EXPECT_NE(magic, std::string::npos);
	// Overwriting one byte keeps the length, so the offsets of other entries hold and the function
	// can be applied twice to break two archives.
	file[magic] = 'X';
	return file;
}

std::vector<int32> IDsOf(const ShelfContents& contents)
{
	std::vector<int32> ids;
	for (const ShelfReplicant& replicant : contents.replicants)
		ids.push_back(replicant.uniqueID);
	return ids;
}

// Both ends are included, and a first above last gives an empty list.
std::vector<int32> Range(int32 first, int32 last, std::vector<int32> except = {})
{
	std::vector<int32> ids;
	for (int32 id = first; id <= last; id++) {
		if (std::find(except.begin(), except.end(), id) == except.end())
			ids.push_back(id);
	}
	return ids;
}

// Each replicant of loaded is the one of expected with the same ID.
void ExpectSameReplicants(const ShelfContents& loaded, const ShelfContents& expected)
{
	// Replicants missing from loaded go unnoticed here, so callers also compare the list of IDs.
	for (const ShelfReplicant& replicant : loaded.replicants) {
		SCOPED_TRACE("replicant " + std::to_string(replicant.uniqueID));
		const ShelfReplicant* original = NULL;
		for (const ShelfReplicant& candidate : expected.replicants) {
			if (candidate.uniqueID == replicant.uniqueID)
				original = &candidate;
		}
		// Has to be an ASSERT, since the lines below dereference the pointer.
		ASSERT_NE(original, nullptr);
		EXPECT_EQ(replicant.position, original->position);
		EXPECT_EQ(Flat(replicant.archive), Flat(original->archive));
	}
}

}  // namespace

// Whatever still reads of a damaged file comes back: every entry that reads
// whole, wherever the damage is, and the shelf's own fields that come
// before it.
TEST_F(ShelfStoreTest, ADamagedFileGivesBackEveryReplicantThatStillReads)
{
	const int32 kCount = 100;
	ShelfContents saved = Numbered(kCount);
	BMessage message;
	ASSERT_EQ(ShelfArchive::Encode(saved, &message), B_OK);
	std::vector<char> flat = Flat(message);
	std::vector<char> zeroedHeader = flat;
	// Wipes the file's own magic number and what follows it, so the entries have to be found
	// without help from the start of the file.
	std::fill(zeroedHeader.begin(), zeroedHeader.begin() + 16, 0);

	const struct {
		const char* name;
		std::vector<char> bytes;
		std::vector<int32> ids;
		bool headerKept;
	} kCases[] = {
		{"one byte missing at the end", std::vector<char>(flat.begin(), flat.end() - 1),
			Range(1, kCount), true},
		{"cut in the middle of an entry",
			std::vector<char>(flat.begin(), flat.begin() + (long)TextOffset(flat, 61)),
			Range(1, 60), true},
		{"an archive in the middle damaged", WithArchiveBroken(flat, 30),
			Range(1, kCount, {30}), true},
		{"two archives damaged", WithArchiveBroken(WithArchiveBroken(flat, 1), kCount),
			Range(2, kCount - 1), true},
		{"the header damaged", zeroedHeader, Range(1, kCount), false},
	};
	// Each case expects exactly the entries untouched by its damage. Cutting at the text of entry
	// 61, for example, leaves 1 to 60 whole.
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		// Clears the copy set aside by the previous case. Nothing is saved through a store in this
		// test, so no backup exists either.
		std::filesystem::remove_all(fDirectory);
		ASSERT_TRUE(std::filesystem::create_directories(fDirectory));
		WriteRaw(fPath, test.bytes);

		ShelfContents contents;
		ShelfLoadReport report;
		EXPECT_EQ(ShelfStore(fPath.c_str()).Load(&contents, &report), B_BAD_DATA);
		// An archive that no longer unflattens counts as damage to the structure, unlike the entry
		// with a field of the wrong type in DamagedEntryIsSkippedAndTheFileCopied.
		EXPECT_TRUE(report.structureDamaged);
		EXPECT_FALSE(report.setAside.IsEmpty());
		EXPECT_TRUE(report.backup.IsEmpty());
		EXPECT_EQ(IDsOf(contents), test.ids);
		ExpectSameReplicants(contents, saved);
		if (test.headerKept) {
			EXPECT_STREQ(contents.name.String(), "Numbered");
			EXPECT_TRUE(contents.displaysZombies);
			EXPECT_EQ(contents.nextID, saved.nextID);
		} else {
			// The stored 106 is lost with the header, so the counter becomes 101, one above the
			// highest ID found.
			EXPECT_EQ(contents.nextID, kCount + 1) << "mended above every ID";
		}
	}
}

// Each replace keeps the file it replaces as the backup, as long as that
// file reads whole: a damaged file never replaces a good backup.
TEST_F(ShelfStoreTest, EachReplaceKeepsThePreviousGoodFileAsTheBackup)
{
	ShelfStore store(fPath.c_str());
	// State n holds the IDs n * 10 to n * 10 + 2, so a file's IDs tell which state it is. The
	// lambda returns a value, which rules out the ASSERT macros inside it.
	auto saveState = [&](ShelfStore& by, int32 state) {
		EXPECT_EQ(by.Save(Numbered(3, state * 10)), B_OK);
		std::string file = ReadFile(fPath);
		return std::vector<char>(file.begin(), file.end());
	};
	std::vector<char> first = saveState(store, 1);
	EXPECT_FALSE(std::filesystem::exists(store.BackupPath())) << "nothing was replaced yet";
	std::vector<char> second = saveState(store, 2);
	std::string backup = ReadFile(store.BackupPath());
	EXPECT_EQ(std::vector<char>(backup.begin(), backup.end()), first);
	std::vector<char> third = saveState(store, 3);
	backup = ReadFile(store.BackupPath());
	EXPECT_EQ(std::vector<char>(backup.begin(), backup.end()), second);

	// A store that knows nothing of the file reads it before it keeps it.
	ShelfStore other(fPath.c_str());
	saveState(other, 4);
	backup = ReadFile(store.BackupPath());
	EXPECT_EQ(std::vector<char>(backup.begin(), backup.end()), third);

	// Damaged behind the store's back (a file rewritten in place, as by
	// another program), the file is replaced but does not become the backup.
	std::vector<char> cut(third.begin(), third.end() - 1);
	// What the store remembers of its last save no longer fits the file, so it has to look at the
	// file again before keeping it.
	WriteRaw(fPath, cut);
	saveState(store, 5);
	std::string kept = ReadFile(store.BackupPath());
	EXPECT_NE(std::vector<char>(kept.begin(), kept.end()), cut);
	ShelfContents contents;
	ASSERT_EQ(ShelfStore(store.BackupPath()).Load(&contents), B_OK);
	EXPECT_EQ(IDsOf(contents), (std::vector<int32>{30, 31, 32})) << "still the third state";
	// Saving over a damaged file sets no copy aside; only loading one does.
	EXPECT_EQ(DirectoryListing(fDirectory),
		(std::vector<std::string>{"Desktop_shelf", "Desktop_shelf.backup"}));
}

// A damaged file is completed from the backup: the replicants it lost come
// back from there, in the order of their IDs; what it still holds is newer
// and wins.
TEST_F(ShelfStoreTest, ADamagedFileIsCompletedFromTheBackup)
{
	ShelfContents older = Numbered(3);
	ShelfContents newer = Numbered(3, 2);  // 1 removed since, 4 added
	// Replicant 2 is in both states, and its changed text shows which of them a loaded copy came
	// from.
	newer.replicants[0].archive.ReplaceString("text", "entry 2; changed");
	newer.nextID = 12;
	ShelfStore store(fPath.c_str());
	// The order matters: the second save turns the older state, IDs 1 to 3, into the backup of the
	// newer one, IDs 2 to 4.
	ASSERT_EQ(store.Save(older), B_OK);
	ASSERT_EQ(store.Save(newer), B_OK);
	std::string file = ReadFile(fPath);
	std::vector<char> flat(file.begin(), file.end());

	const struct {
		const char* name;
		std::vector<char> bytes;
		std::vector<int32> ids;
		int32 fromBackup;
		const char* textOf2;
	} kCases[] = {
		{"nothing reads", {'n', 'o', 'n', 'e'}, {1, 2, 3}, 3, "entry 2;"},
		{"one entry lost", WithArchiveBroken(flat, 3), {1, 2, 3, 4}, 2, "entry 2; changed"},
		{"cut short", std::vector<char>(flat.begin(), flat.end() - 1), {1, 2, 3, 4}, 1,
			"entry 2; changed"},
	};
	// With the archive of 3 broken the file still gives 2 and 4, and the backup adds 1 and 3,
	// hence two from the backup. Replicant 1 returns although the newer state had dropped it, as a
	// damaged file cannot show that it was removed.
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		WriteRaw(fPath, test.bytes);
		ShelfContents contents;
		ShelfLoadReport report;
		EXPECT_EQ(ShelfStore(fPath.c_str()).Load(&contents, &report), B_BAD_DATA);
		EXPECT_STREQ(report.backup.String(), store.BackupPath());
		EXPECT_EQ(report.fromBackup, test.fromBackup);
		EXPECT_EQ(IDsOf(contents), test.ids);
		// One above 4, the highest ID in these cases, so a new replicant cannot collide with a
		// restored one.
		EXPECT_GE(contents.nextID, 5);
		for (const ShelfReplicant& replicant : contents.replicants) {
			if (replicant.uniqueID == 2) {
				EXPECT_STREQ(replicant.archive.FindString("text"), test.textOf2);
			}
		}
		EXPECT_EQ(ReadFile(fPath), std::string(test.bytes.begin(), test.bytes.end()))
			<< "loading writes nothing";
	}

	// Without a backup that reads, what the file holds is all there is.
	WriteRaw(store.BackupPath(), {'b', 'a', 'd'});
	WriteRaw(fPath, WithArchiveBroken(flat, 3));
	ShelfContents contents;
	ShelfLoadReport report;
	EXPECT_EQ(ShelfStore(fPath.c_str()).Load(&contents, &report), B_BAD_DATA);
	EXPECT_EQ(IDsOf(contents), (std::vector<int32>{2, 4}));
	EXPECT_EQ(report.fromBackup, 0);
}

TEST_F(ShelfStoreTest, PathsThatAreNotRegularFiles)
{
	ShelfStore store(fPath.c_str());
	ShelfContents contents;
	// A value Load has to overwrite: even when no file exists it resets the contents to an empty
	// shelf whose counter is 1.
	contents.nextID = 99;
	EXPECT_EQ(store.Load(&contents), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(contents.nextID, 1);
	EXPECT_TRUE(contents.replicants.empty());

	// Makes a directory at the path of the save file itself.
	ASSERT_TRUE(std::filesystem::create_directories(fPath));
	EXPECT_EQ(store.Load(&contents), B_IS_A_DIRECTORY);
	EXPECT_EQ(store.Save(Sample()), B_IS_A_DIRECTORY);
	EXPECT_EQ(DirectoryListing(fDirectory), std::vector<std::string>{"Desktop_shelf"})
		<< "the failed save's temporary file is gone";
	std::filesystem::remove(fPath);

	ASSERT_EQ(mkfifo(fPath.c_str(), 0600), 0);
	std::string path = fPath;
	// Runs on another thread because opening a FIFO for reading can block for as long as it has no
	// writer, which would hang the whole test.
	auto loading = std::async(std::launch::async, [path] {
		ShelfContents ignored;
		return ShelfStore(path.c_str()).Load(&ignored);
	});
	if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
		// Opening the write end releases a blocked reader, and closing it gives that reader the
		// end of file. Without this the future's destructor would wait for the thread for good.
		// O_NONBLOCK keeps this open from blocking in its turn.
		close(open(fPath.c_str(), O_WRONLY | O_NONBLOCK));
		FAIL() << "loading from a FIFO blocked";
	}
	EXPECT_EQ(loading.get(), B_BAD_TYPE);

	// A null path makes a store that exists but is unusable: InitCheck gives the cause, and Load
	// and Save refuse with B_NO_INIT.
	ShelfStore unset(NULL);
	EXPECT_EQ(unset.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(unset.Load(&contents), B_NO_INIT);
	EXPECT_EQ(unset.Save(contents), B_NO_INIT);
}

TEST_F(ShelfStoreTest, StaleTemporaryFilesAreRemoved)
{
	ASSERT_TRUE(std::filesystem::create_directories(fDirectory));
	// A child that exits at once supplies a process ID that belongs to no running process.
	pid_t dead = fork();
	ASSERT_GE(dead, 0);
	if (dead == 0)
		_exit(0);
	// Until it is waited for, the child remains as a zombie and its ID still counts as existing.
	ASSERT_EQ(waitpid(dead, NULL, 0), dead);

	// The names hold the saver's process ID and then a number. The first ID is dead and the second
	// is this process; the third file has another prefix and is not the store's to remove.
	std::string stale = fPath + ".tmp-" + std::to_string(dead) + "-0";
	std::string ours = fPath + ".tmp-" + std::to_string(getpid()) + "-99";
	std::string other = fDirectory + "/unrelated.tmp-1-1";
	for (const std::string& path : {stale, ours, other})
		WriteRaw(path, {'x'});

	ShelfContents contents;
	// The clean-up happens even though there is no save file to load.
	EXPECT_EQ(ShelfStore(fPath.c_str()).Load(&contents), B_ENTRY_NOT_FOUND);
	EXPECT_FALSE(std::filesystem::exists(stale));
	EXPECT_TRUE(std::filesystem::exists(ours)) << "a live process may still be saving";
	EXPECT_TRUE(std::filesystem::exists(other));
}

}  // namespace
