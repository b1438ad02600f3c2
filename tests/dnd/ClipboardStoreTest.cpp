// The display server's clipboards and the shared data that carries them:
// counts, refusals, limits, and the "system" clipboard mirrored to an outer
// desktop's (a backend that stands for SDL's).
#include "ClipboardStore.h"
#include "HeadlessBackend.h"
#include "SharedData.h"

#include <Message.h>
#include <MessengerPrivate.h>
#include <ServerLink.h>
#include <ServerProtocol.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// An outer clipboard that the test changes behind the server's back.
class OuterClipboardBackend : public HeadlessBackend {
public:
	// Clears the flag as well, so text the server has just put here is not handed back to it as
	// another program's copy.
	void SetSystemClipboard(const std::string& text) override
	{
		outer = text;
		changed = false;
		sets++;
	}

	// Leaves text untouched and returns false unless another program has copied something. The
	// flag is not cleared by a read, so the same text comes back on each call until the next
	// SetSystemClipboard; telling old text from new is left to the store.
	bool ReadSystemClipboard(std::string* text) override
	{
		reads++;
		if (!changed)
			return false;
		*text = outer;
		return true;
	}

	// Another program copies text.
	void Copy(const std::string& text)
	{
		outer = text;
		changed = true;
	}

	std::string outer;
	bool changed = false;
	int sets = 0;
	// Counts calls that return false too, so a test can show that the backend was not asked at
	// all.
	int reads = 0;
};

std::vector<char> Flat(const BMessage& message)
{
	std::vector<char> flat(message.FlattenedSize());
	EXPECT_EQ(B_OK, message.Flatten(flat.data(), flat.size()));
	return flat;
}

// Puts the bytes into a sealed descriptor and adopts it with their exact size as both the stated
// size and the limit. The tests pass the result straight to store.Set and do not delete it
// themselves.
SharedData* Shared(const std::vector<char>& bytes)
{
	int fd = -1;
	EXPECT_EQ(B_OK, BPrivate::ServerLink::CreateSealedData(bytes.data(), bytes.size(), &fd));
	SharedData* data = NULL;
	EXPECT_EQ(B_OK, SharedData::Adopt(fd, (int64)bytes.size(), bytes.size(), &data));
	return data;
}

// The terminating NUL is left out, so TextOf gives back exactly this text.
SharedData* TextData(const char* text)
{
	BMessage message;
	message.AddData("text/plain", B_MIME_TYPE, text, strlen(text));
	return Shared(Flat(message));
}

// The checks run in order, so a NULL data is never read. The text found lies inside the local
// message and has no terminator, hence the copy by size.
std::string TextOf(const SharedData* data)
{
	BMessage message;
	const void* text = NULL;
	ssize_t size = 0;
	if (data == NULL
		|| message.Unflatten((const char*)data->Bytes(), (ssize_t)data->Size()) != B_OK
		|| message.FindData("text/plain", B_MIME_TYPE, &text, &size) != B_OK)
		return "<none>";
	return std::string((const char*)text, size);
}

// The bytes are written before the seals go on, because F_SEAL_WRITE would refuse the write.
// Without MFD_ALLOW_SEALING no seal could be added.
int SealedMemfd(const char* bytes, size_t size, unsigned int seals)
{
	int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
	EXPECT_EQ((ssize_t)size, write(fd, bytes, size));
	if (seals != 0) {
		EXPECT_EQ(0, fcntl(fd, F_ADD_SEALS, seals));
	}
	return fd;
}

class ClipboardStoreTest : public ::testing::Test {
protected:
	OuterClipboardBackend backend;
	// Built from backend, so it has to be declared after it.
	ClipboardStore store{backend};
	// Filled by store.Get and never deleted here; after a commit the tests call Get again before
	// they read it.
	const SharedData* data = NULL;
	uint32 count = 0;
	BMessenger source;
};

}  // namespace

TEST(SharedDataTest, OnlySealedWholeFilesAreTaken)
{
	const char kBytes[] = "0123456789";
	const unsigned int kAll = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK;
	int pipes[2];
	ASSERT_EQ(0, pipe(pipes));
	close(pipes[1]);
	// Each refused case spoils one thing. A 10-byte file said to hold 11 gets a limit of 20, so
	// the limit cannot be the reason; 10 bytes against a limit of 9 is refused, while 10 against
	// 10 passes.
	struct {
		const char* name;
		int fd;
		int64 size;
		size_t limit;
		status_t expected;
	} cases[] = {
		{"sealed", SealedMemfd(kBytes, 10, kAll), 10, 10, B_OK},
		{"writable", SealedMemfd(kBytes, 10, F_SEAL_GROW | F_SEAL_SHRINK), 10, 10,
			B_NOT_ALLOWED},
		{"can shrink", SealedMemfd(kBytes, 10, F_SEAL_WRITE | F_SEAL_GROW), 10, 10,
			B_NOT_ALLOWED},
		{"shorter than said", SealedMemfd(kBytes, 10, kAll), 11, 20, B_BAD_VALUE},
		{"over the limit", SealedMemfd(kBytes, 10, kAll), 10, 9, B_BAD_VALUE},
		{"empty", SealedMemfd(kBytes, 0, kAll), 0, 10, B_BAD_VALUE},
		{"a pipe", pipes[0], 10, 10, B_BAD_VALUE},
		{"no descriptor", -1, 10, 10, B_BAD_VALUE},
	};
	for (const auto& test : cases) {
		// Starts as NULL in each round, so the checks and the delete below do nothing when a
		// refusal leaves it alone.
		SharedData* data = NULL;
		EXPECT_EQ(test.expected, SharedData::Adopt(test.fd, test.size, test.limit, &data))
			<< test.name;
		if (data != NULL) {
			EXPECT_EQ(0, memcmp(kBytes, data->Bytes(), 10));
		}
		delete data;
	}
}

TEST_F(ClipboardStoreTest, CommitsCountAndWhatIsNotAMessageIsRefused)
{
	// A name nobody has committed to is no error: it reads as no data with a count of 0.
	ASSERT_EQ(B_OK, store.Get("notes", &data, &count, &source));
	EXPECT_EQ(NULL, data);
	EXPECT_EQ(0u, count);

	BMessenger committer;
	// Gives the messenger made-up numbers, so Get can be checked to return this very committer
	// without a running application.
	BMessenger::Private(committer).SetTo(1234, 5, 6, false);
	ASSERT_EQ(B_OK, store.Set("notes", TextData("first"), committer, NULL, &count));
	EXPECT_EQ(1u, count);
	ASSERT_EQ(B_OK, store.Get("notes", &data, &count, &source));
	EXPECT_EQ("first", TextOf(data));
	EXPECT_EQ(1u, count);
	EXPECT_EQ(committer, source);

	// The fourth argument is the count the committer last saw: 0 no longer matches 1 and is
	// refused, while 1 matches below and makes it 2. NULL skips the check.
	uint32 stale = 0;
	EXPECT_EQ(B_MISMATCHED_VALUES,
		store.Set("notes", TextData("late"), BMessenger(), &stale, &count))
		<< "someone committed since";
	uint32 seen = 1;
	EXPECT_EQ(B_OK, store.Set("notes", TextData("second"), BMessenger(), &seen, &count));
	EXPECT_EQ(2u, count);

	const char kGarbage[] = "not a flattened message";
	EXPECT_EQ(B_BAD_DATA,
		store.Set("notes", Shared(std::vector<char>(kGarbage, kGarbage + sizeof(kGarbage))),
			BMessenger(), NULL, &count));
	// The refused commit has changed neither the data nor the count.
	ASSERT_EQ(B_OK, store.Get("notes", &data, &count, &source));
	EXPECT_EQ("second", TextOf(data));
	EXPECT_EQ(2u, count);

	// Committing NULL empties the clipboard and still counts, from 2 to 3.
	ASSERT_EQ(B_OK, store.Set("notes", NULL, BMessenger(), NULL, &count));
	ASSERT_EQ(B_OK, store.Get("notes", &data, &count, &source));
	EXPECT_EQ(NULL, data);
	EXPECT_EQ(3u, count);
	ASSERT_EQ(B_OK, store.Get("other", &data, &count, &source));
	EXPECT_EQ(0u, count) << "clipboards are apart";
}

TEST_F(ClipboardStoreTest, NamesAndTheNumberOfClipboardsAreBounded)
{
	const std::string kBadNames[] = {"", std::string(256, 'n'), "tab\there", "del\x7f"};
	for (const std::string& name : kBadNames) {
		EXPECT_EQ(B_BAD_VALUE, store.Get(name, &data, &count, &source)) << name;
		EXPECT_EQ(B_BAD_VALUE, store.Set(name, TextData("x"), BMessenger(), NULL, &count))
			<< name;
	}
	// 255 bytes is the longest name accepted. This clipboard is the first of DS_MAX_CLIPBOARDS, so
	// the loop starts at 1 to fill the rest; the refused names above took up no place.
	EXPECT_EQ(B_OK,
		store.Set(std::string(255, 'n'), TextData("x"), BMessenger(), NULL, &count));
	for (int32 i = 1; i < DS_MAX_CLIPBOARDS; i++) {
		ASSERT_EQ(B_OK,
			store.Set("board " + std::to_string(i), TextData("x"), BMessenger(), NULL, &count));
	}
	EXPECT_EQ(B_NO_MEMORY,
		store.Set("one too many", TextData("x"), BMessenger(), NULL, &count));
	EXPECT_EQ(B_OK, store.Set("board 1", TextData("y"), BMessenger(), NULL, &count))
		<< "one that exists takes new data";
}

// What a client commits to "system" goes to the outer clipboard as text;
// what another program copies there becomes "system"'s data when read, once.
TEST_F(ClipboardStoreTest, TheSystemClipboardMirrorsTheOuterOne)
{
	ASSERT_EQ(B_OK, store.Set("system", TextData("from a field"), BMessenger(), NULL, &count));
	EXPECT_EQ("from a field", backend.outer);
	ASSERT_EQ(B_OK, store.Get("system", &data, &count, &source));
	EXPECT_EQ("from a field", TextOf(data));
	EXPECT_EQ(1u, count);

	backend.Copy("from outside");
	ASSERT_EQ(B_OK, store.Get("system", &data, &count, &source));
	EXPECT_EQ("from outside", TextOf(data));
	EXPECT_EQ(2u, count);
	EXPECT_EQ(-1, source.Team()) << "no team of ours committed it";
	// The backend still offers the same text here, and the store must not count it again.
	ASSERT_EQ(B_OK, store.Get("system", &data, &count, &source));
	EXPECT_EQ(2u, count) << "the same outer text is not a new commit";

	backend.Copy("");
	ASSERT_EQ(B_OK, store.Get("system", &data, &count, &source));
	EXPECT_EQ(NULL, data) << "the outer clipboard was emptied";
	EXPECT_EQ(3u, count);

	// A commit that holds no text empties the outer clipboard; a commit
	// that checks the count sees an outer change first.
	BMessage archive('ARCV');
	// A valid message without text/plain: it is accepted as the fourth commit, though there is no
	// text to pass on.
	archive.AddString("class", "BView");
	ASSERT_EQ(B_OK, store.Set("system", Shared(Flat(archive)), BMessenger(), NULL, &count));
	EXPECT_EQ("", backend.outer);
	backend.Copy("meanwhile");
	// Holds 4, the count of the archive's commit. The outer copy is taken in before the check, so
	// the count has moved on and the commit is refused.
	uint32 seen = count;
	EXPECT_EQ(B_MISMATCHED_VALUES,
		store.Set("system", TextData("mine"), BMessenger(), &seen, &count));

	int reads = backend.reads;
	ASSERT_EQ(B_OK, store.Set("notes", TextData("x"), BMessenger(), NULL, &count));
	ASSERT_EQ(B_OK, store.Get("notes", &data, &count, &source));
	EXPECT_EQ(reads, backend.reads) << "other clipboards are not mirrored";
}
