// BResources on ELF files made in memory: the resources of 64- and 32-bit
// images, hostile headers and damaged resource sections, files that cannot
// be opened, and images found by an address.

#include "ElfImage.h"
#include "ResourceTestLibrary.h"

#include <Resources.h>
#include <TypeConstants.h>

#include <Message.h>

#include "ResourceTable.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using BPrivate::ResourceTable;

namespace {

// Builds ELF images in memory, writes them to a temporary folder and opens them with BResources,
// checking the status and what can be read. ValidBlob() encodes three resources, ImageWith() puts
// them into a section, and Damaged() spoils the image before Write() stores it. The hostile cases
// break the ELF structure, the blob cases keep it valid and vary only the section's content. The
// last test needs no file of its own: it looks up loaded images by an address inside them.
typedef std::vector<uint8_t> Bytes;

const char kSignature[] = "application/x-vnd.desknote-resource-test";

// Keeps the terminating zero, so the stored bytes can be read back as a C string and their size
// equals sizeof of the literal.
Bytes StringBytes(const char* text)
{
	return Bytes(text, text + strlen(text) + 1);
}

Bytes Flattened(const BMessage& message)
{
	// The buffer gets its full size first, since Flatten() writes into memory the caller provides.
	Bytes bytes((size_t)message.FlattenedSize());
	message.Flatten(reinterpret_cast<char*>(bytes.data()), (ssize_t)bytes.size());
	return bytes;
}

// Three resources: a named string, a large icon and an unnamed text.
Bytes ValidBlob()
{
	ResourceTable table;
	Bytes icon(1024);
	// Byte i holds i modulo 256, the pattern ExpectTheValidResources() compares with.
	for (size_t i = 0; i < icon.size(); i++)
		icon[i] = (uint8_t)i;
	Bytes signature = StringBytes(kSignature);
	table.Add(B_MIME_STRING_TYPE, 1, "BEOS:APP_SIG", signature.data(), signature.size());
	table.Add(B_LARGE_ICON_TYPE, 101, "BEOS:L:STD_ICON", icon.data(), icon.size());
	// Two bytes without a terminating zero, so the expected size is 2. The negative id and the
	// empty name are deliberate: the lookups below depend on both.
	table.Add(B_ASCII_TYPE, -7, "", "hi", 2);
	Bytes blob;
	table.Encode(&blob);
	return blob;
}

// Puts the resources between two other sections, so they have to be found by name. The name can be
// changed to one that only resembles the right one.
template<typename Image>
Image ImageWith(const Bytes& resources, const char* name = ".be_resources")
{
	return Image(
		{{".text", Bytes(40, 0x90)}, {name, resources}, {".comment", StringBytes("x")}});
}

// Gives each test its own folder, removed with everything in it afterwards.
class ResourceFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/desknote-resources-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fDirectory = pattern;
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + fDirectory + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}

	// Without a name the file is "image", and each such call overwrites the one before. A file
	// that has to survive the next call needs a name of its own.
	std::string Write(const Bytes& bytes, const char* name = "image")
	{
		std::string path = fDirectory + "/" + name;
		FILE* file = fopen(path.c_str(), "wb");
		EXPECT_NE(file, nullptr);
		// A failed open is recorded above, but the path is returned all the same, as ASSERT cannot
		// be used in a function with a result.
		if (file != NULL) {
			EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
			fclose(file);
		}
		return path;
	}

	std::string fDirectory;
};

// Checks the three resources of ValidBlob() in the order they were added, through each way of
// looking them up. A change to that blob has to be made here too.
void ExpectTheValidResources(const BResources& resources)
{
	ASSERT_EQ(resources.InitCheck(), B_OK);
	ASSERT_EQ(resources.CountResources(), 3);

	type_code type;
	int32 id;
	const char* name;
	size_t size;
	ASSERT_TRUE(resources.GetResourceInfo(0, &type, &id, &name, &size));
	EXPECT_EQ(type, (type_code)B_MIME_STRING_TYPE);
	EXPECT_EQ(id, 1);
	EXPECT_STREQ(name, "BEOS:APP_SIG");
	EXPECT_EQ(size, sizeof(kSignature));
	ASSERT_TRUE(resources.GetResourceInfo(2, &type, &id, &name, &size));
	EXPECT_EQ(type, (type_code)B_ASCII_TYPE);
	EXPECT_EQ(id, -7);
	EXPECT_STREQ(name, "");
	EXPECT_EQ(size, 2u);

	// Set to a known value so that the check after the two failed calls shows that they leave the
	// caller's variable alone. Index 3 is one past the last entry and -1 is before the first.
	type = 0;
	EXPECT_FALSE(resources.GetResourceInfo(3, &type, &id, &name, &size));
	EXPECT_FALSE(resources.GetResourceInfo(-1, &type, &id, &name, &size));
	EXPECT_EQ(type, 0u);

	const void* byId = resources.LoadResource(B_LARGE_ICON_TYPE, 101, &size);
	ASSERT_NE(byId, nullptr);
	ASSERT_EQ(size, 1024u);
	for (size_t i = 0; i < size; i++)
		ASSERT_EQ(static_cast<const uint8_t*>(byId)[i], (uint8_t)i) << i;
	// The same pointer and not just equal bytes: finding the icon by name or by id gives the same
	// data in memory.
	EXPECT_EQ(resources.LoadResource(B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON", NULL), byId);
	EXPECT_STREQ(static_cast<const char*>(
					 resources.LoadResource(B_MIME_STRING_TYPE, "BEOS:APP_SIG", NULL)),
		kSignature);

	// The type must match too, and an unnamed resource is found by id only.
	EXPECT_EQ(resources.LoadResource(B_MINI_ICON_TYPE, 101, NULL), nullptr);
	EXPECT_EQ(resources.LoadResource(B_ASCII_TYPE, "", NULL), nullptr);
	// The cast picks the overload that takes a name, as a bare NULL could also be read as an id.
	EXPECT_EQ(resources.LoadResource(B_ASCII_TYPE, (const char*)NULL, NULL), nullptr);
	EXPECT_TRUE(resources.HasResource(B_ASCII_TYPE, -7));
	// The sign belongs to the id: -7 exists, 7 does not.
	EXPECT_FALSE(resources.HasResource(B_ASCII_TYPE, 7));
	EXPECT_TRUE(resources.HasResource(B_MIME_STRING_TYPE, "BEOS:APP_SIG"));
	EXPECT_FALSE(resources.HasResource(B_MIME_STRING_TYPE, "BEOS:TYPE"));

	// The lookups within one type.
	const type_code icon = B_LARGE_ICON_TYPE;
	// Held in variables because a literal 0 also converts to a null pointer, which would fit the
	// overload with a type_code pointer in second place.
	int32 first = 0, second = 1;
	EXPECT_TRUE(resources.GetResourceInfo(icon, first, &id, &name, &size));
	EXPECT_EQ(id, 101);
	EXPECT_FALSE(resources.GetResourceInfo(icon, second, &id, &name, &size));
	// In this overload the number is the id itself, not an index within the type as in the two
	// calls before.
	EXPECT_TRUE(resources.GetResourceInfo(B_ASCII_TYPE, (int32)-7, &name, &size));
	EXPECT_TRUE(resources.GetResourceInfo(B_MIME_STRING_TYPE, "BEOS:APP_SIG", &id, &size));
	EXPECT_EQ(id, 1);
}

TEST_F(ResourceFileTest, ReadsTheResourcesOf64And32BitImages)
{
	{
		SCOPED_TRACE("ELF64");
		BResources resources(Write(ImageWith<ElfImage64>(ValidBlob()).Bytes()).c_str());
		ExpectTheValidResources(resources);
	}
	{
		SCOPED_TRACE("ELF32");
		BResources resources(Write(ImageWith<ElfImage32>(ValidBlob()).Bytes()).c_str());
		ExpectTheValidResources(resources);
	}
}

// ELF can keep the section count and the index of the names in section 0 when the header fields
// are too small for them. The image uses that form although its numbers are small, and has to read
// the same.
TEST_F(ResourceFileTest, FollowsExtendedSectionNumbering)
{
	ElfImage64 image = ImageWith<ElfImage64>(ValidBlob());
	// Both values are copied before the header fields are overwritten below; the other order would
	// lose them.
	image.Section(0).sh_size = image.header.e_shnum;
	image.Section(0).sh_link = image.header.e_shstrndx;
	image.header.e_shnum = 0;
	image.header.e_shstrndx = SHN_XINDEX;
	BResources resources(Write(image.Bytes()).c_str());
	ExpectTheValidResources(resources);
}

// A file, built only when its turn comes, and the status that opening it has to give.
struct HostileCase {
	const char* what;
	std::function<Bytes()> make;
	status_t expected;
};

// The damage is done to the headers before the image is turned into bytes, and the cut is made
// afterwards. By default nothing is cut; a keep of 40 ends the file inside the 64 bytes of an
// ELF64 header.
Bytes Damaged(const std::function<void(ElfImage64&)>& damage, size_t keep = SIZE_MAX)
{
	ElfImage64 image = ImageWith<ElfImage64>(ValidBlob());
	damage(image);
	Bytes bytes = image.Bytes();
	if (keep < bytes.size())
		bytes.resize(keep);
	return bytes;
}

// ELF reserves section 0, so .text is 1 and the resources are 2. Both constants depend on the
// order of the sections in ImageWith().
const size_t kResources = 2;  // the section index of .be_resources in ImageWith
const size_t kNames = 4;  // and of the names

TEST_F(ResourceFileTest, HostileFilesGiveAStatusAndNoResources)
{
	auto none = [](ElfImage64&) {};
	// Taken from an undamaged image, to place a cut inside the section table: 100 bytes are one
	// header of 64 bytes and part of the second.
	uint64_t tableOffset = ImageWith<ElfImage64>(ValidBlob()).tableOffset;
	const HostileCase cases[] =
		{
			{"an empty file", [] { return Bytes(); }, B_NOT_AN_EXECUTABLE},
			{"a text file", [] { return StringBytes("#!/bin/sh\necho hello\n"); },
				B_NOT_AN_EXECUTABLE},
			{"three bytes of the magic",
				[] {
		// The magic has four bytes, so a file this short must be turned down without reading the
		// fourth.
		return Bytes{0x7f, 'E', 'L'};
			 },
				B_NOT_AN_EXECUTABLE},
			{"the identification only", [&] { return Damaged(none, EI_NIDENT); }, B_BAD_DATA},
			{"a truncated ELF header", [&] { return Damaged(none, 40); }, B_BAD_DATA},
			{"a truncated section table",
				[&] { return Damaged(none, (size_t)tableOffset + 100); }, B_BAD_DATA},
			{"the table past the end",
				[] { return Damaged([](ElfImage64& e) { e.header.e_shoff = 1ull << 40; }); },
				B_BAD_DATA},
			{"a table offset that wraps around",
				[] {
		// Adding the 64 bytes of one header wraps around to 55, which looks like a place inside
		// the file. The bounds check must not rely on that sum.
		return Damaged([](ElfImage64& e) { e.header.e_shoff = UINT64_MAX - 8; });
			 },
				B_BAD_DATA},
					  {"more sections than the file holds",
						  [] {
		// 65520 headers of 64 bytes would take about 4 MB, far more than this image has.
		return Damaged([](ElfImage64& e) { e.header.e_shnum = 0xfff0; });
					   },
						  B_BAD_DATA},
		{"a huge extended section count",
			[] {
		return Damaged([](ElfImage64& e) {
			// A count of 0 makes the reader take the number of sections from section 0.
			e.header.e_shnum = 0;
			// 2^60 headers of 64 bytes are 2^66 bytes, which is 0 in 64 bits, so a plain product
			// would pass as an empty table.
			e.Section(0).sh_size = 1ull << 60;
		});
		 },
			B_BAD_DATA},
		{"section headers too small",
			[] { return Damaged([](ElfImage64& e) { e.header.e_shentsize = 16; }); },
			B_BAD_DATA},
		{"the names' index past the table",
			[] { return Damaged([](ElfImage64& e) { e.header.e_shstrndx = 40; }); },
			B_BAD_DATA},
		{"the names past the end",
			[] {
		return Damaged([](ElfImage64& e) { e.Section(kNames).sh_offset = 1u << 30; });
		 },
			B_BAD_DATA},
		{"names that hold no bytes in the file",
			[] {
		// A section of this type takes no space in the file, so its offset and size do not
		// describe bytes that could be read.
		return Damaged([](ElfImage64& e) { e.Section(kNames).sh_type = SHT_NOBITS; });
		 },
			B_BAD_DATA},
		{"the resources past the end",
			[] {
		return Damaged([](ElfImage64& e) { e.Section(kResources).sh_offset = 1ull << 32; });
		 },
			B_BAD_DATA},
		{"resources of a huge size",
			[] {
		return Damaged([](ElfImage64& e) { e.Section(kResources).sh_size = UINT64_MAX; });
		 },
			B_BAD_DATA},
		{"resources that wrap around",
			[] {
		return Damaged([](ElfImage64& e) {
			// With the size of 64 the end wraps around to 47, which lies inside the file although
			// the start is far beyond it.
			e.Section(kResources).sh_offset = UINT64_MAX - 16;
			e.Section(kResources).sh_size = 64;
		});
		 },
			B_BAD_DATA},
		{"resources that hold no bytes in the file",
			[] {
		return Damaged([](ElfImage64& e) { e.Section(kResources).sh_type = SHT_NOBITS; });
		 },
			B_BAD_DATA},
		{"two resource sections",
			[] {
		// Built directly, because ImageWith() makes only one resource section. With two there is
		// no telling which one counts, so the file is refused.
		return ElfImage64({{".be_resources", ValidBlob()}, {".be_resources", ValidBlob()}})
			.Bytes();
		 },
			B_BAD_DATA},
		{"another byte order",
			[] {
		// Only the mark in the identification changes. The answer is "unsupported" and not "bad
		// data", as such a file may be a proper one for another machine.
		return Damaged([](ElfImage64& e) { e.header.e_ident[EI_DATA] = ELFDATA2MSB; });
		 },
			B_UNSUPPORTED},
		{"an unknown ELF class",
			[] { return Damaged([](ElfImage64& e) { e.header.e_ident[EI_CLASS] = 7; }); },
			B_UNSUPPORTED},
		// What cannot be the resource section leaves an image without resources.
		{"a section of another name",
			[] { return ImageWith<ElfImage64>(ValidBlob(), ".be_resourcesX").Bytes(); }, B_OK},
		{"a section named by a prefix",
			[] { return ImageWith<ElfImage64>(ValidBlob(), ".be_res").Bytes(); }, B_OK},
		{"a name that runs past the names",
			[] {
		return Damaged([](ElfImage64& e) {
			// Only three bytes of the names are left at this offset, too few for the section's
			// name. The section counts as one of another name, and the image opens without
			// resources.
			e.Section(kResources).sh_name = (uint32_t)e.Section(kNames).sh_size - 3;
		});
		 },
			B_OK},
		{"no section table",
			[] { return Damaged([](ElfImage64& e) { e.header.e_shoff = 0; }); }, B_OK},
		{"no section names",
			[] { return Damaged([](ElfImage64& e) { e.header.e_shstrndx = SHN_UNDEF; }); },
			B_OK},
		};
	// Has its own name, since the hostile files are written to "image" one after the other.
	std::string valid = Write(ImageWith<ElfImage64>(ValidBlob()).Bytes(), "valid");
	for (const HostileCase& hostile : cases) {
		SCOPED_TRACE(hostile.what);
		// Each case starts with three resources loaded, so the checks below show that a new
		// SetTo() drops the old ones even when it fails.
		BResources resources(valid.c_str());
		ASSERT_EQ(resources.CountResources(), 3);
		status_t status = resources.SetTo(Write(hostile.make()).c_str());
		EXPECT_EQ(status, hostile.expected) << strerror(status);
		EXPECT_EQ(resources.InitCheck(), status);
		EXPECT_EQ(resources.CountResources(), 0);
		// Id 1 is the signature in the valid file, so a leftover from it would be found here.
		EXPECT_EQ(resources.LoadResource(B_MIME_STRING_TYPE, 1, NULL), nullptr);
		EXPECT_FALSE(resources.GetResourceInfo(0, NULL, NULL, NULL, NULL));
	}
}

// Like HostileCase, but make gives only the content of the resource section. The count is needed
// because some of these tables are accepted.
struct BlobCase {
	const char* what;
	std::function<Bytes()> make;
	status_t expected;
	int32 count;
};

// The arrays of a resource table, written by hand.
BMessage TableMessage(uint32 what = 'RSRC')
{
	BMessage message(what);
	// The four fields are parallel arrays: element i of each one together describes resource i.
	message.AddUInt32("type", 'TEXT');
	message.AddInt32("id", 1);
	message.AddString("name", "one");
	// The last argument says that the items need not have the same size, as resources differ in
	// length.
	message.AddData("data", B_RAW_TYPE, "1", 1, false);
	return message;
}

// Adds one element to each of the four arrays, so their lengths still agree and only a clash with
// the first resource, 'TEXT' 1 "one", can make the table bad.
Bytes WithSecond(type_code type, int32 id, const char* name)
{
	BMessage message = TableMessage();
	message.AddUInt32("type", type);
	message.AddInt32("id", id);
	message.AddString("name", name);
	message.AddData("data", B_RAW_TYPE, "2", 1, false);
	return Flattened(message);
}

TEST_F(ResourceFileTest, DamagedResourceSectionsAreRefused)
{
	const BlobCase cases[] =
		{
			{"garbage", [] { return Bytes(64, 0xab); }, B_BAD_DATA, 0},
			{"an empty section", [] { return Bytes(); }, B_BAD_DATA, 0},
			{"a byte past the message",
				[] {
		// The message itself is intact; the section has to hold it and nothing more.
		Bytes blob = ValidBlob();
		blob.push_back(0);
		return blob;
			 },
				B_BAD_DATA, 0},
			{"a byte short of the message",
				[] {
		Bytes blob = ValidBlob();
		blob.pop_back();
		return blob;
			 },
				B_BAD_DATA, 0},
				   {"another what", [] { return Flattened(TableMessage('XXXX')); }, B_BAD_DATA,
					   0},
				   {"arrays of different lengths",
					   [] {
		// Now there are two ids but only one type, name and data.
		BMessage message = TableMessage();
		message.AddInt32("id", 2);
		return Flattened(message);
					},
					   B_BAD_DATA, 0},
		{"an array missing",
			[] {
		BMessage message = TableMessage();
		message.RemoveName("data");
		return Flattened(message);
		 },
			B_BAD_DATA, 0},
		{"an array of another type",
			[] {
		BMessage message = TableMessage();
		// The field comes back under the same name as a string, so its presence alone does not
		// satisfy the reader.
		message.RemoveName("id");
		message.AddString("id", "1");
		return Flattened(message);
		 },
			B_BAD_DATA, 0},
		{"a repeated id", [] { return WithSecond('TEXT', 1, "two"); }, B_BAD_DATA, 0},
		{"a repeated name", [] { return WithSecond('TEXT', 2, "one"); }, B_BAD_DATA, 0},
		{"no resources", [] { return Flattened(BMessage('RSRC')); }, B_OK, 0},
		{"the same id and name in another type", [] { return WithSecond('MIMS', 1, "one"); },
			B_OK, 2},
		{"unnamed resources",
			[] {
		BMessage message(TableMessage());
		// Both resources end up with an empty name and the same type. Empty names do not count as
		// repeated; the ids 1 and 2 tell the two apart.
		message.ReplaceString("name", "");
		message.AddUInt32("type", 'TEXT');
		message.AddInt32("id", 2);
		message.AddString("name", "");
		message.AddData("data", B_RAW_TYPE, "2", 1, false);
		return Flattened(message);
		 },
			B_OK, 2},
		{"fields of other names",
			[] {
		BMessage message = TableMessage();
		// A field the reader does not know is ignored and adds no resource.
		message.AddString("comment", "ignored");
		return Flattened(message);
		 },
			B_OK, 1},
		};
	for (const BlobCase& blob : cases) {
		SCOPED_TRACE(blob.what);
		// A new object for each case, so the count can only come from this file.
		BResources resources;
		status_t status = resources.SetTo(
			Write(ImageWith<ElfImage64>(blob.make()).Bytes()).c_str());
		EXPECT_EQ(status, blob.expected) << strerror(status);
		EXPECT_EQ(resources.CountResources(), blob.count);
	}
}

TEST_F(ResourceFileTest, FilesThatCannotBeOpenedSayWhy)
{
	BResources resources;
	EXPECT_EQ(resources.InitCheck(), B_NO_INIT);
	// The cast chooses the overload that takes a path.
	EXPECT_EQ(resources.SetTo((const char*)NULL), B_BAD_VALUE);
	EXPECT_EQ(resources.SetTo(""), B_BAD_VALUE);
	EXPECT_EQ(resources.SetTo((fDirectory + "/missing").c_str()), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(resources.SetTo(fDirectory.c_str()), B_IS_A_DIRECTORY);
	// The status of the last SetTo() is kept, not that of the first failure.
	EXPECT_EQ(resources.InitCheck(), B_IS_A_DIRECTORY);
	// A FIFO without a writer must not block the open.
	std::string fifo = fDirectory + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// The open succeeds without waiting, and the FIFO is then turned down for what it is.
	EXPECT_EQ(resources.SetTo(fifo.c_str()), B_NOT_AN_EXECUTABLE);

	ASSERT_EQ(resources.SetTo(Write(ImageWith<ElfImage64>(ValidBlob()).Bytes()).c_str()), B_OK);
	// Takes a loaded object back to the state of a new one: no resources, and B_NO_INIT again.
	resources.Unset();
	EXPECT_EQ(resources.InitCheck(), B_NO_INIT);
	EXPECT_EQ(resources.CountResources(), 0);
}

// This test program and the library it links carry resources of their own
// (tests/resources/data).
TEST(ResourceImageTest, SetToImageReadsTheImageThatHoldsTheAddress)
{
	struct {
		const char* what;
		const void* address;
		// The content of the resource named "image", which differs between the program and the
		// library and so shows which of them was read.
		const char* text;
	} images[] = {
		{"the program's code", reinterpret_cast<const void*>(&ExpectTheValidResources),
			"resources_test"},
		{"a library's code", reinterpret_cast<const void*>(&ResourceTestLibraryMarker),
			"resource_test_library"},
		{"a library's data", ResourceTestLibraryData(), "resource_test_library"},
	};
	for (const auto& image : images) {
		SCOPED_TRACE(image.what);
		BResources resources;
		// The address need not be the start of an image; one anywhere in its code or data will do.
		ASSERT_EQ(resources.SetToImage(image.address), B_OK);
		EXPECT_STREQ(
			static_cast<const char*>(resources.LoadResource(B_ASCII_TYPE, "image", NULL)),
			image.text);
	}

	// libbe carries no resources; no image holds the stack or address 0.
	BResources resources;
	// An image without resources is not an error, unlike an address that no image holds, which
	// gives B_BAD_ADDRESS below.
	EXPECT_EQ(resources.SetToImage(reinterpret_cast<const void*>(&status_from_errno)), B_OK);
	EXPECT_EQ(resources.CountResources(), 0);
	int onTheStack = 0;
	EXPECT_EQ(resources.SetToImage(&onTheStack), B_BAD_ADDRESS);
	EXPECT_EQ(resources.SetToImage(NULL), B_BAD_ADDRESS);
	EXPECT_EQ(resources.InitCheck(), B_BAD_ADDRESS);
}

}  // namespace
