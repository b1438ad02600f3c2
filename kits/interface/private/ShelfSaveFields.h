// The field names of a shelf's save message (ShelfArchive.h describes the
// message and is its one encoder and decoder; ShelfSalvage.cpp reads them
// in damaged bytes). Plain constants with no includes.
#ifndef _SHELF_SAVE_FIELDS_H
#define _SHELF_SAVE_FIELDS_H

namespace BPrivate {

// The save message itself.
constexpr char kShelfClassField[] = "class";  // string, "BShelf"
constexpr char kShelfClassName[] = "BShelf";
constexpr char kShelfNameField[] = "_name";  // string
constexpr char kShelfDisplaysZombiesField[] = "_zom_dsp";  // bool
constexpr char kShelfAllowsZombiesField[] = "_zom_alw";  // bool
constexpr char kShelfCounterField[] = "_sg_cnt";  // int32, the next ID
constexpr char kShelfReplicantField[] = "replicant";  // messages, in order

// One "replicant" entry.
constexpr char kShelfIDField[] = "uniqueid";  // int32
constexpr char kShelfArchiveField[] = "message";  // message
constexpr char kShelfPositionField[] = "position";  // BPoint

}  // namespace BPrivate

#endif  // _SHELF_SAVE_FIELDS_H
