// A map bounded by the total cost of its values (bytes, say) and by its
// number of entries, that drops the least recently used entries first.
//
// Threading: none of its own; the font engine's lock guards it.
// Pointers returned stay valid until the next Insert or Clear.
#ifndef _RENDER_LRU_CACHE_H
#define _RENDER_LRU_CACHE_H

#include <stddef.h>

#include <list>
#include <unordered_map>
#include <utility>

namespace BPrivate {

template<typename Key, typename Value, typename Hash>
class LruCache {
public:
	LruCache(size_t costLimit, size_t entryLimit) :
		fCostLimit(costLimit),
		fEntryLimit(entryLimit),
		fCost(0)
	{
	}

	// The value for key, now the most recently used; NULL when absent.
	Value* Find(const Key& key)
	{
		auto found = fIndex.find(key);
		if (found == fIndex.end())
			return NULL;
		fEntries.splice(fEntries.begin(), fEntries, found->second);
		return &found->second->value;
	}

	// Whether a value of that cost may be kept: at most a quarter of the
	// limit, so that one value never empties the cache.
	bool Fits(size_t cost) const { return cost <= fCostLimit / 4; }

	// Stores value under key (replacing an older one), dropping old entries
	// to stay within the limits. A value that does not fit is not kept:
	// NULL, and the value is dropped.
	Value* Insert(const Key& key, Value&& value, size_t cost)
	{
		Remove(key);
		if (!Fits(cost))
			return NULL;
		while (!fEntries.empty()
			&& (fCost + cost > fCostLimit || fEntries.size() + 1 > fEntryLimit)) {
			Entry& oldest = fEntries.back();
			fCost -= oldest.cost;
			fIndex.erase(oldest.key);
			fEntries.pop_back();
		}
		fEntries.push_front(Entry{key, std::move(value), cost});
		fIndex[key] = fEntries.begin();
		fCost += cost;
		return &fEntries.front().value;
	}

	void Remove(const Key& key)
	{
		auto found = fIndex.find(key);
		if (found == fIndex.end())
			return;
		fCost -= found->second->cost;
		fEntries.erase(found->second);
		fIndex.erase(found);
	}

	void Clear()
	{
		fEntries.clear();
		fIndex.clear();
		fCost = 0;
	}

	size_t Count() const { return fEntries.size(); }
	size_t Cost() const { return fCost; }

private:
	struct Entry {
		Key key;
		Value value;
		size_t cost;
	};

	size_t fCostLimit;
	size_t fEntryLimit;
	size_t fCost;
	std::list<Entry> fEntries;
	std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> fIndex;
};

}  // namespace BPrivate

#endif  // _RENDER_LRU_CACHE_H
