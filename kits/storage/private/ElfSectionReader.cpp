// Section lookup in ELF files (see ElfSectionReader.h).

#include "ElfSectionReader.h"

#include <elf.h>
#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace BPrivate {

namespace {

// Section headers are read this many bytes at a time, so that a table of
// any length costs a few reads and a bounded buffer.
const size_t kTableChunkBytes = 64 * 1024;

// At most this much of the section names is read in one piece, so that a
// file that claims a huge name table cannot make us allocate much; the few
// names past it are read one at a time.
const size_t kNamesBytes = 64 * 1024;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const unsigned char kHostData = ELFDATA2LSB;
#else
const unsigned char kHostData = ELFDATA2MSB;
#endif

// Reads exactly size bytes at offset. B_BAD_DATA when the file ends first.
status_t ReadAt(int fd, uint64 offset, void* buffer, size_t size)
{
	uint8* bytes = static_cast<uint8*>(buffer);
	while (size > 0) {
		ssize_t count = pread(fd, bytes, size, (off_t)offset);
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (count == 0)
			return B_BAD_DATA;
		bytes += count;
		size -= (size_t)count;
		offset += (uint64)count;
	}
	return B_OK;
}

// Whether the bytes [offset, offset + size) lie inside the file.
bool Inside(uint64 offset, uint64 size, uint64 fileSize)
{
	return offset <= fileSize && size <= fileSize - offset;
}

// Looks up name in the file whose first headBytes bytes, as many as it holds
// up to the size of an ELF64 header, were read into head already.
template<typename Ehdr, typename Shdr>
status_t FindSection(int fd, uint64 fileSize, const uint8* head, size_t headBytes,
	const char* name, ElfSection* section)
{
	Ehdr header;
	if (headBytes < sizeof(header))
		return B_BAD_DATA;
	memcpy(&header, head, sizeof(header));
	if (header.e_shoff == 0)
		return B_NAME_NOT_FOUND;

	uint64 tableOffset = header.e_shoff;
	uint64 entrySize = header.e_shentsize;
	if (entrySize < sizeof(Shdr) || !Inside(tableOffset, entrySize, fileSize))
		return B_BAD_DATA;

	// The first header holds the count and the index of the names when
	// they do not fit the ELF header's 16-bit fields.
	Shdr first;
	status_t status = ReadAt(fd, tableOffset, &first, sizeof(first));
	if (status != B_OK)
		return status;
	uint64 count = header.e_shnum != 0 ? header.e_shnum : (uint64)first.sh_size;
	uint64 namesIndex = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx
														: (uint64)first.sh_link;
	if (count == 0 || namesIndex == SHN_UNDEF)
		return B_NAME_NOT_FOUND;
	if (count > (fileSize - tableOffset) / entrySize || namesIndex >= count)
		return B_BAD_DATA;

	Shdr namesHeader;
	status = ReadAt(fd, tableOffset + namesIndex * entrySize, &namesHeader,
		sizeof(namesHeader));
	if (status != B_OK)
		return status;
	if (namesHeader.sh_type == SHT_NOBITS
		|| !Inside(namesHeader.sh_offset, namesHeader.sh_size, fileSize))
		return B_BAD_DATA;

	// The names, or their first kNamesBytes; they lie inside the file.
	std::vector<char> names((size_t)std::min<uint64>(namesHeader.sh_size, kNamesBytes));
	status = ReadAt(fd, namesHeader.sh_offset, names.data(), names.size());
	if (status != B_OK)
		return status;

	const uint64 nameBytes = strlen(name) + 1;
	std::vector<char> farName;
	const uint64 perChunk = std::max<uint64>(1, kTableChunkBytes / entrySize);
	std::vector<uint8> chunk;
	bool found = false;
	for (uint64 start = 0; start < count; start += perChunk) {
		uint64 inChunk = std::min(perChunk, count - start);
		chunk.resize((size_t)(inChunk * entrySize));
		status = ReadAt(fd, tableOffset + start * entrySize, chunk.data(), chunk.size());
		if (status != B_OK)
			return status;
		for (uint64 i = 0; i < inChunk; i++) {
			Shdr entry;
			memcpy(&entry, chunk.data() + i * entrySize, sizeof(entry));
			if (entry.sh_name >= namesHeader.sh_size
				|| namesHeader.sh_size - entry.sh_name < nameBytes)
				continue;
			const char* candidate;
			if (entry.sh_name + nameBytes <= names.size()) {
				candidate = names.data() + entry.sh_name;
			} else {
				farName.resize(nameBytes);
				status = ReadAt(fd, namesHeader.sh_offset + entry.sh_name, farName.data(),
					nameBytes);
				if (status != B_OK)
					return status;
				candidate = farName.data();
			}
			if (memcmp(candidate, name, nameBytes) != 0)
				continue;
			if (found || entry.sh_type == SHT_NOBITS
				|| !Inside(entry.sh_offset, entry.sh_size, fileSize)
				|| (uint64)entry.sh_size > SIZE_MAX)
				return B_BAD_DATA;
			section->offset = (off_t)entry.sh_offset;
			section->size = (size_t)entry.sh_size;
			found = true;
		}
	}
	return found ? B_OK : B_NAME_NOT_FOUND;
}

// Reads the section header at index of the table.
template<typename Shdr>
status_t ReadSectionHeader(int fd, uint64 tableOffset, uint64 entrySize, uint64 index,
	Shdr* header)
{
	return ReadAt(fd, tableOffset + index * entrySize, header, sizeof(*header));
}

// The string that the defined data symbol name of the dynamic symbol table
// holds, read from the file bytes that the loadable segments map there.
template<typename Ehdr, typename Shdr, typename Phdr, typename Sym>
status_t ReadSymbolString(int fd, uint64 fileSize, const uint8* head, size_t headBytes,
	const char* name, size_t maxLength, std::string* value)
{
	Ehdr header;
	if (headBytes < sizeof(header))
		return B_BAD_DATA;
	memcpy(&header, head, sizeof(header));
	if (header.e_shoff == 0)
		return B_NAME_NOT_FOUND;

	uint64 tableOffset = header.e_shoff;
	uint64 entrySize = header.e_shentsize;
	if (entrySize < sizeof(Shdr) || !Inside(tableOffset, entrySize, fileSize))
		return B_BAD_DATA;
	Shdr first;
	status_t status = ReadSectionHeader(fd, tableOffset, entrySize, 0, &first);
	if (status != B_OK)
		return status;
	uint64 count = header.e_shnum != 0 ? header.e_shnum : (uint64)first.sh_size;
	if (count > (fileSize - tableOffset) / entrySize)
		return B_BAD_DATA;

	// The dynamic symbol table (a file has at most one) and its names.
	Shdr symbols = {};
	bool found = false;
	const uint64 perChunk = std::max<uint64>(1, kTableChunkBytes / entrySize);
	std::vector<uint8> chunk;
	for (uint64 start = 0; start < count; start += perChunk) {
		uint64 inChunk = std::min(perChunk, count - start);
		chunk.resize((size_t)(inChunk * entrySize));
		status = ReadAt(fd, tableOffset + start * entrySize, chunk.data(), chunk.size());
		if (status != B_OK)
			return status;
		for (uint64 i = 0; i < inChunk; i++) {
			Shdr entry;
			memcpy(&entry, chunk.data() + i * entrySize, sizeof(entry));
			if (entry.sh_type != SHT_DYNSYM)
				continue;
			if (found)
				return B_BAD_DATA;
			symbols = entry;
			found = true;
		}
	}
	if (!found)
		return B_NAME_NOT_FOUND;
	Shdr strings;
	if (symbols.sh_link == 0 || symbols.sh_link >= count)
		return B_BAD_DATA;
	status = ReadSectionHeader(fd, tableOffset, entrySize, symbols.sh_link, &strings);
	if (status != B_OK)
		return status;
	if (strings.sh_type != SHT_STRTAB || symbols.sh_entsize < sizeof(Sym)
		|| !Inside(symbols.sh_offset, symbols.sh_size, fileSize)
		|| !Inside(strings.sh_offset, strings.sh_size, fileSize))
		return B_BAD_DATA;

	// The first defined object of that name.
	const uint64 nameBytes = strlen(name) + 1;
	std::vector<char> candidate((size_t)nameBytes);
	const uint64 symbolSize = symbols.sh_entsize;
	const uint64 symbolCount = symbols.sh_size / symbolSize;
	const uint64 perSymbolChunk = std::max<uint64>(1, kTableChunkBytes / symbolSize);
	Sym symbol;
	found = false;
	for (uint64 start = 0; start < symbolCount && !found; start += perSymbolChunk) {
		uint64 inChunk = std::min(perSymbolChunk, symbolCount - start);
		chunk.resize((size_t)(inChunk * symbolSize));
		status = ReadAt(fd, symbols.sh_offset + start * symbolSize, chunk.data(), chunk.size());
		if (status != B_OK)
			return status;
		for (uint64 i = 0; i < inChunk && !found; i++) {
			memcpy(&symbol, chunk.data() + i * symbolSize, sizeof(symbol));
			if ((symbol.st_info & 0xf) != STT_OBJECT || symbol.st_shndx == SHN_UNDEF
				|| symbol.st_shndx >= SHN_LORESERVE || symbol.st_name >= strings.sh_size
				|| strings.sh_size - symbol.st_name < nameBytes)
				continue;
			status = ReadAt(fd, strings.sh_offset + symbol.st_name, candidate.data(),
				candidate.size());
			if (status != B_OK)
				return status;
			found = memcmp(candidate.data(), name, nameBytes) == 0;
		}
	}
	if (!found)
		return B_NAME_NOT_FOUND;

	// Where the loader puts the symbol: a loadable segment's file bytes.
	if (header.e_phoff == 0 || header.e_phentsize < sizeof(Phdr))
		return B_BAD_DATA;
	uint64 segmentCount = header.e_phnum != PN_XNUM ? header.e_phnum : (uint64)first.sh_info;
	uint64 segmentSize = header.e_phentsize;
	if (!Inside(header.e_phoff, 0, fileSize)
		|| segmentCount > (fileSize - header.e_phoff) / segmentSize)
		return B_BAD_DATA;
	uint64 address = symbol.st_value;
	for (uint64 i = 0; i < segmentCount; i++) {
		Phdr segment;
		status = ReadAt(fd, header.e_phoff + i * segmentSize, &segment, sizeof(segment));
		if (status != B_OK)
			return status;
		if (segment.p_type != PT_LOAD || address < segment.p_vaddr
			|| address - segment.p_vaddr >= segment.p_filesz)
			continue;
		if (!Inside(segment.p_offset, segment.p_filesz, fileSize))
			return B_BAD_DATA;
		uint64 within = address - segment.p_vaddr;
		uint64 length = std::min<uint64>(segment.p_filesz - within, (uint64)maxLength + 1);
		if (symbol.st_size != 0)
			length = std::min<uint64>(length, symbol.st_size);
		std::vector<char> bytes((size_t)length);
		status = ReadAt(fd, segment.p_offset + within, bytes.data(), bytes.size());
		if (status != B_OK)
			return status;
		const void* end = memchr(bytes.data(), '\0', bytes.size());
		if (end == NULL)
			return B_BAD_DATA;
		value->assign(bytes.data(), (size_t)(static_cast<const char*>(end) - bytes.data()));
		return B_OK;
	}
	return B_BAD_DATA;
}

// The identification and the ELF header: B_OK with the file's size, its
// first bytes (up to an ELF64 header) and their count, and its class.
status_t Identify(int fd, uint64* fileSize, uint8 (&head)[sizeof(Elf64_Ehdr)],
	size_t* headBytes, unsigned char* elfClass)
{
	struct stat info;
	if (fstat(fd, &info) != 0)
		return status_from_errno(errno);
	if (S_ISDIR(info.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(info.st_mode))
		return B_NOT_AN_EXECUTABLE;
	*fileSize = (uint64)info.st_size;

	static_assert(sizeof(Elf64_Ehdr) >= sizeof(Elf32_Ehdr));
	if (*fileSize < SELFMAG)
		return B_NOT_AN_EXECUTABLE;
	*headBytes = (size_t)std::min<uint64>(*fileSize, sizeof(head));
	status_t status = ReadAt(fd, 0, head, *headBytes);
	if (status != B_OK)
		return status;
	if (memcmp(head, ELFMAG, SELFMAG) != 0)
		return B_NOT_AN_EXECUTABLE;
	if (*headBytes < EI_NIDENT)
		return B_BAD_DATA;
	if (head[EI_DATA] != kHostData)
		return B_UNSUPPORTED;
	if (head[EI_CLASS] != ELFCLASS32 && head[EI_CLASS] != ELFCLASS64)
		return B_UNSUPPORTED;
	*elfClass = head[EI_CLASS];
	return B_OK;
}

}  // namespace

status_t ReadElfSection(int fd, const ElfSection& section, std::vector<uint8>* data)
{
	if (fd < 0 || data == NULL || section.offset < 0)
		return B_BAD_VALUE;
	data->resize(section.size);
	status_t status = ReadAt(fd, (uint64)section.offset, data->data(), section.size);
	if (status != B_OK)
		data->clear();
	return status;
}

status_t FindElfSection(int fd, const char* name, ElfSection* section)
{
	if (fd < 0 || name == NULL || section == NULL)
		return B_BAD_VALUE;
	uint64 fileSize;
	uint8 head[sizeof(Elf64_Ehdr)];
	size_t headBytes;
	unsigned char elfClass;
	status_t status = Identify(fd, &fileSize, head, &headBytes, &elfClass);
	if (status != B_OK)
		return status;
	if (elfClass == ELFCLASS32) {
		return FindSection<Elf32_Ehdr, Elf32_Shdr>(fd, fileSize, head, headBytes, name,
			section);
	}
	return FindSection<Elf64_Ehdr, Elf64_Shdr>(fd, fileSize, head, headBytes, name, section);
}

status_t ReadElfSymbolString(int fd, const char* name, size_t maxLength, std::string* value)
{
	if (fd < 0 || name == NULL || value == NULL)
		return B_BAD_VALUE;
	uint64 fileSize;
	uint8 head[sizeof(Elf64_Ehdr)];
	size_t headBytes;
	unsigned char elfClass;
	status_t status = Identify(fd, &fileSize, head, &headBytes, &elfClass);
	if (status != B_OK)
		return status;
	if (elfClass == ELFCLASS32) {
		return ReadSymbolString<Elf32_Ehdr, Elf32_Shdr, Elf32_Phdr, Elf32_Sym>(fd, fileSize,
			head, headBytes, name, maxLength, value);
	}
	return ReadSymbolString<Elf64_Ehdr, Elf64_Shdr, Elf64_Phdr, Elf64_Sym>(fd, fileSize, head,
		headBytes, name, maxLength, value);
}

}  // namespace BPrivate
