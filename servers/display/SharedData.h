// Bytes that travel between the server and its clients beside a frame, for
// what may be too large for one (a dragged message, a clipboard's data): a
// memfd sealed against writing, growing and shrinking, so that nobody can
// change the bytes once they were checked. The server keeps one such
// descriptor per piece of data and hands copies of it to every client that
// reads it; they share the pages.
//
// Ownership: the object owns its descriptor and its read-only mapping.
// Threading: one thread at a time.
#ifndef SHARED_DATA_H
#define SHARED_DATA_H

#include <SupportDefs.h>

class SharedData {
public:
	~SharedData();

	SharedData(const SharedData&) = delete;
	SharedData& operator=(const SharedData&) = delete;

	// Takes a client's descriptor (closed in every case unless it is kept).
	// size is what the client says it holds (1 to limit bytes), which must
	// be the file's size. B_BAD_VALUE for another size, one over the limit
	// or a descriptor that is not a file; B_NOT_ALLOWED when it is not sealed
	// against writing, growing and shrinking; B_NO_MEMORY. The server's own
	// data is made with ServerLink::CreateSealedData or CreateSealedMessage.
	static status_t Adopt(int fd, int64 size, size_t limit, SharedData** data);

	// Still owned: a sender passes copies of it.
	int FD() const { return fFD; }
	size_t Size() const { return fSize; }
	// The bytes, mapped read-only.
	const void* Bytes() const { return fBytes; }

private:
	SharedData(int fd, void* bytes, size_t size);

	int fFD;
	void* fBytes;
	size_t fSize;
};

#endif  // SHARED_DATA_H
