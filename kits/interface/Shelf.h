// BShelf: a place in a window that holds replicants, views rebuilt from
// archives that other applications made (the Desktop carries one).
//
// The shelf is a handler of its container view's window. It instantiates
// each archive it accepts (instantiate_object: the code comes from the
// images already loaded or from the add-on image that the application
// database records for the archive's "add_on"), adds the view to the
// container view and keeps a copy of the archive. The container's children
// are the replicants' views in the shelf's order, and the draggers that
// stand beside their views (an archive's "__widget") come after all of
// them: in a container that holds nothing else, with zombies displayed, a
// replicant's child position is its index. Every accepted replicant gets an
// ID: 1 for the first, then one more for each, never given twice by the
// same shelf.
//
// The shelf takes, from any view of the container's subtree:
//   B_ARCHIVED_OBJECT   a dropped archive (with "_drop_point_" and
//                       "_drop_offset_") becomes a replicant placed under
//                       the drop, or, when it comes from one of this
//                       shelf's own replicants, moves that replicant; an
//                       archive sent without a drop keeps its own frame;
//   'JAHA'              (BPrivate::kDeleteReplicant) sent to a replicant
//                       view, or to the shelf with "_target" (pointer: the
//                       view), removes and destroys that replicant.
// A sender that waits for a drop or an archive gets B_REPLY with "error"
// and, on success, "id" (int32).
//
// An archive whose code cannot be found or loaded becomes a zombie when
// zombies are allowed (the default): the archive is kept in its place among
// the others and saved again unchanged; with DisplaysZombies() a light grey
// placeholder the size of the archived "_frame" stands in for it. Without
// zombies, or when the code exists but does not give a view (Instantiate
// returned NULL, threw, or made something else), the archive is refused.
// A saved replicant that is read back (from the save location, or restored
// by the desktop host) is never refused: whatever keeps it from coming back,
// its archive stays as a zombie. Every refusal and every zombie is explained
// in one line on standard error: the class, the add-on signature and why.
//
// Scripting ("suite/vnd.Be-shelf"): COUNT "Replicant"; CREATE "Replicant"
// with "data" (the archive, B_MESSAGE_TYPE) and optional "location"
// (BPoint, container coordinates), answered with "error" and "id"; GET
// "Replicant" (its archive as "result") and DELETE "Replicant" by index,
// reverse index (1 = the last), name (the view's name) or ID
// (B_ID_SPECIFIER, "id"); any other property of "Replicant" <specifier>
// goes on to that replicant's handler ("suite/vnd.Be-replicant"): GET
// "ID" (int32), "Name" (string), "Signature" (the archive's "add_on"), and
// "View", which leads to the replicant's view. A replicant that does not
// exist is answered B_MESSAGE_NOT_UNDERSTOOD with "error" B_BAD_INDEX.
//
// Saving: with a save location the shelf reads its replicants from it when
// it is made and writes them back on Save() and when it is destroyed, as one
// flattened message: "_zom_dsp", "_zom_alw" (bools), "_sg_cnt" (int32, the
// next ID) and "replicant", one message per replicant in order, with
// "uniqueid" (int32), "message" (its archive: a fresh one from the live
// view, a zombie's as it came) and "position" (BPoint, container
// coordinates). Replicants keep their saved IDs.
//
// Ownership: the container view is not owned and must outlive the shelf;
// the replicant views belong to the container view's tree (the shelf
// removes and deletes those it drops); the archives are the shelf's.
// Threading: as a handler of the window, with the window locked.
#ifndef _SHELF_H
#define _SHELF_H

#include <Handler.h>
#include <Point.h>
#include <Rect.h>

#include <vector>

class BDataIO;
class BMessage;
class BView;

namespace BPrivate {
struct ShelfEntry;
class ShelfFilter;
}  // namespace BPrivate

class _EXPORT BShelf : public BHandler {
public:
	// view: the container view, attached to a window (the shelf adds
	// itself to that window as a handler; a view in no window leaves the
	// shelf unable to take replicants: B_NO_INIT). allowDrags: whether
	// drops are taken. shelfType: the shelf's name and type (may be NULL).
	BShelf(BView* view, bool allowDrags = true, const char* shelfType = NULL);
	// The same, with a save location read at once (see above). The stream
	// is not owned and must outlive the shelf.
	BShelf(BDataIO* stream, BView* view, bool allowDrags = true, const char* shelfType = NULL);
	// Saves (with a save location), removes the replicant views from the
	// container and deletes them.
	virtual ~BShelf();

	// A shelf is not archivable: B_ERROR, and NULL.
	virtual status_t Archive(BMessage* data, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* data);

	virtual void MessageReceived(BMessage* message);

	// Writes the replicants to the save location. B_NO_INIT without one,
	// or the stream's error.
	status_t Save();
	virtual void SetDirty(bool state);
	// True after any change since the last Save().
	bool IsDirty() const { return fDirty; }

	virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
		int32 what, const char* property);
	virtual status_t GetSupportedSuites(BMessage* data);

	bool AllowsDragging() const { return fAllowsDragging; }
	void SetAllowsDragging(bool state) { fAllowsDragging = state; }
	// Applies to archives added afterwards.
	bool AllowsZombies() const { return fAllowsZombies; }
	void SetAllowsZombies(bool state) { fAllowsZombies = state; }
	// Shows or removes the placeholders of the zombies held now, each in
	// its place among the replicant views.
	bool DisplaysZombies() const { return fDisplaysZombies; }
	void SetDisplaysZombies(bool state);
	// When enforced, only archives whose "shelf_type" equals the shelf's
	// name are taken.
	bool IsTypeEnforced() const { return fTypeEnforced; }
	void SetTypeEnforced(bool state) { fTypeEnforced = state; }

	// Where Save() writes (NULL: nowhere); not owned.
	status_t SetSaveLocation(BDataIO* stream);
	BDataIO* SaveLocation() const { return fStream; }

	// Instantiates the archive (a copy is kept, without the drop fields)
	// and adds the view with its left-top at location (container
	// coordinates) plus AdjustReplicantBy(). B_OK also when the archive
	// became a zombie. Errors: B_BAD_VALUE (NULL, or no "class"),
	// B_NO_INIT (no window), B_MISMATCHED_VALUES (shelf type), B_NOT_ALLOWED
	// (a hook refused it, or no ID is left), B_NAME_IN_USE (a unique
	// replicant is there already), B_BAD_TYPE (not a view), B_ERROR or the
	// errno of Instantiate (its code gave nothing), B_NAME_NOT_FOUND ...
	// (its code cannot be loaded and zombies are not allowed).
	status_t AddReplicant(BMessage* archive, BPoint location);
	// Removes the replicant, deletes its view, calls ReplicantDeleted().
	// B_BAD_INDEX / B_NAME_NOT_FOUND when it is not on this shelf.
	status_t DeleteReplicant(BView* replicant);
	status_t DeleteReplicant(BMessage* archive);
	status_t DeleteReplicant(int32 index);

	int32 CountReplicants() const { return (int32)fEntries.size(); }
	// The kept archive of the replicant at index (owned by the shelf),
	// and its view (NULL for a zombie without placeholder) and ID. Past
	// the end: NULL, *view NULL, *uid 0xffffffff, *error B_BAD_INDEX.
	// Each out argument may be NULL.
	BMessage* ReplicantAt(int32 index, BView** view = NULL, uint32* uid = NULL,
		status_t* error = NULL) const;
	// -1 when not found. The view may be the replicant's view or the one
	// added to the container for it (its dragger, in the child relation).
	int32 IndexOf(const BView* replicantView) const;
	int32 IndexOf(const BMessage* archive) const;
	int32 IndexOf(uint32 id) const;

	class Private;

protected:
	// Hooks, consulted in this order by every addition.
	virtual bool CanAcceptReplicantMessage(BMessage* archive) const;
	// frame: the view's frame as instantiated.
	virtual bool CanAcceptReplicantView(BRect frame, BView* view, BMessage* archive) const;
	// Added to the position of every new or moved replicant.
	virtual BPoint AdjustReplicantBy(BRect frame, BMessage* archive) const;
	// After a removal; the view is about to be deleted.
	virtual void ReplicantDeleted(int32 index, const BMessage* archive, const BView* replicant);

private:
	friend class Private;
	friend class BPrivate::ShelfFilter;

	void _Init(BView* view, bool allowDrags, const char* shelfType);
	// The whole addition; id < 1 takes a new ID. An id of 1 or more is a
	// saved replicant being restored, which is never refused: what keeps it
	// from coming back makes it a zombie. location NULL keeps the archived
	// frame.
	status_t _AddReplicant(BMessage* archive, const BPoint* location, int32 id, int32* _id);
	status_t _AddZombie(BMessage* archive, const BPoint* location, int32 id, const char* reason,
		int32* _id);
	// What every addition ends with: keeps a copy of the archive without
	// the drop fields, gives the ID, the scripting handler and the place in
	// the list and the container. The caller has set the entry's views and
	// position; the shelf owns the entry from here.
	void _AddEntry(BPrivate::ShelfEntry* entry, const BMessage* archive, int32 id, int32* _id);
	void _Place(BPrivate::ShelfEntry* entry, int32 index);
	// notify: call ReplicantDeleted() (not while the shelf is destroyed).
	status_t _DeleteEntry(int32 index, bool notify);
	int32 _TakeID(int32 requested);
	int32 _IndexOfHandler(const BHandler* handler) const;
	// Drops and sent archives; the delete command (ShelfDrops.cpp).
	status_t _HandleArchiveMessage(BMessage* message, int32* _id);
	bool _MoveOwnReplicant(BMessage* message, status_t* status, int32* _id);
	void _ReplyToArchive(BMessage* message, status_t status, int32 id);
	// Scripting (ShelfScripting.cpp).
	int32 _FindReplicant(int32 form, BMessage* specifier) const;
	bool _HandleScripting(BMessage* message);
	// Saving (ShelfSaving.cpp).
	status_t _ArchiveContents(BMessage* into) const;
	status_t _ArchiveReplicant(int32 index, BMessage* into) const;
	status_t _Load();

	BView* fContainer;
	BDataIO* fStream;
	BPrivate::ShelfFilter* fFilter;
	std::vector<BPrivate::ShelfEntry*> fEntries;
	int32 fNextID;
	// INT32_MAX has been given: no ID is left.
	bool fIDsExhausted;
	bool fAllowsDragging;
	bool fAllowsZombies;
	bool fDisplaysZombies;
	bool fTypeEnforced;
	bool fDirty;
};

#endif  // _SHELF_H
