// DefinitionParser: reads a resource definition, the text that lists an
// image's resources, into a ResourceTable.
//
// One resource per line; '#' outside quotes starts a comment:
//
//   resource 'MIMS' 1 "BEOS:APP_SIG" string "application/x-vnd.example"
//   resource 'APPF' 1 "BEOS:APP_FLAGS" app_flags B_SINGLE_LAUNCH | B_ARGV_ONLY
//   resource 'APPV' 1 "BEOS:APP_VERSION" version 1 2 0 beta 4 "Short" "Long"
//   resource 'MSGG' 1 "BEOS:FILE_TYPES" message
//   resource 'ICON' 101 "BEOS:L:STD_ICON" icon 32 "icons/large.txt"
//
// After the type code (four characters in single quotes), the id (decimal,
// or hexadecimal with 0x, in int32's range) and the name (a string, "" for
// none) comes the kind of value:
//
//   string "text"        the text with its NUL
//   int32 N, uint32 N    four bytes in the host's order
//   app_flags F | F ...  a uint32 of B_SINGLE_LAUNCH, B_MULTIPLE_LAUNCH,
//                        B_EXCLUSIVE_LAUNCH, B_BACKGROUND_APP, B_ARGV_ONLY
//                        or numbers; at most one launch mode
//   version MAJOR MIDDLE MINOR VARIETY INTERNAL "short" "long"
//                        a version_info; VARIETY is 0 to 5 or one of
//                        development, alpha, beta, gamma, golden_master,
//                        final; the texts fit 63 and 255 bytes
//   message ['WHAT']     an empty flattened message (what 0 by default)
//   icon SIZE "file"     an IconGrid file (16 or 32 pixels square), its
//                        path relative to the definition's folder
//
// Strings take the escapes \\ \" \n \t and \xHH.
//
// Threading: one thread uses a parser at a time.
#ifndef _DEFINITION_PARSER_H
#define _DEFINITION_PARSER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {
class ResourceTable;
}

class DefinitionParser {
public:
	DefinitionParser();

	// Reads the definition at path into *table (emptied first). B_OK, or an
	// error with Error() saying "<file>:<line>: why".
	status_t ParseFile(const std::string& path, BPrivate::ResourceTable* table);

	const std::string& Error() const { return fError; }
	// Every file read: the definition and its icons.
	const std::vector<std::string>& Dependencies() const { return fDependencies; }

private:
	struct Token;

	status_t _ParseLine(const std::string& line, BPrivate::ResourceTable* table);
	status_t _Tokenize(const std::string& line, std::vector<Token>* tokens);
	status_t _Value(const std::vector<Token>& tokens, size_t first, std::vector<uint8>* data);
	status_t _Fail(const std::string& why);

	std::string fPath;
	std::string fFolder;
	int32 fLine;
	std::string fError;
	std::vector<std::string> fDependencies;
};

#endif  // _DEFINITION_PARSER_H
