// ElfImage: a small ELF file made in memory, a named section at a time, whose
// headers a test can then damage field by field before writing it out.
//
// Layout: the ELF header, the sections' bytes one after another, the section
// names, then the section header table (8-byte aligned). Section 0 is the
// null section and the last one holds the names.
#ifndef _ELF_IMAGE_H
#define _ELF_IMAGE_H

#include <elf.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

template<typename Ehdr, typename Shdr>
struct ElfImage {
	Ehdr header;
	std::vector<Shdr> sections;
	std::vector<uint8_t> body;  // every byte between the header and the table
	uint64_t tableOffset;  // where Bytes() puts the table, whatever e_shoff says

	// sections: name and bytes each. SHT_PROGBITS, except the names' SHT_STRTAB.
	explicit ElfImage(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& named)
	{
		memset(&header, 0, sizeof(header));
		memcpy(header.e_ident, ELFMAG, SELFMAG);
		header.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
		header.e_ident[EI_DATA] = ELFDATA2LSB;
		header.e_ident[EI_VERSION] = EV_CURRENT;
		header.e_type = ET_EXEC;
		header.e_version = EV_CURRENT;
		header.e_ehsize = sizeof(Ehdr);
		header.e_shentsize = sizeof(Shdr);

		std::string names(1, '\0');
		Shdr null;
		memset(&null, 0, sizeof(null));
		sections.push_back(null);
		for (const auto& [name, bytes] : named) {
			Shdr section;
			memset(&section, 0, sizeof(section));
			section.sh_name = (uint32_t)names.size();
			section.sh_type = SHT_PROGBITS;
			section.sh_offset = sizeof(Ehdr) + body.size();
			section.sh_size = bytes.size();
			names += name;
			names += '\0';
			body.insert(body.end(), bytes.begin(), bytes.end());
			sections.push_back(section);
		}
		Shdr strings;
		memset(&strings, 0, sizeof(strings));
		strings.sh_name = (uint32_t)names.size();
		names += ".shstrtab";
		names += '\0';
		strings.sh_type = SHT_STRTAB;
		strings.sh_offset = sizeof(Ehdr) + body.size();
		strings.sh_size = names.size();
		body.insert(body.end(), names.begin(), names.end());
		sections.push_back(strings);
		while ((sizeof(Ehdr) + body.size()) % 8 != 0)
			body.push_back(0);

		tableOffset = sizeof(Ehdr) + body.size();
		header.e_shoff = tableOffset;
		header.e_shnum = (uint16_t)sections.size();
		header.e_shstrndx = (uint16_t)(sections.size() - 1);
	}

	// The section of that index, by the order given (1 is the first named).
	Shdr& Section(size_t index) { return sections[index]; }

	std::vector<uint8_t> Bytes() const
	{
		std::vector<uint8_t> bytes(sizeof(Ehdr));
		memcpy(bytes.data(), &header, sizeof(Ehdr));
		bytes.insert(bytes.end(), body.begin(), body.end());
		bytes.resize(tableOffset);
		for (const Shdr& section : sections) {
			const uint8_t* raw = reinterpret_cast<const uint8_t*>(&section);
			bytes.insert(bytes.end(), raw, raw + sizeof(Shdr));
		}
		return bytes;
	}
};

typedef ElfImage<Elf64_Ehdr, Elf64_Shdr> ElfImage64;
typedef ElfImage<Elf32_Ehdr, Elf32_Shdr> ElfImage32;

#endif  // _ELF_IMAGE_H
