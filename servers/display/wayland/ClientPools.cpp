#include "ClientPools.h"

#include <wayland-client.h>

// More wl_buffers than this over one client buffer: those not in use go.
static const size_t kMaxViews = 32;

ClientPools::ClientPools(wl_shm* shm) : fShm(shm)
{
}

ClientPools::~ClientPools()
{
	while (!fPools.empty())
		Forget(fPools.begin()->first);
}

void ClientPools::_Destroy(View* view)
{
	if (view->buffer != NULL)
		wl_buffer_destroy(view->buffer);
	view->buffer = NULL;
}

wl_buffer* ClientPools::BufferFor(const ClientBuffer& client, const IntRect& area)
{
	if (client.fd < 0 || area.IsEmpty() || area.left < 0 || area.top < 0
		|| area.right > client.width || area.bottom > client.height)
		return NULL;
	std::unique_ptr<Pool>& pool = fPools[client.key];
	if (pool == NULL) {
		size_t size = (size_t)client.stride * client.height;
		if (size > (size_t)INT32_MAX) {
			fPools.erase(client.key);
			return NULL;
		}
		pool.reset(new Pool);
		pool->pool = wl_shm_create_pool(fShm, client.fd, (int32_t)size);
		pool->stride = client.stride;
		pool->alpha = client.alpha;
	}
	for (std::unique_ptr<View>& view : pool->views) {
		if (view->area == area)
			return view->buffer;
	}
	std::unique_ptr<View> view(new View);
	view->pool = pool.get();
	view->area = area;
	view->busy = false;
	view->buffer = wl_shm_pool_create_buffer(pool->pool,
		area.top * client.stride + area.left * 4, area.Width(), area.Height(), client.stride,
		client.alpha ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
	if (view->buffer == NULL)
		return NULL;
	static const wl_buffer_listener kListener = {_Released};
	wl_buffer_add_listener(view->buffer, &kListener, view.get());
	wl_buffer* made = view->buffer;
	pool->views.push_back(std::move(view));
	if (pool->views.size() > kMaxViews)
		_Prune(pool.get(), pool->views.back().get());
	return made;
}

void ClientPools::_Prune(Pool* pool, const View* keep)
{
	for (auto it = pool->views.begin(); it != pool->views.end();) {
		if ((*it)->busy || it->get() == keep) {
			++it;
			continue;
		}
		_Destroy(it->get());
		it = pool->views.erase(it);
	}
}

void ClientPools::SetBusy(wl_buffer* buffer)
{
	View* view = (View*)wl_buffer_get_user_data(buffer);
	if (view != NULL)
		view->busy = true;
}

bool ClientPools::IsRead(uint64 key) const
{
	auto found = fPools.find(key);
	if (found == fPools.end())
		return false;
	for (const std::unique_ptr<View>& view : found->second->views) {
		if (view->busy)
			return true;
	}
	return false;
}

void ClientPools::Forget(uint64 key)
{
	auto found = fPools.find(key);
	if (found == fPools.end())
		return;
	// The compositor keeps what it still shows; our names for it go.
	for (std::unique_ptr<View>& view : found->second->views)
		_Destroy(view.get());
	if (found->second->pool != NULL)
		wl_shm_pool_destroy(found->second->pool);
	fPools.erase(found);
}

void ClientPools::_Released(void* data, wl_buffer* buffer)
{
	((View*)data)->busy = false;
}
