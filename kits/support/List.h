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
	bool AddItem(void* item, int32 index);
	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	void MakeEmpty();

	// NULL past the end.
	void* ItemAt(int32 index) const;
	void* FirstItem() const;
	void* LastItem() const;
	bool HasItem(void* item) const;
	// -1 when absent.
	int32 IndexOf(void* item) const;
	int32 CountItems() const { return (int32)fItems.size(); }
	bool IsEmpty() const { return fItems.empty(); }

private:
	std::vector<void*> fItems;
};

#endif  // _BE_LIST_H
