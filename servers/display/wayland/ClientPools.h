// Clients' buffers shown by the compositor without a copy: a wl_shm pool
// over each client memfd the server was given (ClientBuffer), and wl_buffers
// over parts of it (the whole of a background, a note's rectangle). A
// wl_buffer is busy from the commit that attaches it until the compositor
// releases it; a client buffer is read while any of its wl_buffers is busy.
//
// Ownership: owned by the WaylandBackend; owns the pools and wl_buffers (the
// memfds stay the PixelBuffers'). Threading: the server's main thread.
#ifndef CLIENT_POOLS_H
#define CLIENT_POOLS_H

#include "Region.h"
#include "Surface.h"

#include <SupportDefs.h>

#include <map>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_shm;
struct wl_shm_pool;

class ClientPools {
public:
	explicit ClientPools(wl_shm* shm);
	~ClientPools();

	// A wl_buffer showing area (inside the buffer) of the client's buffer,
	// made on first use; NULL when the compositor's objects cannot be made.
	wl_buffer* BufferFor(const ClientBuffer& buffer, const IntRect& area);
	// The wl_buffer was attached and committed.
	void SetBusy(wl_buffer* buffer);
	bool IsRead(uint64 key) const;
	// The client's buffer goes: its pool and wl_buffers go.
	void Forget(uint64 key);

private:
	struct Pool;
	struct View {
		Pool* pool;
		wl_buffer* buffer;
		IntRect area;
		bool busy;
	};
	struct Pool {
		wl_shm_pool* pool;
		int32 stride;
		bool alpha;
		std::vector<std::unique_ptr<View>> views;
	};

	static void _Released(void* data, wl_buffer* buffer);
	void _Prune(Pool* pool, const View* keep);
	static void _Destroy(View* view);

	wl_shm* fShm;
	std::map<uint64, std::unique_ptr<Pool>> fPools;
};

#endif  // CLIENT_POOLS_H
