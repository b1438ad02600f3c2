#include <List.h>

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
