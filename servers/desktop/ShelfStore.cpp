// ShelfStore: the save file, written atomically and read defensively.

#include "ShelfStore.h"

#include <Errors.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <UserFile.h>
#include <AtomicFile.h>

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

#include <string>
#include <utility>
#include <vector>

using BPrivate::ShelfArchive;
using BPrivate::ShelfContents;
using BPrivate::ShelfLoadReport;

using BPrivate::CreateDirectories;
using BPrivate::DirectoryOf;
using BPrivate::SyncDirectory;
using BPrivate::TemporaryPathFor;
using BPrivate::WriteFully;

namespace {

const char kTemporaryInfix[] = ".tmp-";
const char kDamagedInfix[] = ".damaged-";
const char kBackupSuffix[] = ".backup";

std::string LeafOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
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

// A hard link is not had on every file system; a copy then stands in.
bool LinkUnsupported(int error)
{
	return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP
		|| error == EOPNOTSUPP || error == ENOSYS;
}

bool SameFile(const struct stat& one, const struct stat& other)
{
	return one.st_dev == other.st_dev && one.st_ino == other.st_ino
		&& one.st_size == other.st_size && one.st_mtim.tv_sec == other.st_mtim.tv_sec
		&& one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

// Opens a file to read without blocking on a FIFO or taking a terminal.
int OpenToRead(const char* path)
{
	return open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The whole of a regular file, at most ShelfStore::kMaxFileSize bytes.
status_t ReadRegularFile(int fd, std::vector<char>* data)
{
	struct stat info;
	if (fstat(fd, &info) != 0)
		return status_from_errno(errno);
	if (!S_ISREG(info.st_mode))
		return S_ISDIR(info.st_mode) ? (status_t)B_IS_A_DIRECTORY : (status_t)B_BAD_TYPE;
	return ReadWhole(fd, (size_t)ShelfStore::kMaxFileSize, data);
}

}  // namespace

ShelfStore::ShelfStore() : fKnows(false), fKnownGood(false)
{
	BPath path;
	fInitStatus = GetDefaultPath(&path);
	if (fInitStatus == B_OK)
		fPath = path.Path();
	fBackupPath << fPath << kBackupSuffix;
}

ShelfStore::ShelfStore(const char* path) :
	fPath(path != NULL ? path : ""),
	fInitStatus(path != NULL && path[0] != '\0' ? B_OK : B_BAD_VALUE),
	fKnows(false),
	fKnownGood(false)
{
	fBackupPath << fPath << kBackupSuffix;
}

ShelfStore::ShelfStore(const ShelfStore& other) :
	fPath(other.fPath),
	fBackupPath(other.fBackupPath),
	fInitStatus(other.fInitStatus),
	fKnows(false),
	fKnownGood(false)
{
}

ShelfStore& ShelfStore::operator=(const ShelfStore& other)
{
	if (this != &other) {
		fPath = other.fPath;
		fBackupPath = other.fBackupPath;
		fInitStatus = other.fInitStatus;
		std::lock_guard<std::mutex> guard(fKnownLock);
		fKnows = false;
	}
	return *this;
}

status_t ShelfStore::MakeDirectory() const
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	return CreateDirectories(DirectoryOf(fPath.String()));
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
		// Too large to be ours; kept, and the backup stands in for it.
		Know(info, false);
		report->structureDamaged = true;
		SetAside(NULL, 0, true, &report->setAside);
		CompleteFromBackup(BMessage(), contents, report);
		return B_BAD_DATA;
	}
	if (status != B_OK)
		return status;

	BMessage message;
	status_t read = ShelfArchive::Read(data.data(), data.size(), &message);
	status = ShelfArchive::Decode(message, contents, report);
	Know(info, read == B_OK && status == B_OK);
	if (read != B_OK || status != B_OK) {
		report->structureDamaged |= read != B_OK;
		SetAside(data.data(), data.size(), false, &report->setAside);
		CompleteFromBackup(message, contents, report);
		status = B_BAD_DATA;
	}
	if (bytes != NULL)
		*bytes = std::move(data);
	return status;
}

// The replicants that a damaged file lost, from the backup when it reads.
void ShelfStore::CompleteFromBackup(const BMessage& damaged, ShelfContents* contents,
	ShelfLoadReport* report) const
{
	// The backup stands in for the user's notes: it must be theirs as much
	// as the save file.
	int fd = -1;
	std::string refusal;
	status_t opened = BPrivate::OpenUserFile(fBackupPath.String(), &fd, &refusal);
	if (opened == B_NOT_ALLOWED)
		BPrivate::TellRefusal(fBackupPath.String(), refusal);
	if (opened != B_OK)
		return;
	std::vector<char> data;
	status_t status = ReadRegularFile(fd, &data);
	close(fd);
	BMessage backup;
	if (status != B_OK || ShelfArchive::Read(data.data(), data.size(), &backup) == B_BAD_VALUE)
		return;
	BMessage merged;
	int32 fromBackup = 0;
	if (ShelfArchive::Merge(damaged, backup, &merged, &fromBackup) != B_OK)
		return;
	ShelfContents completed;
	ShelfLoadReport mergedReport;
	ShelfArchive::Decode(merged, &completed, &mergedReport);
	*contents = std::move(completed);
	report->backup = fBackupPath;
	report->fromBackup = fromBackup;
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

	status_t status = CreateDirectories(DirectoryOf(fPath.String()));
	if (status != B_OK)
		return status;

	// The file replaced becomes the backup just before the rename.
	BPrivate::AtomicFile file;
	status = file.Open(fPath.String());
	if (status == B_OK)
		status = file.Write(data, size);
	struct stat written;
	if (status == B_OK && fstat(file.FD(), &written) != 0)
		status = status_from_errno(errno);
	if (status != B_OK)
		return status;
	KeepBackup();
	status = file.Commit();
	if (file.Replaced())
		Know(written, true);
	return status;
}

void ShelfStore::Know(const struct stat& file, bool good) const
{
	std::lock_guard<std::mutex> guard(fKnownLock);
	fKnows = true;
	fKnown = file;
	fKnownGood = good;
}

// Whether the save file reads whole.
bool ShelfStore::IsGoodFile() const
{
	int fd = OpenToRead(fPath.String());
	if (fd < 0)
		return false;
	std::vector<char> data;
	status_t status = ReadRegularFile(fd, &data);
	close(fd);
	ShelfContents contents;
	return status == B_OK
		&& ShelfArchive::Decode(data.data(), data.size(), &contents, NULL) == B_OK;
}

// The save file about to be replaced becomes the backup, if it is good.
void ShelfStore::KeepBackup() const
{
	struct stat current;
	if (lstat(fPath.String(), &current) != 0 || !S_ISREG(current.st_mode))
		return;
	bool known;
	bool good;
	{
		std::lock_guard<std::mutex> guard(fKnownLock);
		known = fKnows && SameFile(fKnown, current);
		good = known && fKnownGood;
	}
	if (!known)
		good = IsGoodFile();
	if (!good)
		return;

	std::string temporary = TemporaryPathFor(fPath.String());
	if (link(fPath.String(), temporary.c_str()) == 0) {
		if (rename(temporary.c_str(), fBackupPath.String()) != 0)
			unlink(temporary.c_str());
		return;
	}
	if (!LinkUnsupported(errno))
		return;
	int from = OpenToRead(fPath.String());
	if (from < 0)
		return;
	std::vector<char> data;
	status_t status = ReadRegularFile(from, &data);
	close(from);
	if (status == B_OK)
		BPrivate::ReplaceFile(fBackupPath.String(), data.data(), data.size());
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

// Keeps the damaged save file under a new name: a copy of data, which
// leaves the file in place until the next save replaces it, or (move: too
// large to copy) the file itself, renamed without replacing anything.
status_t ShelfStore::SetAside(const char* data, size_t size, bool move, BString* where) const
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
			status = fd >= 0 ? WriteFully(fd, data, size) : status_from_errno(errno);
			if (fd >= 0 && (close(fd) != 0 || status != B_OK)) {
				unlink(aside.c_str());
				if (status == B_OK)
					status = B_IO_ERROR;
			}
		}
		if (status == B_FILE_EXISTS)
			continue;
		if (status == B_OK) {
			SyncDirectory(DirectoryOf(fPath.String()).c_str());
			*where = aside.c_str();
		}
		return status;
	}
	return B_FILE_EXISTS;
}
