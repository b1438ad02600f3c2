// The platform's keyboard map for a US layout: which key code ("key" of
// B_KEY_DOWN) types a character, and the character a key types.
#ifndef KEY_MAP_H
#define KEY_MAP_H

#include <SupportDefs.h>

namespace KeyMap {

// The key that types the ASCII character, and whether Shift is needed for
// it. 0 for characters that no key of the map types.
int32 KeyForCharacter(uint32 character, bool* shifted = NULL);

// The ASCII character the key types without modifiers, 0 for keys that type
// none (or only a special byte such as B_LEFT_ARROW).
uint32 CharacterForKey(int32 key, bool shifted = false);

// Key codes of the keys that change the modifiers, and the bits they set.
int32 ModifierForKey(int32 key);

}  // namespace KeyMap

#endif  // KEY_MAP_H
