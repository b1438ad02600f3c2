// Finds a named section in an ELF file on disk, from its section headers,
// and reads the string that a symbol of its dynamic symbol table holds,
// without loading the file.
//
// Every offset, size and index that the file states is checked against the
// file's real size before it is used, so a damaged or hostile file gives a
// status and never a read out of bounds or an allocation larger than the
// file. ELF32 and ELF64 are read, in the host's byte order only.
//
// Threading: a free function; concurrent calls on different descriptors are
// safe. It reads the descriptor with pread and leaves its offset alone.
#ifndef _ELF_SECTION_READER_H
#define _ELF_SECTION_READER_H

#include <SupportDefs.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace BPrivate {

struct ElfSection {
	off_t offset;  // bytes from the start of the file
	size_t size;  // bytes
};

// Looks up the section called name (compared byte for byte) in the ELF file
// open on fd.
//
// B_OK and *section when there is exactly one such section;
// B_NAME_NOT_FOUND when there is none, or the file has no section headers
// or no section names; B_NOT_AN_EXECUTABLE when the file does not start
// with the ELF magic; B_UNSUPPORTED for an ELF class other than 32 or 64
// bits, or a byte order other than the host's; B_BAD_DATA for a truncated
// or inconsistent file (headers past its end, a section that holds no bytes
// in the file or lies past its end, two sections of that name); B_BAD_VALUE
// for a NULL argument; or the status of a failed read.
status_t FindElfSection(int fd, const char* name, ElfSection* section);

// Reads the section's bytes into *data (replacing what it held). B_BAD_DATA
// when the file ends before the section does; the status of a failed read.
status_t ReadElfSection(int fd, const ElfSection& section, std::vector<uint8>* data);

// The NUL-terminated string held by the data symbol called name: the first
// defined STT_OBJECT of that name in the dynamic symbol table (SHT_DYNSYM),
// read from the file bytes that a loadable segment (PT_LOAD) maps at the
// symbol's address, so that it is what a program would read there once the
// file is loaded. At most maxLength bytes before the NUL, and no more than
// the symbol's size when it states one.
//
// B_OK and *value; B_NAME_NOT_FOUND when the file has no section headers,
// no dynamic symbol table or no such symbol; B_NOT_AN_EXECUTABLE,
// B_UNSUPPORTED as FindElfSection; B_BAD_DATA for a truncated or
// inconsistent file, a symbol that no segment maps from the file, or bytes
// without a NUL within those limits; B_BAD_VALUE for a NULL argument.
_SYSTEM_EXPORT status_t ReadElfSymbolString(int fd, const char* name, size_t maxLength,
	std::string* value);

}  // namespace BPrivate

#endif  // _ELF_SECTION_READER_H
