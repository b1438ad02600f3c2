// An ordered list of untyped pointers; the list never owns what they point to.
#ifndef _BE_LIST_H
#define _BE_LIST_H

#include <SupportDefs.h>

#include <vector>

class _EXPORT BList {
public:
	BList(int32 count = 20);
	BList(const BList& other) = default;
	BList& operator=(const BList& other) = default;
	virtual ~BList();

	bool AddItem(void* item);
	// False for an index past the end.
	bool AddItem(void* item, int32 index);
	// Appends (or inserts at index) every item of the list.
	bool AddList(const BList* list);
	bool AddList(const BList* list, int32 index);
	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	// Removes count items from index on (fewer at the end of the list).
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* item);
	void MakeEmpty();

	// Sorts with a comparison as qsort's, given pointers to two items.
	void SortItems(int (*compare)(const void*, const void*));
	bool SwapItems(int32 indexA, int32 indexB);
	// Moves the item at fromIndex so that it ends at toIndex.
	bool MoveItem(int32 fromIndex, int32 toIndex);

	// NULL past the end.
	void* ItemAt(int32 index) const;
	// No check of the index.
	void* ItemAtFast(int32 index) const { return fItems[(size_t)index]; }
	// The items in order; valid until the list changes. NULL when empty.
	void* Items() const;
	void* FirstItem() const;
	void* LastItem() const;
	bool HasItem(void* item) const;
	// -1 when absent.
	int32 IndexOf(void* item) const;
	int32 CountItems() const { return (int32)fItems.size(); }
	bool IsEmpty() const { return fItems.empty(); }

	// Calls the function for each item in order until it returns true.
	void DoForEach(bool (*function)(void* item));
	void DoForEach(bool (*function)(void* item, void* argument), void* argument);

private:
	std::vector<void*> fItems;
};

#endif  // _BE_LIST_H
