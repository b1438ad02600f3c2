// ReadElfSymbolString: the signature an add-on image declares, read from
// the file without loading it, on the built images and on damaged copies.

#include "ElfSectionReader.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Passes whole ELF images to ReadElfSymbolString() through in-memory files and checks the status
// and the string it gives. Intact libraries and small seed files come first. The damage cases then
// load one known library afresh, find the part to spoil through Image, change it in memory and
// read the result. Image trusts the headers it follows, so everything must be looked up before the
// damage that would break the lookup.
const char* kSymbol = "be_add_on_signature";

std::string Library(const char* name)
{
	return std::string(DESKNOTE_BINARY_DIR) + "/lib/" + name;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	// The extra parentheses around the first iterator keep this from being parsed as a function
	// declaration. A file that can't be opened gives an empty vector.
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
}

// Reads the symbol from bytes given as a file.
status_t ReadFrom(const std::vector<uint8_t>& bytes, std::string* value, size_t maxLength = 255)
{
	// An anonymous file in memory lets arbitrary bytes be given to a reader that wants a
	// descriptor. After the write its offset stands at the end, so the reader can't count on
	// starting at the current position.
	int fd = memfd_create("elf-symbol-test", MFD_CLOEXEC);
	// EXPECT and not ASSERT, because the fatal form can't be used in a function that returns a
	// value.
	EXPECT_GE(fd, 0);
	EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
	status_t status = BPrivate::ReadElfSymbolString(fd, kSymbol, maxLength, value);
	close(fd);
	return status;
}

TEST(ElfSymbolTest, TheBuiltImagesDeclareTheirSignatures)
{
	// The last two libraries are valid images without a usable symbol, which must be told apart
	// from damaged ones.
	const struct {
		const char* library;
		status_t status;
		const char* signature;
	} kCases[] = {
		{"libdesknote-addon.so", B_OK, "application/x-vnd.kvo-desknote"},
		{"libdesktop_test_replicants.so", B_OK, "application/x-vnd.desknote-test-replicants"},
		{"libaddon_test_right.so", B_OK, "application/x-vnd.desknote-addon-test"},
		{"libaddon_test_unsigned.so", B_NAME_NOT_FOUND, ""},
		{"libbe.so", B_NAME_NOT_FOUND, ""},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.library);
		std::string value;
		EXPECT_EQ(ReadFrom(ReadBytes(Library(test.library)), &value), test.status);
		EXPECT_EQ(value, test.signature);
	}

	// Small images of both classes, from the fuzzer's seeds.
	for (const char* seed : {"add-on-signature-32.elf", "add-on-signature-64.elf"}) {
		SCOPED_TRACE(seed);
		std::string value;
		EXPECT_EQ(ReadFrom(ReadBytes(std::string(DESKNOTE_SOURCE_DIR)
							   + "/fuzz/storage/corpus/elf/" + seed),
					  &value),
			B_OK);
		EXPECT_EQ(value, "application/x-vnd.seed");
	}

	std::string value;
	// The signature has 37 characters. Over the limit of 10 it must be refused, not cut short.
	EXPECT_EQ(ReadFrom(ReadBytes(Library("libaddon_test_right.so")), &value, 10), B_BAD_DATA)
		<< "longer than allowed";
	EXPECT_EQ(ReadFrom(std::vector<uint8_t>{'#', '!', '/', 'b', 'i', 'n'}, &value),
		B_NOT_AN_EXECUTABLE);
	EXPECT_EQ(BPrivate::ReadElfSymbolString(-1, kSymbol, 255, &value), B_BAD_VALUE);
}

// Where the parts of a 64-bit image lie, to damage them.
struct Image {
	// The methods return pointers into this vector, so resizing it makes earlier ones invalid.
	std::vector<uint8_t> bytes;

	Elf64_Ehdr* Header() { return reinterpret_cast<Elf64_Ehdr*>(bytes.data()); }
	// Reads the header anew on each call, so a changed e_shoff or e_shentsize affects every later
	// lookup.
	Elf64_Shdr* Section(size_t index)
	{
		return reinterpret_cast<Elf64_Shdr*>(
			bytes.data() + Header()->e_shoff + index * Header()->e_shentsize);
	}
	Elf64_Shdr* SectionOfType(uint32_t type)
	{
		for (size_t i = 0; i < Header()->e_shnum; i++) {
			if (Section(i)->sh_type == type)
				return Section(i);
		}
		return NULL;
	}
	// Follows the dynamic symbol table's sh_link to its string table and compares each st_name
	// there. Nothing is checked against the file's size, so this is for an intact image only.
	// Gives NULL if the name is absent.
	Elf64_Sym* Symbol()
	{
		Elf64_Shdr* symbols = SectionOfType(SHT_DYNSYM);
		const char* names = reinterpret_cast<const char*>(
			bytes.data() + Section(symbols->sh_link)->sh_offset);
		for (size_t i = 0; i < symbols->sh_size / symbols->sh_entsize; i++) {
			Elf64_Sym* symbol = reinterpret_cast<Elf64_Sym*>(
				bytes.data() + symbols->sh_offset + i * symbols->sh_entsize);
			if (strcmp(names + symbol->st_name, kSymbol) == 0)
				return symbol;
		}
		return NULL;
	}
	// The file offset of the symbol's bytes, through its section.
	uint8_t* SymbolBytes()
	{
		// Turns an address into a file offset. With a section at address 0x3000 and offset 0x2000,
		// a symbol at 0x3010 has its bytes at 0x2010.
		Elf64_Shdr* section = Section(Symbol()->st_shndx);
		return bytes.data() + section->sh_offset + (Symbol()->st_value - section->sh_addr);
	}
};

struct Damage {
	const char* name;
	std::function<void(Image&)> apply;
	status_t status;
	const char* value;
};

// Found by the test framework through the argument's namespace, so failures show the case's name
// and not the raw bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out)
{
	*out << damage.name;
}

// Each name also becomes part of a test's name, so it must be unique and made of letters and
// digits. The replaced string copies 24 bytes, 23 characters and the NUL, and so fits within the
// original's 37 characters.
const Damage kDamages[] =
	{
		{"None", [](Image&) {}, B_OK, "application/x-vnd.desknote-addon-test"},
		{"TheFileSaysSomethingElse",
			[](Image& image) { memcpy(image.SymbolBytes(), "application/x-vnd.other", 24); },
			B_OK, "application/x-vnd.other"},
		{"Truncated", [](Image& image) { image.bytes.resize(image.bytes.size() / 2); },
			B_BAD_DATA, ""},
		{"TheSymbolIsUndefined", [](Image& image) { image.Symbol()->st_shndx = SHN_UNDEF; },
			B_NAME_NOT_FOUND, ""},
		{"TheSymbolIsAFunction",
			[](Image& image) { image.Symbol()->st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC); },
			B_NAME_NOT_FOUND, ""},
		{"TheSymbolLiesInNoSegment",
			[](Image& image) { image.Symbol()->st_value = 0x7fffffff0000; }, B_BAD_DATA, ""},
		{"TheSymbolIsShorterThanItsString", [](Image& image) { image.Symbol()->st_size = 8; },
			B_BAD_DATA, ""},
		{"TheSegmentEndsInTheString",
			[](Image& image) {
	// No size of its own: the string may go on to the segment's end,
	// which comes before its NUL.
	Elf64_Sym* symbol = image.Symbol();
	symbol->st_size = 0;
	for (size_t i = 0; i < image.Header()->e_phnum; i++) {
		Elf64_Phdr* segment = reinterpret_cast<Elf64_Phdr*>(
			image.bytes.data() + image.Header()->e_phoff + i * image.Header()->e_phentsize);
		// Picks the loadable segment whose file bytes contain the symbol and ends it five bytes
		// into the string, after "appli".
		if (segment->p_type == PT_LOAD && symbol->st_value >= segment->p_vaddr
			&& symbol->st_value - segment->p_vaddr < segment->p_filesz)
			segment->p_filesz = symbol->st_value - segment->p_vaddr + 5;
	}
		 },
			B_BAD_DATA, ""},
		{"NamesOutOfRange",
			[](Image& image) { image.SectionOfType(SHT_DYNSYM)->sh_link = 0xffff; }, B_BAD_DATA,
			""},
		{"NamesAreNotAStringTable",
			[](Image& image) {
	Elf64_Shdr* symbols = image.SectionOfType(SHT_DYNSYM);
	// The names themselves stay intact, so the section's type alone must cause the refusal.
	image.Section(symbols->sh_link)->sh_type = SHT_PROGBITS;
		 },
			B_BAD_DATA, ""},
			 {"SymbolsPastTheEnd",
				 [](Image& image) {
	// A size of 2 to the 40th bytes, far past the end of the file.
	image.SectionOfType(SHT_DYNSYM)->sh_size = (uint64_t)1 << 40;
			  },
				 B_BAD_DATA, ""},
	{"SymbolEntriesTooSmall",
		[](Image& image) { image.SectionOfType(SHT_DYNSYM)->sh_entsize = 4; }, B_BAD_DATA, ""},
	{"TwoSymbolTables",
		[](Image& image) {
	// The string table must be found before its type changes. Afterwards the image has two symbol
	// tables, and the real one's sh_link no longer leads to a string table.
	Elf64_Shdr* strings = image.Section(image.SectionOfType(SHT_DYNSYM)->sh_link);
	strings->sh_type = SHT_DYNSYM;
	 },
		B_BAD_DATA, ""},
	{"SegmentsPastTheEnd", [](Image& image) { image.Header()->e_phnum = 0xfffe; }, B_BAD_DATA,
		""},
	{"NoSegments", [](Image& image) { image.Header()->e_phoff = 0; }, B_BAD_DATA, ""},
	{"NoSectionHeaders", [](Image& image) { image.Header()->e_shoff = 0; }, B_NAME_NOT_FOUND,
		""},
	};

class ElfSymbolDamageTest : public testing::TestWithParam<Damage> {};

TEST_P(ElfSymbolDamageTest, ADamagedImageGivesAStatusNeverAWrongRead)
{
	Image image{ReadBytes(Library("libaddon_test_right.so"))};
	ASSERT_GT(image.bytes.size(), sizeof(Elf64_Ehdr));
	// Image casts to the 64-bit structures, so the class is checked before Symbol() walks the
	// file.
	ASSERT_EQ(image.bytes[EI_CLASS], ELFCLASS64);
	ASSERT_NE(image.Symbol(), nullptr);
	// Comes after the lookups above, since several cases leave an image that Symbol() could no
	// longer walk.
	GetParam().apply(image);
	std::string value;
	EXPECT_EQ(ReadFrom(image.bytes, &value), GetParam().status);
	// The string starts out empty and must still be empty after a failure, so no partial text gets
	// out.
	EXPECT_EQ(value, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Damages, ElfSymbolDamageTest, testing::ValuesIn(kDamages),
	[](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

}  // namespace
