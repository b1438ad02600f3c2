// ShelfSaver: keeps the Desktop shelf's save file up to date.
//
// What the replicants archive may change with any message the Desktop
// window handles (an addition, a move, a removal, or a replicant's own
// state, such as its text). The window tells the saver before it handles
// each message (NoteChange); the saver then asks the window for a snapshot
// (kSnapshotMessage) at once after a quiet spell and otherwise no sooner
// than kSnapshotInterval, and kSnapshotCostFactor times as long as the last
// snapshot took, after that one ended (a BMessageRunner posts the one that
// must wait). So a burst of queries does not archive the shelf once per
// query, and the window spends at most about a fifth of its time on
// snapshots however long they take (a full shelf on a loaded machine: a
// second or more each), answering other clients in between. The snapshot
// archives every replicant on the window's thread and flattens the save
// message; when the bytes differ from the last snapshot's, they go to the
// writer, a SaveScheduler that writes them atomically (ShelfStore) on its
// own thread ("shelf writer") within the save delay (a second by default;
// the host's --save-delay). So a change reaches the disk within about
// kSnapshotInterval (or five snapshots' time) + the save delay, and a kill
// at any moment leaves the file of some earlier snapshot.
//
// Restore() reads the file at start-up and adds every saved replicant in
// order with its ID; archives that cannot be brought back stay as zombies
// and are written back unchanged. A damaged file is set aside and what
// still reads of it is completed from the backup (ShelfStore.h); the host
// says on standard error what it started from. Nothing is written before
// Restore() has added everything the file held (a stop before then leaves
// the file as it was), nor ever when the file could not be read (a
// permission, an I/O error): the file is never replaced by a shelf that
// does not hold it. Snapshots are compared with what the file holds, and
// taken once the window has drawn (UpdateIfNeeded), so a start that changes
// nothing writes nothing.
//
// Threading: Restore, NoteChange, Snapshot and Flush on the window's thread
// with the window locked; the writer's thread only takes bytes handed to it
// under the saver's lock. Idle, nothing runs: the writer and the team's
// message runner block.
#ifndef SHELF_SAVER_H
#define SHELF_SAVER_H

#include "SaveScheduler.h"
#include "ShelfStore.h"

#include <MessageRunner.h>
#include <Messenger.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class BShelf;

class ShelfSaver {
public:
	static const uint32 kSnapshotMessage = 'Dsnp';
	static constexpr std::chrono::milliseconds kSnapshotInterval{100};
	static const int kSnapshotCostFactor = 4;

	// shelf: not owned, outlives the saver. path: the save file (NULL: the
	// default one). window: where the snapshot message goes. saveDelay: the
	// writer's interval (SaveScheduler); snapshots come at most a tenth of
	// it, and at most kSnapshotInterval, apart.
	ShelfSaver(BShelf* shelf, const char* path, const BMessenger& window,
		std::chrono::milliseconds saveDelay = SaveScheduler::kDefaultInterval);
	// Writes what is unsaved; the window must not handle messages any more.
	~ShelfSaver();

	ShelfSaver(const ShelfSaver&) = delete;
	ShelfSaver& operator=(const ShelfSaver&) = delete;

	const char* Path() const { return fStore.Path(); }

	// Adds the saved replicants to the shelf, once. The status of
	// ShelfStore::Load (B_ENTRY_NOT_FOUND for a first start, B_BAD_DATA
	// when something was set aside); what happened is reported on standard
	// error. Until it has succeeded the saver writes nothing; after a
	// status other than those two (the file could not be read) it never
	// does.
	status_t Restore();
	bool IsRestored() const { return fRestored; }
	// A message that may change the replicants' archives is being handled.
	void NoteChange();
	// On kSnapshotMessage: archives the shelf and hands new bytes to the
	// writer.
	void Snapshot();
	// Blocking: takes a snapshot and writes it before it returns. The
	// status of the write (B_OK when nothing was unsaved or the shelf was
	// never restored).
	status_t Flush();

private:
	status_t _Write();
	std::shared_ptr<const std::vector<char>> _Archive();

	BShelf* fShelf;
	ShelfStore fStore;
	BMessenger fWindow;
	bool fRestored;
	bool fSnapshotRequested;
	bigtime_t fSnapshotInterval;  // microseconds
	bigtime_t fNextSnapshotTime;  // system_time() before which none is taken
	// Posts the snapshot message that has to wait; NULL when none does.
	std::unique_ptr<BMessageRunner> fPacer;
	// The bytes of the last snapshot (at first, what the file held), to
	// skip a write that changes nothing.
	std::shared_ptr<const std::vector<char>> fLastSnapshot;

	std::mutex fLock;
	std::shared_ptr<const std::vector<char>> fUnwritten;  // under fLock

	std::unique_ptr<SaveScheduler> fWriter;
};

#endif  // SHELF_SAVER_H
