#include "KeyMap.h"

#include <ServerProtocol.h>

#include <string.h>

namespace {

struct KeyRow {
	int32 firstKey;
	const char* plain;
	const char* shifted;
};

const KeyRow kRows[] = {{0x11, "`1234567890-=", "~!@#$%^&*()_+"},
	{0x27, "qwertyuiop[]\\", "QWERTYUIOP{}|"}, {0x3c, "asdfghjkl;'", "ASDFGHJKL:\""},
	{0x4c, "zxcvbnm,./", "ZXCVBNM<>?"}};

}  // namespace

int32 KeyMap::KeyForCharacter(uint32 character, bool* shifted)
{
	if (shifted != NULL)
		*shifted = false;
	switch (character) {
		case ' ':
			return 0x5e;
		case '\n':
			return 0x47;
		case '\t':
			return 0x26;
		case 0x08:
			return 0x1e;
		case 0x1b:
			return 0x01;
		case 0x7f:
			return 0x34;
	}
	if (character == 0 || character > 0x7e)
		return 0;
	for (const KeyRow& row : kRows) {
		if (const char* found = strchr(row.plain, (int)character))
			return row.firstKey + (int32)(found - row.plain);
		if (const char* found = strchr(row.shifted, (int)character)) {
			if (shifted != NULL)
				*shifted = true;
			return row.firstKey + (int32)(found - row.shifted);
		}
	}
	return 0;
}

uint32 KeyMap::CharacterForKey(int32 key, bool shifted)
{
	if (key == 0x5e)
		return ' ';
	for (const KeyRow& row : kRows) {
		int32 index = key - row.firstKey;
		if (index >= 0 && index < (int32)strlen(row.plain))
			return (uint8)(shifted ? row.shifted : row.plain)[index];
	}
	return 0;
}

int32 KeyMap::ModifierForKey(int32 key)
{
	switch (key) {
		case 0x4b:
			return DS_SHIFT_KEY | DS_LEFT_SHIFT_KEY;
		case 0x56:
			return DS_SHIFT_KEY | DS_RIGHT_SHIFT_KEY;
		case 0x5c:
			return DS_CONTROL_KEY | DS_LEFT_CONTROL_KEY;
		case 0x60:
			return DS_CONTROL_KEY | DS_RIGHT_CONTROL_KEY;
		case 0x5d:
			return DS_COMMAND_KEY | DS_LEFT_COMMAND_KEY;
		case 0x5f:
			return DS_COMMAND_KEY | DS_RIGHT_COMMAND_KEY;
		case 0x66:
			return DS_OPTION_KEY | DS_LEFT_OPTION_KEY;
		case 0x67:
			return DS_OPTION_KEY | DS_RIGHT_OPTION_KEY;
		case 0x68:
			return DS_MENU_KEY;
		default:
			return 0;
	}
}
