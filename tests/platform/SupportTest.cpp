// The support kit's helpers that programs for the platform use: min_c and
// max_c, the atomic operations, BList's whole interface, byte order, the
// class queries, BLocker and BAutolock.

#include <AppKit.h>
#include <SupportKit.h>

#include <gtest/gtest.h>

#include <thread>

// Calls the kit's helpers with small literal inputs and compares both what they return and the
// state they leave behind. Each test builds its own objects, so the tests do not depend on one
// another. Inside a test the steps are chained: an expectation often holds only because of the
// calls above it, so inserting or moving a line changes the later numbers. The locking test starts
// short-lived threads and joins each at once, so their results can be read without further
// synchronisation.
TEST(SupportTest, MinMaxAndAtomics)
{
	EXPECT_EQ(2, min_c(2, 5));
	EXPECT_EQ(5, max_c(2, 5));
	EXPECT_EQ(-1.5f, min_c(-1.5f, 0.0f));

	vint32 value = 5;
	// Each operation returns the value from before it, so its result shows on the next line: 5 + 3
	// = 8, 8 | 1 = 9, 9 & 3 = 1.
	EXPECT_EQ(5, atomic_add(&value, 3));
	EXPECT_EQ(8, atomic_or(&value, 1));
	EXPECT_EQ(9, atomic_and(&value, 3));
	// The last argument is the value that must be found before 7 is stored. Here 2 does not match
	// 1 and nothing changes; the next call matches and stores 7.
	EXPECT_EQ(1, atomic_test_and_set(&value, 7, 2));
	EXPECT_EQ(1, atomic_test_and_set(&value, 7, 1));
	EXPECT_EQ(7, atomic_get(&value));
	EXPECT_EQ(7, atomic_set(&value, 0));
	vint64 wide = INT64_C(1) << 40;
	EXPECT_EQ(INT64_C(1) << 40, atomic_add64(&wide, 1));
	EXPECT_EQ((INT64_C(1) << 40) + 1, atomic_get64(&wide));

	// Many threads adding at once lose nothing.
	std::vector<std::thread> threads;
	for (int i = 0; i < 4; i++)
		threads.emplace_back([&] {
			for (int j = 0; j < 10000; j++)
				atomic_add(&value, 1);
		});
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(40000, value);
}

TEST(SupportTest, ListsAsThePlatformsAre)
{
	int items[5] = {0, 1, 2, 3, 4};
	BList list;
	EXPECT_EQ(NULL, list.Items());
	for (int& item : items)
		list.AddItem(&item);
	void** array = static_cast<void**>(list.Items());
	ASSERT_NE(nullptr, array);
	EXPECT_EQ(&items[3], array[3]);
	EXPECT_EQ(&items[2], list.ItemAtFast(2));

	BList copy;
	EXPECT_TRUE(copy.AddList(&list));
	// Inserting at index 1 gives 0,0,1,2,3,4,1,2,3,4, so index 1 holds the first item again.
	// Removing five from index 1 takes out just that block.
	EXPECT_TRUE(copy.AddList(&list, 1));
	EXPECT_EQ(10, copy.CountItems());
	EXPECT_EQ(&items[0], copy.ItemAt(1));
	EXPECT_TRUE(copy.RemoveItems(1, 5));
	EXPECT_EQ(5, copy.CountItems());
	EXPECT_FALSE(copy.RemoveItems(5, 1));
	// The source grows while it is being read, yet exactly its original five items must be
	// appended.
	EXPECT_TRUE(list.AddList(&list));
	EXPECT_EQ(10, list.CountItems());
	list.RemoveItems(5, 100);

	// The order goes from 0,1,2,3,4 to 4,1,2,3,0 by the swap, then to 1,2,3,0,4 by the move.
	EXPECT_TRUE(list.SwapItems(0, 4));
	EXPECT_EQ(&items[4], list.FirstItem());
	EXPECT_TRUE(list.MoveItem(0, 4));
	EXPECT_EQ(&items[4], list.LastItem());
	EXPECT_EQ(&items[1], list.FirstItem());
	EXPECT_TRUE(list.ReplaceItem(0, &items[0]));
	EXPECT_FALSE(list.ReplaceItem(5, &items[0]));
	list.SortItems([](const void* a, const void* b) {
		// The comparator receives pointers to the list's slots, not the items, hence the double
		// dereference.
		int left = **static_cast<int* const*>(a);
		int right = **static_cast<int* const*>(b);
		return right - left;
	});
	EXPECT_EQ(&items[4], list.FirstItem());
	EXPECT_EQ(&items[0], list.LastItem());

	int sum = 0;
	list.DoForEach(
		[](void* item, void* total) {
		*static_cast<int*>(total) += *static_cast<int*>(item);
		// Returning true ends the walk, so the two zeros after 2 in the sorted 4,3,2,0,0 are not
		// visited.
		return *static_cast<int*>(item) == 2;
		},
		&sum);
	EXPECT_EQ(4 + 3 + 2, sum);
}

static_assert(B_HOST_IS_LENDIAN + B_HOST_IS_BENDIAN == 1, "the host has one byte order");

TEST(SupportTest, ByteOrder)
{
	EXPECT_EQ(0x12345678u, B_LENDIAN_TO_HOST_INT32(0x12345678u));
	EXPECT_EQ(0x78563412u, B_HOST_TO_BENDIAN_INT32(0x12345678u));
	EXPECT_EQ(0x3412u, B_SWAP_INT16(0x1234));
	EXPECT_EQ(2.5, B_BENDIAN_TO_HOST_DOUBLE(B_HOST_TO_BENDIAN_DOUBLE(2.5)));

	int32 values[2] = {1, 2};
	EXPECT_EQ(B_OK, swap_data(B_INT32_TYPE, values, sizeof(values), B_SWAP_HOST_TO_LENDIAN));
	EXPECT_EQ(1, values[0]);
	EXPECT_EQ(B_OK, swap_data(B_INT32_TYPE, values, sizeof(values), B_SWAP_HOST_TO_BENDIAN));
	EXPECT_EQ(0x01000000, values[0]);
	EXPECT_EQ(0x02000000, values[1]);
	EXPECT_TRUE(is_type_swapped(B_RECT_TYPE));
	EXPECT_FALSE(is_type_swapped(B_STRING_TYPE));
	EXPECT_EQ(B_BAD_VALUE, swap_data(B_STRING_TYPE, values, 4, B_SWAP_ALWAYS));
}

TEST(SupportTest, ClassQueries)
{
	BHandler handler("h");
	BArchivable* object = &handler;
	EXPECT_TRUE(is_kind_of(object, BHandler));
	EXPECT_TRUE(is_kind_of(object, BArchivable));
	EXPECT_FALSE(is_kind_of(object, BLooper));
	EXPECT_TRUE(is_instance_of(object, BHandler));
	EXPECT_FALSE(is_instance_of(object, BArchivable));
	EXPECT_EQ(&handler, cast_as(object, BHandler));
	EXPECT_NE(nullptr, strstr(class_name(object), "BHandler"));
}

TEST(SupportTest, LockersAreTakenAgainByTheirHolder)
{
	BLocker locker("test");
	EXPECT_EQ(B_OK, locker.InitCheck());
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(-1, locker.LockingThread());
	{
		BAutolock lock(locker);
		ASSERT_TRUE(lock.IsLocked());
		// The same thread may lock again; each Lock() needs its own Unlock().
		EXPECT_TRUE(locker.Lock());
		EXPECT_EQ(2, locker.CountLocks());
		EXPECT_EQ(find_thread(NULL), locker.LockingThread());
		status_t other = B_OK;
		std::thread([&] { other = locker.LockWithTimeout(20000); }).join();
		EXPECT_EQ(B_TIMED_OUT, other);
		std::thread([&] { other = locker.LockWithTimeout(0); }).join();
		EXPECT_EQ(B_WOULD_BLOCK, other);
		// Undoes the explicit Lock(); the BAutolock's destructor gives back the remaining one.
		locker.Unlock();
	}
	EXPECT_FALSE(locker.IsLocked());
	status_t other = B_ERROR;
	std::thread([&] {
		other = locker.LockWithTimeout(1000000);
		locker.Unlock();
	}).join();
	EXPECT_EQ(B_OK, other);

	BLooper* looper = new BLooper("looper");
	{
		BAutolock lock(looper);
		EXPECT_TRUE(lock.IsLocked());
		EXPECT_TRUE(looper->IsLocked());
	}
	EXPECT_FALSE(looper->IsLocked());
	// Quit() must be called with the looper locked and deletes it, which is why it was made with
	// new.
	looper->Lock();
	looper->Quit();
}
