#include <List.h>

#include <stdlib.h>

#include <algorithm>

BList::BList(int32 count)
{
	if (count > 0)
		fItems.reserve((size_t)count);
}

BList::~BList()
{
}

bool BList::AddItem(void* item)
{
	fItems.push_back(item);
	return true;
}

bool BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}

bool BList::RemoveItem(void* item)
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	if (found == fItems.end())
		return false;
	fItems.erase(found);
	return true;
}

void* BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	void* item = fItems[(size_t)index];
	fItems.erase(fItems.begin() + index);
	return item;
}

void BList::MakeEmpty()
{
	fItems.clear();
}

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[(size_t)index];
}

void* BList::FirstItem() const
{
	return fItems.empty() ? NULL : fItems.front();
}

void* BList::LastItem() const
{
	return fItems.empty() ? NULL : fItems.back();
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::IndexOf(void* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : (int32)(found - fItems.begin());
}

bool BList::AddList(const BList* list)
{
	return list != NULL && AddList(list, CountItems());
}

bool BList::AddList(const BList* list, int32 index)
{
	if (list == NULL || index < 0 || index > CountItems())
		return false;
	// A copy first: the list may be this one.
	std::vector<void*> items = list->fItems;
	fItems.insert(fItems.begin() + index, items.begin(), items.end());
	return true;
}

bool BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= CountItems() || count < 0)
		return false;
	int32 end = count > CountItems() - index ? CountItems() : index + count;
	fItems.erase(fItems.begin() + index, fItems.begin() + end);
	return true;
}

bool BList::ReplaceItem(int32 index, void* item)
{
	if (index < 0 || index >= CountItems())
		return false;
	fItems[(size_t)index] = item;
	return true;
}

void BList::SortItems(int (*compare)(const void*, const void*))
{
	if (compare != NULL && fItems.size() > 1)
		qsort(fItems.data(), fItems.size(), sizeof(void*), compare);
}

bool BList::SwapItems(int32 indexA, int32 indexB)
{
	if (indexA < 0 || indexA >= CountItems() || indexB < 0 || indexB >= CountItems())
		return false;
	std::swap(fItems[(size_t)indexA], fItems[(size_t)indexB]);
	return true;
}

bool BList::MoveItem(int32 fromIndex, int32 toIndex)
{
	if (fromIndex < 0 || fromIndex >= CountItems() || toIndex < 0 || toIndex >= CountItems())
		return false;
	void* item = fItems[(size_t)fromIndex];
	fItems.erase(fItems.begin() + fromIndex);
	fItems.insert(fItems.begin() + toIndex, item);
	return true;
}

void* BList::Items() const
{
	return fItems.empty() ? NULL : const_cast<void**>(fItems.data());
}

void BList::DoForEach(bool (*function)(void* item))
{
	if (function == NULL)
		return;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (function(fItems[i]))
			break;
	}
}

void BList::DoForEach(bool (*function)(void* item, void* argument), void* argument)
{
	if (function == NULL)
		return;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (function(fItems[i], argument))
			break;
	}
}
