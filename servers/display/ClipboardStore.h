// The clipboards the server keeps for its clients: each a name, its data (a
// flattened message, kept as shared data that readers get copies of), how
// many commits it has had and who made the last one. "system" is also the
// outer desktop's clipboard, for a backend that has one: what a client
// commits there puts its "text/plain" on the outer clipboard, and text that
// another program put on the outer clipboard becomes its data (a message
// with that "text/plain", no source) the next time a client reads it.
// Whichever changed last wins.
//
// Limits: DS_MAX_CLIPBOARDS clipboards, DS_MAX_CLIPBOARD_DATA bytes each,
// DS_MAX_CLIPBOARD_TOTAL bytes in all (ServerProtocol.h).
//
// Ownership: owns the data; the backend is not owned. Threading: main
// thread only.
#ifndef CLIPBOARD_STORE_H
#define CLIPBOARD_STORE_H

#include <Messenger.h>
#include <SupportDefs.h>

#include <map>
#include <memory>
#include <string>

class Backend;
class SharedData;

class ClipboardStore {
public:
	explicit ClipboardStore(Backend& backend);
	~ClipboardStore();

	static const char* const kSystemName;

	// A clipboard's data (NULL when empty; owned by the store, valid until
	// the next call), count and source. B_BAD_VALUE for an invalid name.
	status_t Get(const std::string& name, const SharedData** data, uint32* count,
		BMessenger* source);
	// Replaces a clipboard's data with data (owned from the call on, also on
	// failure; NULL empties it), which must be a flattened message
	// (B_BAD_DATA otherwise). expectedCount (may be NULL): the count the
	// committer last saw, B_MISMATCHED_VALUES when it is another. count gets
	// the new count. B_BAD_VALUE for an invalid name, B_NO_MEMORY past the
	// limits.
	status_t Set(const std::string& name, SharedData* data, const BMessenger& source,
		const uint32* expectedCount, uint32* count);

	static bool ValidName(const std::string& name);

private:
	struct Entry {
		std::unique_ptr<SharedData> data;
		uint32 count = 0;
		BMessenger source;
	};

	// Whether newData may take oldData's place (either may be NULL) within
	// the limits of one clipboard and of all.
	bool _WithinLimits(const SharedData* oldData, const SharedData* newData) const;
	void _Replace(Entry& entry, SharedData* data, const BMessenger& source);
	void _TakeOuterText();

	Backend& fBackend;
	std::map<std::string, Entry> fClipboards;
	size_t fTotalBytes;
	// The text the outer clipboard had when the server last put text there
	// or read it.
	std::string fOuterText;
};

#endif  // CLIPBOARD_STORE_H
