// BNode: attributes on Linux extended attributes (see Node.h for the layout).

#include <Node.h>

#include <TypeConstants.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char kUserPrefix[] = "user.";
const char kTypePrefix[] = "user.be.type:";
const char kReservedPrefix[] = "be.type:";
const size_t kUserPrefixLength = sizeof(kUserPrefix) - 1;
const size_t kTypePrefixLength = sizeof(kTypePrefix) - 1;
const size_t kReservedPrefixLength = sizeof(kReservedPrefix) - 1;

// The value or listing may change between asking its size and reading it;
// a few retries settle that, more would mean someone rewrites it constantly.
const int kMaxRetries = 8;

// The node's descriptor. An O_PATH descriptor has no xattr calls of its
// own; its /proc/self/fd link reaches the same inode by path.
struct Handle {
	int fd;
	bool pathOnly;

	std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(fd); }

	ssize_t Get(const std::string& name, void* value, size_t size) const
	{
		if (pathOnly)
			return getxattr(ProcPath().c_str(), name.c_str(), value, size);
		return fgetxattr(fd, name.c_str(), value, size);
	}

	int Set(const std::string& name, const void* value, size_t size) const
	{
		if (pathOnly)
			return setxattr(ProcPath().c_str(), name.c_str(), value, size, 0);
		return fsetxattr(fd, name.c_str(), value, size, 0);
	}

	int Remove(const std::string& name) const
	{
		if (pathOnly)
			return removexattr(ProcPath().c_str(), name.c_str());
		return fremovexattr(fd, name.c_str());
	}

	ssize_t List(char* list, size_t size) const
	{
		if (pathOnly)
			return listxattr(ProcPath().c_str(), list, size);
		return flistxattr(fd, list, size);
	}
};

status_t CheckName(const char* name, bool forWriting)
{
	if (name == NULL || name[0] == '\0')
		return B_BAD_VALUE;
	if (strncmp(name, kReservedPrefix, kReservedPrefixLength) == 0)
		return B_NOT_ALLOWED;
	size_t prefix = forWriting ? kTypePrefixLength : kUserPrefixLength;
	if (strlen(name) > XATTR_NAME_MAX - prefix)
		return B_NAME_TOO_LONG;
	return B_OK;
}

status_t ReadValue(const Handle& handle, const std::string& name, std::vector<char>* value)
{
	for (int attempt = 0; attempt < kMaxRetries; attempt++) {
		ssize_t size = handle.Get(name, NULL, 0);
		if (size < 0)
			return status_from_errno(errno);
		value->resize((size_t)size + 1);
		ssize_t read = handle.Get(name, value->data(), (size_t)size);
		if (read >= 0) {
			value->resize((size_t)read);
			return B_OK;
		}
		if (errno != ERANGE)
			return status_from_errno(errno);
	}
	return B_BUSY;
}

// The companion's four bytes, first character first.
void EncodeType(type_code type, uint8 bytes[4])
{
	bytes[0] = (uint8)(type >> 24);
	bytes[1] = (uint8)(type >> 16);
	bytes[2] = (uint8)(type >> 8);
	bytes[3] = (uint8)type;
}

// The recorded type; B_RAW_TYPE for a value that another tool wrote or whose
// companion is damaged.
type_code ReadType(const Handle& handle, const char* name)
{
	std::string companion = std::string(kTypePrefix) + name;
	if (companion.size() > XATTR_NAME_MAX)
		return B_RAW_TYPE;
	uint8 bytes[4];
	if (handle.Get(companion, bytes, sizeof(bytes)) != (ssize_t)sizeof(bytes))
		return B_RAW_TYPE;
	return ((type_code)bytes[0] << 24) | ((type_code)bytes[1] << 16)
		| ((type_code)bytes[2] << 8) | bytes[3];
}

}  // namespace

BNode::BNode() :
	fFd(-1),
	fPathOnly(false),
	fCStatus(B_NO_INIT),
	fAttrNames(NULL),
	fAttrNamesSize(0),
	fAttrNamesOffset(0)
{
}

BNode::BNode(const char* path) : BNode()
{
	SetTo(path);
}

BNode::BNode(const BNode& other) : BNode()
{
	*this = other;
}

BNode::~BNode()
{
	Unset();
}

BNode& BNode::operator=(const BNode& other)
{
	if (this == &other)
		return *this;
	Unset();
	if (other.fFd < 0) {
		fCStatus = other.fCStatus;
		return *this;
	}
	fFd = fcntl(other.fFd, F_DUPFD_CLOEXEC, 0);
	if (fFd < 0) {
		fCStatus = status_from_errno(errno);
		return *this;
	}
	fPathOnly = other.fPathOnly;
	fCStatus = B_OK;
	return *this;
}

status_t BNode::InitCheck() const
{
	return fCStatus;
}

status_t BNode::SetTo(const char* path)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fCStatus = B_BAD_VALUE;

	// O_PATH opens any node without reading it, so a device or a FIFO never
	// sees an open(). Files and directories are then reopened for reading
	// through the same inode, which gives the descriptor its xattr calls.
	int fd = open(path, O_PATH | O_CLOEXEC);
	if (fd < 0)
		return fCStatus = status_from_errno(errno);
	struct stat info;
	if (fstat(fd, &info) != 0) {
		status_t status = status_from_errno(errno);
		close(fd);
		return fCStatus = status;
	}

	fFd = fd;
	fPathOnly = true;
	if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
		int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0);
		Handle handle = {fd, true};
		int readable = open(handle.ProcPath().c_str(), flags);
		if (readable < 0 && errno == ENOENT) {
			// Without /proc, by path, as long as it is still the same node.
			readable = open(path, flags);
			struct stat again;
			if (readable >= 0
				&& (fstat(readable, &again) != 0 || again.st_dev != info.st_dev
					|| again.st_ino != info.st_ino)) {
				close(readable);
				readable = -1;
			}
		}
		if (readable >= 0) {
			close(fd);
			fFd = readable;
			fPathOnly = false;
		}
	}
	return fCStatus = B_OK;
}

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fPathOnly = false;
	fCStatus = B_NO_INIT;
	RewindAttrs();
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fFd < 0)
		return B_FILE_ERROR;
	status_t status = CheckName(name, false);
	if (status != B_OK)
		return status;
	if (info == NULL)
		return B_BAD_VALUE;

	Handle handle = {fFd, fPathOnly};
	ssize_t size = handle.Get(std::string(kUserPrefix) + name, NULL, 0);
	if (size < 0)
		return status_from_errno(errno);
	info->type = ReadType(handle, name);
	info->size = size;
	return B_OK;
}

ssize_t BNode::ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
	size_t length) const
{
	if (fFd < 0)
		return B_FILE_ERROR;
	status_t status = CheckName(name, false);
	if (status != B_OK)
		return status;
	if (offset < 0 || (buffer == NULL && length > 0))
		return B_BAD_VALUE;

	Handle handle = {fFd, fPathOnly};
	std::string valueName = std::string(kUserPrefix) + name;
	if (offset == 0 && length > 0) {
		// The whole value straight into the caller's buffer when it fits.
		ssize_t read = handle.Get(valueName, buffer, length);
		if (read >= 0)
			return read;
		if (errno != ERANGE)
			return status_from_errno(errno);
	}

	std::vector<char> value;
	status = ReadValue(handle, valueName, &value);
	if (status != B_OK)
		return status;
	if ((uint64)offset >= value.size())
		return 0;
	size_t count = value.size() - (size_t)offset;
	if (count > length)
		count = length;
	memcpy(buffer, value.data() + offset, count);
	return (ssize_t)count;
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	size_t length)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	status_t status = CheckName(name, true);
	if (status != B_OK)
		return status;
	if (offset < 0 || (buffer == NULL && length > 0))
		return B_BAD_VALUE;
	if (length > XATTR_SIZE_MAX || (uint64)offset > XATTR_SIZE_MAX - length)
		return B_BAD_VALUE;

	Handle handle = {fFd, fPathOnly};
	std::string valueName = std::string(kUserPrefix) + name;
	std::vector<char> value;
	if (offset > 0) {
		status = ReadValue(handle, valueName, &value);
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			return status;
		if (value.size() < (size_t)offset + length)
			value.resize((size_t)offset + length, 0);
	} else
		value.resize(length);
	if (length > 0)
		memcpy(value.data() + offset, buffer, length);

	// The type goes first: should the value fail, the previous type comes
	// back, and a value is never seen with a type it was not written with.
	std::string companion = std::string(kTypePrefix) + name;
	uint8 previous[4];
	bool hadType = handle.Get(companion, previous, sizeof(previous))
		== (ssize_t)sizeof(previous);
	uint8 bytes[4];
	EncodeType(type, bytes);
	if (handle.Set(companion, bytes, sizeof(bytes)) != 0)
		return status_from_errno(errno);

	char empty = 0;
	if (handle.Set(valueName, value.empty() ? &empty : value.data(), value.size()) != 0) {
		status = status_from_errno(errno);
		if (hadType)
			handle.Set(companion, previous, sizeof(previous));
		else
			handle.Remove(companion);
		return status;
	}
	return (ssize_t)length;
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	status_t status = CheckName(name, false);
	if (status != B_OK)
		return status;

	Handle handle = {fFd, fPathOnly};
	if (handle.Remove(std::string(kUserPrefix) + name) != 0)
		return status_from_errno(errno);
	// A companion left behind is hidden, and the next write replaces it.
	std::string companion = std::string(kTypePrefix) + name;
	if (companion.size() <= XATTR_NAME_MAX)
		handle.Remove(companion);
	return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
	if (fFd < 0)
		return B_FILE_ERROR;
	if (buffer == NULL)
		return B_BAD_VALUE;

	if (fAttrNames == NULL) {
		Handle handle = {fFd, fPathOnly};
		for (int attempt = 0; fAttrNames == NULL; attempt++) {
			if (attempt == kMaxRetries)
				return B_BUSY;
			ssize_t size = handle.List(NULL, 0);
			if (size < 0)
				return status_from_errno(errno);
			char* names = new char[(size_t)size + 1];
			ssize_t listed = handle.List(names, (size_t)size);
			if (listed < 0) {
				int error = errno;
				delete[] names;
				if (error != ERANGE)
					return status_from_errno(error);
				continue;
			}
			fAttrNames = names;
			fAttrNamesSize = listed;
			fAttrNamesOffset = 0;
		}
	}

	while (fAttrNamesOffset < fAttrNamesSize) {
		const char* entry = fAttrNames + fAttrNamesOffset;
		size_t entryLength = strnlen(entry, (size_t)(fAttrNamesSize - fAttrNamesOffset));
		fAttrNamesOffset += (ssize_t)entryLength + 1;
		if (entryLength <= kUserPrefixLength
			|| strncmp(entry, kUserPrefix, kUserPrefixLength) != 0
			|| strncmp(entry, kTypePrefix, kTypePrefixLength) == 0) {
			continue;
		}
		size_t nameLength = entryLength - kUserPrefixLength;
		if (nameLength >= B_ATTR_NAME_LENGTH)
			continue;
		memcpy(buffer, entry + kUserPrefixLength, nameLength);
		buffer[nameLength] = '\0';
		return B_OK;
	}
	return B_ENTRY_NOT_FOUND;
}

status_t BNode::RewindAttrs()
{
	delete[] fAttrNames;
	fAttrNames = NULL;
	fAttrNamesSize = 0;
	fAttrNamesOffset = 0;
	if (fFd < 0)
		return B_FILE_ERROR;
	return B_OK;
}
