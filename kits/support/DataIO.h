// Byte streams: BDataIO reads and writes in sequence; BPositionIO adds a
// position and random access; BMallocIO is a growable buffer in memory;
// BMemoryIO works on a fixed buffer that the caller owns.
//
// Results: Read() and Write() give the number of bytes moved (0 at the end of
// a stream) or a negative status. Positions and sizes are in bytes.
//
// Threading: a stream is not locked; one thread uses it at a time.
#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <SupportDefs.h>

#include <stdio.h>

class _EXPORT BDataIO {
public:
	BDataIO();
	virtual ~BDataIO();

	// Moves at most size bytes; fewer is not an error.
	virtual ssize_t Read(void* buffer, size_t size) = 0;
	virtual ssize_t Write(const void* buffer, size_t size) = 0;
	// Pushes buffered bytes to their destination. B_OK for unbuffered
	// streams.
	virtual status_t Flush();

	// Repeats Read() or Write() until size bytes have moved. B_BAD_DATA
	// when a read reaches the end of the stream first, B_IO_ERROR when a
	// write makes no progress, or the stream's own error. The bytes moved
	// are reported either way.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = NULL);
	status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = NULL);

private:
	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;
};

class _EXPORT BPositionIO : public BDataIO {
public:
	BPositionIO();
	virtual ~BPositionIO();

	// At the current position, which then moves on by the bytes moved.
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	// At an absolute position; the current position does not change.
	// B_BAD_VALUE for a negative position.
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	// seekMode is SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position,
	// or B_BAD_VALUE for another mode or a position before the start.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	// Streams whose size cannot be set return B_UNSUPPORTED.
	virtual status_t SetSize(off_t size);
	// The default finds the size by seeking to the end and back.
	virtual status_t GetSize(off_t* size) const;
};

// A buffer in memory that grows as it is written, in steps of the block size
// (256 bytes unless set). Writing past the end fills the gap with zeros.
class _EXPORT BMallocIO : public BPositionIO {
public:
	BMallocIO();
	virtual ~BMallocIO();

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	// B_NO_MEMORY when the buffer cannot grow.
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	// Grows (with zeros) or shrinks the data; the position is kept.
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	// Rounds later allocations up to a multiple of blockSize (1 for 0).
	void SetBlockSize(size_t blockSize);
	// The data, owned by the stream; valid until the next write or SetSize.
	// NULL while nothing has been written.
	const void* Buffer() const { return fData; }
	size_t BufferLength() const { return fLength; }

private:
	status_t Reserve(size_t size);

	size_t fBlockSize;
	size_t fMallocSize;
	size_t fLength;
	char* fData;
	off_t fPosition;
};

// A fixed buffer owned by the caller, which must outlive the stream. The
// stream's size starts at the buffer's length; SetSize() may shrink it, and
// SetSize() or writing may grow it back up to that length. Writes past the
// buffer's end are cut short. The const form is read-only: writing gives
// B_NOT_ALLOWED.
class _EXPORT BMemoryIO : public BPositionIO {
public:
	BMemoryIO(void* data, size_t length);
	BMemoryIO(const void* data, size_t length);
	virtual ~BMemoryIO();

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	// B_BAD_VALUE beyond the buffer's length, B_NOT_ALLOWED when read-only.
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	bool fReadOnly;
	char* fBuffer;
	size_t fLength;
	size_t fBufferSize;
	off_t fPosition;
};

#endif  // _DATA_IO_H
