// ShelfStore: the save file, written atomically and read defensively.

#include "ShelfStore.h"

#include <Errors.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <UserFile.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kTemporaryInfix[] = ".tmp-";
const char kDamagedInfix[] = ".damaged-";

std::atomic<uint32> sTemporaryCount(0);

std::string DirectoryOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	if (slash == 0)
		return "/";
	return path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

status_t MakeDirectories(const std::string& directory)
{
	struct stat info;
	if (stat(directory.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode) ? B_OK : (status_t)B_NOT_A_DIRECTORY;
	if (errno != ENOENT)
		return status_from_errno(errno);
	std::string parent = DirectoryOf(directory);
	if (parent != directory) {
		status_t status = MakeDirectories(parent);
		if (status != B_OK)
			return status;
	}
	if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
		return status_from_errno(errno);
	return B_OK;
}

status_t WriteWhole(int fd, const char* data, size_t size)
{
	while (size > 0) {
		ssize_t written = write(fd, data, size);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		data += written;
		size -= (size_t)written;
	}
	return B_OK;
}

// Reads to the end, at most limit bytes; B_BAD_DATA past the limit.
status_t ReadWhole(int fd, size_t limit, std::vector<char>* data)
{
	char buffer[64 * 1024];
	for (;;) {
		ssize_t count = read(fd, buffer, sizeof(buffer));
		if (count < 0) {
			if (errno == EINTR)
				continue;
			return status_from_errno(errno);
		}
		if (count == 0)
			return B_OK;
		if (data->size() + (size_t)count > limit)
			return B_BAD_DATA;
		data->insert(data->end(), buffer, buffer + count);
	}
}

// rename() that fails with B_FILE_EXISTS instead of replacing a file. File
// systems without RENAME_NOREPLACE get a hard link and an unlink, which
// never replace anything either.
status_t MoveWithoutReplacing(const char* from, const char* to)
{
	if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
		return B_OK;
	if (errno != EINVAL && errno != ENOSYS)
		return status_from_errno(errno);
	if (link(from, to) != 0)
		return status_from_errno(errno);
	unlink(from);
	return B_OK;
}

status_t SyncDirectory(const std::string& directory)
{
	int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return status_from_errno(errno);
	status_t status = fsync(fd) == 0 ? B_OK : status_from_errno(errno);
	close(fd);
	return status;
}

}  // namespace

ShelfStore::ShelfStore()
{
	BPath path;
	fInitStatus = GetDefaultPath(&path);
	if (fInitStatus == B_OK)
		fPath = path.Path();
}

ShelfStore::ShelfStore(const char* path)
	:
	fPath(path != NULL ? path : ""),
	fInitStatus(path != NULL && path[0] != '\0' ? B_OK : B_BAD_VALUE)
{
}

status_t ShelfStore::GetDefaultPath(BPath* path)
{
	if (path == NULL)
		return B_BAD_VALUE;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, path, false);
	if (status == B_OK)
		status = path->Append("desknote/Desktop_shelf");
	return status;
}

status_t ShelfStore::Load(ShelfContents* contents, ShelfLoadReport* report,
	std::vector<char>* bytes) const
{
	if (contents == NULL)
		return B_BAD_VALUE;
	ShelfLoadReport ignored;
	if (report == NULL)
		report = &ignored;
	*contents = ShelfContents();
	*report = ShelfLoadReport();
	if (bytes != NULL)
		bytes->clear();
	if (fInitStatus != B_OK)
		return B_NO_INIT;

	RemoveStaleTemporaries();

	// Only a file that no one else can have placed or changed is read; one
	// refused is kept aside, as it is, so that no save writes over it.
	int fd = -1;
	std::string refusal;
	status_t opened = BPrivate::OpenUserFile(fPath.String(), &fd, &refusal);
	if (opened == B_NOT_ALLOWED) {
		std::string aside;
		if (BPrivate::SetAsideRefused(fPath.String(), &aside) == B_OK)
			refusal += "; it is kept as " + aside;
		BPrivate::TellRefusal(fPath.String(), refusal);
	}
	if (opened != B_OK)
		return opened;
	struct stat info;
	status_t status = fstat(fd, &info) == 0 ? B_OK : status_from_errno(errno);
	if (status == B_OK && !S_ISREG(info.st_mode))
		status = S_ISDIR(info.st_mode) ? (status_t)B_IS_A_DIRECTORY : (status_t)B_BAD_TYPE;
	std::vector<char> data;
	if (status == B_OK)
		status = ReadWhole(fd, (size_t)kMaxFileSize, &data);
	close(fd);

	if (status == B_BAD_DATA) {
		// Too large to be ours; keep it out of the way of the next save.
		report->structureDamaged = true;
		SetAside(NULL, 0, true, &report->setAside);
		return B_BAD_DATA;
	}
	if (status != B_OK)
		return status;

	status = ShelfArchive::Decode(data.data(), data.size(), contents, report);
	if (status != B_OK) {
		bool move = report->structureDamaged;
		if (SetAside(data.data(), data.size(), move, &report->setAside) == B_OK && move)
			data.clear();  // the save file is gone
		status = B_BAD_DATA;
	}
	if (bytes != NULL)
		*bytes = std::move(data);
	return status;
}

status_t ShelfStore::Save(const ShelfContents& contents) const
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;

	BMessage message;
	status_t status = ShelfArchive::Encode(contents, &message);
	if (status != B_OK)
		return status;
	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return (status_t)size;
	std::vector<char> flat((size_t)size);
	status = message.Flatten(flat.data(), size);
	if (status != B_OK)
		return status;
	return SaveFlattened(flat.data(), flat.size());
}

status_t ShelfStore::SaveFlattened(const char* data, size_t size) const
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (data == NULL && size > 0)
		return B_BAD_VALUE;

	std::string path = fPath.String();
	std::string directory = DirectoryOf(path);
	status_t status = MakeDirectories(directory);
	if (status != B_OK)
		return status;

	char suffix[48];
	snprintf(suffix, sizeof(suffix), "%s%d-%u", kTemporaryInfix, (int)getpid(),
		(unsigned)sTemporaryCount.fetch_add(1));
	std::string temporary = path + suffix;
	int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
		0600);
	if (fd < 0)
		return status_from_errno(errno);
	status = WriteWhole(fd, data, size);
	if (status == B_OK && fsync(fd) != 0)
		status = status_from_errno(errno);
	if (close(fd) != 0 && status == B_OK)
		status = status_from_errno(errno);
	if (status == B_OK && rename(temporary.c_str(), path.c_str()) != 0)
		status = status_from_errno(errno);
	if (status != B_OK) {
		unlink(temporary.c_str());
		return status;
	}
	// The rename is only durable once the directory is on disk too.
	return SyncDirectory(directory);
}

void ShelfStore::RemoveStaleTemporaries() const
{
	std::string path = fPath.String();
	std::string prefix = LeafOf(path) + kTemporaryInfix;
	std::string directory = DirectoryOf(path);
	DIR* listing = opendir(directory.c_str());
	if (listing == NULL)
		return;
	while (struct dirent* entry = readdir(listing)) {
		if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
			continue;
		char* end;
		long pid = strtol(entry->d_name + prefix.size(), &end, 10);
		if (end == entry->d_name + prefix.size() || *end != '-' || pid <= 0
			|| pid == (long)getpid())
			continue;
		if (kill((pid_t)pid, 0) != 0 && errno == ESRCH)
			unlinkat(dirfd(listing), entry->d_name, 0);
	}
	closedir(listing);
}

// Keeps the damaged file under a new name: moved there (rename without
// replacing anything) or, with move false, a copy of data written there.
status_t ShelfStore::SetAside(const char* data, size_t size, bool move,
	BString* where) const
{
	char stamp[32];
	time_t now = time(NULL);
	struct tm local;
	localtime_r(&now, &local);
	strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local);

	std::string base = std::string(fPath.String()) + kDamagedInfix + stamp;
	for (int attempt = 1; attempt < 1000; attempt++) {
		std::string aside = base;
		if (attempt > 1)
			aside += "-" + std::to_string(attempt);
		status_t status;
		if (move) {
			status = MoveWithoutReplacing(fPath.String(), aside.c_str());
		} else {
			int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
			status = fd >= 0 ? WriteWhole(fd, data, size) : status_from_errno(errno);
			if (fd >= 0 && (close(fd) != 0 || status != B_OK)) {
				unlink(aside.c_str());
				if (status == B_OK)
					status = B_IO_ERROR;
			}
		}
		if (status == B_FILE_EXISTS)
			continue;
		if (status == B_OK) {
			SyncDirectory(DirectoryOf(fPath.String()));
			*where = aside.c_str();
		}
		return status;
	}
	return B_FILE_EXISTS;
}
