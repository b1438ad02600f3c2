// BShelf: construction, the replicant list, removal, zombie display and the
// default hooks.

#include <Shelf.h>

#include <Dragger.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "ReplicantHandler.h"
#include "ShelfEntry.h"
#include "ShelfFilter.h"
#include "ShelfPrivate.h"
#include "ViewPrivate.h"
#include "ZombieReplicantView.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

using BPrivate::ShelfContents;
using BPrivate::ShelfEntry;
using BPrivate::ShelfReplicant;

BShelf::BShelf(BView* view, bool allowDrags, const char* shelfType) :
	BHandler(shelfType),
	fStream(NULL)
{
	_Init(view, allowDrags, shelfType);
}

BShelf::BShelf(BDataIO* stream, BView* view, bool allowDrags, const char* shelfType) :
	BHandler(shelfType),
	fStream(stream)
{
	_Init(view, allowDrags, shelfType);
	if (fStream != NULL) {
		status_t status = _Load();
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			fprintf(stderr, "%s: BShelf \"%s\": cannot read the saved replicants: %s\n",
				program_invocation_short_name, Name() != NULL ? Name() : "", strerror(status));
	}
}

void BShelf::_Init(BView* view, bool allowDrags, const char* shelfType)
{
	fContainer = view;
	fFilter = NULL;
	fNextID = 1;
	fIDsExhausted = false;
	fAllowsDragging = allowDrags;
	fAllowsZombies = true;
	fDisplaysZombies = false;
	fTypeEnforced = false;
	fDirty = true;

	BWindow* window = view != NULL ? view->Window() : NULL;
	if (window == NULL) {
		fprintf(stderr,
			"%s: BShelf \"%s\": the container view is in no window; the shelf "
			"takes no replicants\n",
			program_invocation_short_name, shelfType != NULL ? shelfType : "");
		return;
	}
	window->AddHandler(this);
	fFilter = new BPrivate::ShelfFilter(this);
	window->AddFilter(fFilter);
	BView::Private(view).SetShelf(this);
}

BShelf::~BShelf()
{
	if (fStream != NULL) {
		status_t status = Save();
		if (status != B_OK)
			fprintf(stderr, "%s: BShelf \"%s\": cannot save the replicants: %s\n",
				program_invocation_short_name, Name() != NULL ? Name() : "", strerror(status));
	}
	while (!fEntries.empty())
		_DeleteEntry((int32)fEntries.size() - 1, false);

	BLooper* looper = Looper();
	if (fFilter != NULL && looper != NULL) {
		looper->RemoveFilter(fFilter);
		delete fFilter;
	}
	if (fContainer != NULL && BView::Private(fContainer).Shelf() == this)
		BView::Private(fContainer).SetShelf(NULL);
	if (looper != NULL)
		looper->RemoveHandler(this);
}

status_t BShelf::Archive(BMessage* data, bool deep) const
{
	return B_ERROR;
}

BArchivable* BShelf::Instantiate(BMessage* data)
{
	return NULL;
}

void BShelf::SetDirty(bool state)
{
	fDirty = state;
}

status_t BShelf::SetSaveLocation(BDataIO* stream)
{
	fStream = stream;
	fDirty = true;
	return B_OK;
}

// #pragma mark - the list

BMessage* BShelf::ReplicantAt(int32 index, BView** view, uint32* uid, status_t* error) const
{
	const ShelfEntry* entry = index >= 0 && index < CountReplicants() ? fEntries[(size_t)index]
																	  : NULL;
	if (view != NULL)
		*view = entry != NULL ? entry->view : NULL;
	if (uid != NULL)
		*uid = entry != NULL ? (uint32)entry->id : 0xffffffffu;
	if (error != NULL)
		*error = entry != NULL ? B_OK : B_BAD_INDEX;
	return entry != NULL ? &fEntries[(size_t)index]->archive : NULL;
}

int32 BShelf::IndexOf(const BView* replicantView) const
{
	if (replicantView == NULL)
		return -1;
	for (size_t i = 0; i < fEntries.size(); i++) {
		const ShelfEntry* entry = fEntries[i];
		if (entry->view == replicantView || entry->placed == replicantView
			|| entry->sibling == replicantView)
			return (int32)i;
	}
	return -1;
}

int32 BShelf::IndexOf(const BMessage* archive) const
{
	for (size_t i = 0; archive != NULL && i < fEntries.size(); i++) {
		if (&fEntries[i]->archive == archive)
			return (int32)i;
	}
	return -1;
}

int32 BShelf::IndexOf(uint32 id) const
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		if ((uint32)fEntries[i]->id == id)
			return (int32)i;
	}
	return -1;
}

int32 BShelf::_IndexOfHandler(const BHandler* handler) const
{
	// A view inside a replicant (its dragger, say) stands for the replicant.
	for (const BView* view = dynamic_cast<const BView*>(handler); view != NULL;
		 view = view->Parent()) {
		if (view == fContainer)
			return -1;
		int32 index = IndexOf(view);
		if (index >= 0)
			return index;
	}
	return -1;
}

// #pragma mark - removal

status_t BShelf::DeleteReplicant(BView* replicant)
{
	int32 index = IndexOf(replicant);
	return index >= 0 ? _DeleteEntry(index, true) : B_NAME_NOT_FOUND;
}

status_t BShelf::DeleteReplicant(BMessage* archive)
{
	int32 index = IndexOf(archive);
	return index >= 0 ? _DeleteEntry(index, true) : B_NAME_NOT_FOUND;
}

status_t BShelf::DeleteReplicant(int32 index)
{
	if (index < 0 || index >= CountReplicants())
		return B_BAD_INDEX;
	return _DeleteEntry(index, true);
}

status_t BShelf::_DeleteEntry(int32 index, bool notify)
{
	ShelfEntry* entry = fEntries[(size_t)index];
	fEntries.erase(fEntries.begin() + index);
	if (entry->placed != NULL)
		entry->placed->RemoveSelf();
	if (entry->sibling != NULL)
		entry->sibling->RemoveSelf();
	if (notify)
		ReplicantDeleted(index, &entry->archive, entry->view);
	// In the child relation the dragger holds the view and deletes it.
	delete entry->placed;
	delete entry->sibling;
	if (entry->handler != NULL) {
		if (entry->handler->Looper() != NULL)
			entry->handler->Looper()->RemoveHandler(entry->handler);
		delete entry->handler;
	}
	delete entry;
	fDirty = true;
	return B_OK;
}

// #pragma mark - zombies

void BShelf::SetDisplaysZombies(bool state)
{
	if (state == fDisplaysZombies)
		return;
	fDisplaysZombies = state;
	for (size_t i = 0; i < fEntries.size(); i++) {
		ShelfEntry* entry = fEntries[i];
		if (!entry->zombie)
			continue;
		if (state && entry->view == NULL && fContainer != NULL) {
			BPrivate::ZombieReplicantView* zombie = new BPrivate::ZombieReplicantView(
				&entry->archive, entry->reason.String());
			zombie->MoveTo(entry->position);
			entry->view = entry->placed = zombie;
			_Place(entry, (int32)i);
		} else if (!state && entry->view != NULL) {
			entry->position = entry->placed->Frame().LeftTop();
			entry->placed->RemoveSelf();
			delete entry->placed;
			entry->view = entry->placed = NULL;
		}
	}
}

// Puts the entry's view among the container's children so that each
// replicant's child position is its index in the shelf: before the view of
// the next replicant that has one, else before the sibling draggers, which
// all come after the replicant views, in the shelf's order. A sibling
// dragger goes last.
void BShelf::_Place(ShelfEntry* entry, int32 index)
{
	if (fContainer == NULL || entry->placed == NULL)
		return;
	BView* before = NULL;
	for (size_t i = (size_t)index + 1; i < fEntries.size() && before == NULL; i++) {
		if (fEntries[i]->placed != NULL && fEntries[i]->placed->Parent() == fContainer)
			before = fEntries[i]->placed;
	}
	for (size_t i = 0; i < fEntries.size() && before == NULL; i++) {
		if (fEntries[i]->sibling != NULL && fEntries[i]->sibling->Parent() == fContainer)
			before = fEntries[i]->sibling;
	}
	fContainer->AddChild(entry->placed, before);
	if (BDragger* sibling = dynamic_cast<BDragger*>(entry->sibling)) {
		sibling->_SetTarget(entry->view);
		fContainer->AddChild(sibling);
	}
}

// #pragma mark - hooks

bool BShelf::CanAcceptReplicantMessage(BMessage* archive) const
{
	return true;
}

bool BShelf::CanAcceptReplicantView(BRect frame, BView* view, BMessage* archive) const
{
	return true;
}

BPoint BShelf::AdjustReplicantBy(BRect frame, BMessage* archive) const
{
	return BPoint(0, 0);
}

void BShelf::ReplicantDeleted(int32 index, const BMessage* archive, const BView* replicant)
{
}

// #pragma mark - BShelf::Private

status_t BShelf::Private::RestoreReplicant(BMessage* archive, BPoint position, int32 id,
	int32* _id)
{
	return fShelf->_AddReplicant(archive, &position, id, _id);
}

status_t BShelf::Private::Restore(ShelfContents* contents,
	const std::function<void(int32 id, status_t status)>& failed)
{
	fShelf->fAllowsZombies = contents->allowsZombies;
	status_t result = B_OK;
	for (ShelfReplicant& replicant : contents->replicants) {
		status_t status = RestoreReplicant(&replicant.archive, replicant.position,
			replicant.uniqueID);
		if (status == B_OK)
			continue;
		if (result == B_OK)
			result = status;
		if (failed)
			failed(replicant.uniqueID, status);
	}
	SetNextID(contents->nextID);
	return result;
}

void BShelf::Private::SetNextID(int32 next)
{
	int32 highest = 0;
	for (const ShelfEntry* entry : fShelf->fEntries)
		highest = entry->id > highest ? entry->id : highest;
	if (highest == INT32_MAX) {
		fShelf->fIDsExhausted = true;
		return;
	}
	if (next <= highest)
		next = highest + 1;
	if (next > fShelf->fNextID)
		fShelf->fNextID = next;
}

const char* BShelf::Private::ZombieReason(int32 index) const
{
	if (index < 0 || index >= fShelf->CountReplicants())
		return NULL;
	const ShelfEntry* entry = fShelf->fEntries[(size_t)index];
	return entry->zombie ? entry->reason.String() : NULL;
}
