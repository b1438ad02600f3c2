// BFile: a regular file opened for its data (a BPositionIO: read, write,
// seek, size) and, as a BNode, its attributes.
//
// Open modes are the platform's: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE,
// with B_CREATE_FILE, B_FAIL_IF_EXISTS, B_ERASE_FILE and B_OPEN_AT_END
// (StorageDefs.h). A file is created with mode 0644 less the umask. Opening
// a directory gives B_IS_A_DIRECTORY. Reading a file opened write-only, or
// writing one opened read-only, gives B_NOT_ALLOWED (the file stays as it
// was); every other failure is the system's error as a status code.
//
// Threading: one thread uses a file at a time.
#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <Node.h>
#include <StorageDefs.h>

class BEntry;
struct entry_ref;

class _EXPORT BFile : public BNode, public BPositionIO {
public:
	// An unopened file: InitCheck() is B_NO_INIT.
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	// Opens the same file again with the same mode, at the same position.
	BFile(const BFile& other);
	virtual ~BFile();

	BFile& operator=(const BFile& other);

	// B_OK once open, or why the last SetTo() failed.
	status_t InitCheck() const;
	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	void Unset();

	bool IsReadable() const;
	bool IsWritable() const;

	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size);
	virtual off_t Seek(off_t position, uint32 seekMode);
	virtual off_t Position() const;
	// Truncates or extends (with zeros) the file.
	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;

private:
	friend class BResources;

	int fFd;
	uint32 fMode;
	status_t fCStatus;
};

#endif  // _FILE_H
