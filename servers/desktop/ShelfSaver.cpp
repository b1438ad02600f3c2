// ShelfSaver: snapshots on the window's thread, writes on the scheduler's.

#include "ShelfSaver.h"

#include <Message.h>
#include <OS.h>
#include <Shelf.h>
#include <Window.h>

#include "ShelfPrivate.h"

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <string.h>

#include <algorithm>

using BPrivate::ShelfContents;
using BPrivate::ShelfLoadReport;

constexpr std::chrono::milliseconds ShelfSaver::kSnapshotInterval;

ShelfSaver::ShelfSaver(BShelf* shelf, const char* path, const BMessenger& window,
	std::chrono::milliseconds saveDelay) :
	fShelf(shelf),
	fStore(path != NULL ? ShelfStore(path) : ShelfStore()),
	fWindow(window),
	fRestored(false),
	fSnapshotRequested(false),
	fSnapshotInterval(std::min<bigtime_t>(
		std::chrono::duration_cast<std::chrono::microseconds>(kSnapshotInterval).count(),
		std::chrono::duration_cast<std::chrono::microseconds>(saveDelay).count() / 10)),
	fNextSnapshotTime(0)
{
	fWriter.reset(
		new SaveScheduler([this] { return _Write(); }, saveDelay, NULL, "shelf writer"));
}

ShelfSaver::~ShelfSaver()
{
	// The pacer goes first: nothing is posted to the window any more.
	fPacer.reset();
	fWriter.reset();
}

status_t ShelfSaver::Restore()
{
	if (fRestored)
		return B_OK;
	if (fStore.InitCheck() != B_OK) {
		fprintf(stderr, "desktop_host: the shelf cannot be saved: no settings directory (%s)\n",
			strerror(fStore.InitCheck()));
		return fStore.InitCheck();
	}
	ShelfContents contents;
	ShelfLoadReport report;
	std::vector<char> onDisk;
	status_t status = fStore.Load(&contents, &report, &onDisk);
	// A refused file that the store could set aside leaves the path free:
	// the shelf starts empty and may be saved there.
	struct stat info;
	bool refusedAndGone = status == B_NOT_ALLOWED && lstat(fStore.Path(), &info) != 0
		&& errno == ENOENT;
	if (status != B_OK && status != B_ENTRY_NOT_FOUND && status != B_BAD_DATA
		&& !refusedAndGone) {
		// What could not be read is never replaced.
		fprintf(stderr,
			"desktop_host: cannot read the shelf's save file %s: %s; the shelf "
			"will not be saved over it\n",
			fStore.Path(), strerror(status));
		return status;
	}
	if (!report.setAside.IsEmpty()) {
		fprintf(stderr, "desktop_host: the shelf's save file %s is damaged; it is kept as %s\n",
			fStore.Path(), report.setAside.String());
	}
	if (report.skippedEntries > 0) {
		fprintf(stderr, "desktop_host: %d damaged replicant entries of %s were left out\n",
			(int)report.skippedEntries, fStore.Path());
	}
	if (status == B_BAD_DATA) {
		int32 fromFile = (int32)contents.replicants.size() - report.fromBackup;
		if (report.backup.IsEmpty()) {
			fprintf(stderr,
				"desktop_host: the shelf starts from the %d replicants that could "
				"still be read in %s (no backup could be read)\n",
				(int)fromFile, fStore.Path());
		} else {
			fprintf(stderr,
				"desktop_host: the shelf starts from the %d replicants that could "
				"still be read in %s and %d more from the backup %s\n",
				(int)fromFile, fStore.Path(), (int)report.fromBackup, report.backup.String());
		}
	}

	BShelf::Private(fShelf).Restore(&contents, [this](int32 id, status_t failure) {
		fprintf(stderr, "desktop_host: replicant %d of %s cannot be restored: %s\n", (int)id,
			fStore.Path(), strerror(failure));
	});

	// From here the shelf holds everything the file did and may be saved;
	// the file is rewritten only when the shelf, once drawn, differs.
	fRestored = true;
	fLastSnapshot = std::make_shared<const std::vector<char>>(std::move(onDisk));
	Snapshot();
	return status;
}

void ShelfSaver::NoteChange()
{
	if (!fRestored || fSnapshotRequested)
		return;
	fSnapshotRequested = true;
	// At once after a quiet spell; else once the last one's pause is over.
	BMessage snapshot(kSnapshotMessage);
	bigtime_t wait = fNextSnapshotTime - system_time();
	if (wait <= 0) {
		fWindow.SendMessage(&snapshot);
		return;
	}
	fPacer.reset(new BMessageRunner(fWindow, &snapshot, wait, 1));
	if (fPacer->InitCheck() != B_OK)
		fWindow.SendMessage(&snapshot);
}

std::shared_ptr<const std::vector<char>> ShelfSaver::_Archive()
{
	// What the replicants archive (their colours, say) may change as they
	// draw: the snapshot is taken of the shelf as it is once drawn.
	if (BWindow* window = dynamic_cast<BWindow*>(fShelf->Looper()))
		window->UpdateIfNeeded();

	BMessage contents;
	status_t status = BShelf::Private(fShelf).ArchiveContents(&contents);
	ssize_t size = status == B_OK ? contents.FlattenedSize() : (ssize_t)status;
	if (size < 0) {
		fprintf(stderr, "desktop_host: cannot archive the shelf: %s\n",
			strerror((status_t)size));
		return NULL;
	}
	std::shared_ptr<std::vector<char>> bytes(new std::vector<char>((size_t)size));
	status = contents.Flatten(bytes->data(), size);
	if (status != B_OK) {
		fprintf(stderr, "desktop_host: cannot flatten the shelf: %s\n", strerror(status));
		return NULL;
	}
	return bytes;
}

void ShelfSaver::Snapshot()
{
	fSnapshotRequested = false;
	fPacer.reset();
	bigtime_t start = system_time();
	fNextSnapshotTime = start + fSnapshotInterval;
	if (!fRestored)
		return;
	std::shared_ptr<const std::vector<char>> snapshot = _Archive();
	bool unchanged = snapshot == NULL || (fLastSnapshot != NULL && *fLastSnapshot == *snapshot);
	// Paced by what it cost: a slow snapshot, taken again as soon as the
	// interval is over, would leave the window no time for its clients.
	bigtime_t end = system_time();
	fNextSnapshotTime = std::max(fNextSnapshotTime, end + kSnapshotCostFactor * (end - start));
	if (unchanged)
		return;
	fLastSnapshot = snapshot;
	{
		std::lock_guard<std::mutex> guard(fLock);
		fUnwritten = snapshot;
	}
	fWriter->Changed();
}

status_t ShelfSaver::Flush()
{
	// A shelf that was never restored holds nothing of the file's: there
	// is nothing to save, and the file keeps what it has.
	if (!fRestored)
		return B_OK;
	Snapshot();
	return fWriter->Flush();
}

status_t ShelfSaver::_Write()
{
	std::shared_ptr<const std::vector<char>> bytes;
	{
		std::lock_guard<std::mutex> guard(fLock);
		bytes = fUnwritten;
	}
	if (bytes == NULL)
		return B_OK;
	status_t status = fStore.SaveFlattened(bytes->data(), bytes->size());
	if (status != B_OK) {
		fprintf(stderr, "desktop_host: cannot save the shelf to %s: %s\n", fStore.Path(),
			strerror(status));
		return status;
	}
	std::lock_guard<std::mutex> guard(fLock);
	if (fUnwritten == bytes)
		fUnwritten.reset();
	return B_OK;
}
