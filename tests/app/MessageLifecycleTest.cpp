// BMessage copies, the no-reply hook, and the specifier stack.

#include <AppDefs.h>
#include <Message.h>

#include "MessagePrivate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Filled by the hook and emptied in SetUp. The pointers may outlive their messages, so tests
// compare them and never follow them.
std::vector<BMessage*> sHookCalls;

void RecordNoReply(BMessage* message)
{
	sHookCalls.push_back(message);
}

// Installs the recording hook for one test and puts the previous one back, because the hook is
// shared by all messages and would otherwise stay in place for later tests.
class NoReplyHookTest : public testing::Test {
protected:
	void SetUp() override
	{
		fPrevious = BMessage::Private::GetNoReplyHook();
		BMessage::Private::SetNoReplyHook(RecordNoReply);
		sHookCalls.clear();
	}
	void TearDown() override { BMessage::Private::SetNoReplyHook(fPrevious); }

	// A message as the messaging layer leaves it after delivering it to a
	// handler whose sender waits for the reply.
	static void MarkAwaited(BMessage* message)
	{
		// Reply required and delivered together make a message awaited; the tests below leave out
		// one of them, or mark the reply done, to keep the hook silent.
		BMessage::Private access(message);
		access.SetReply(77, 5, -1, false);
		access.SetReplyRequired(true);
		access.SetWasDelivered(true);
	}

	BMessage::Private::NoReplyHook fPrevious;
};

// Copying drops the delivered mark, so it is set on the copy afterwards, and the original stays
// undelivered.
BMessage Delivered(const BMessage& message)
{
	BMessage delivered(message);
	BMessage::Private(&delivered).SetWasDelivered(true);
	return delivered;
}

}  // namespace

// The hook runs from the destructor, so each message lives on the heap and is deleted at a chosen
// point. Exactly one meets all conditions; the other three are answered, not delivered, or not
// awaited, and the call count must stay at 1.
TEST_F(NoReplyHookTest, CalledOnlyForAnUnansweredAwaitedMessage)
{
	BMessage* awaited = new BMessage('wait');
	MarkAwaited(awaited);
	delete awaited;
	ASSERT_EQ(sHookCalls.size(), 1u);
	EXPECT_EQ(sHookCalls[0], awaited);

	BMessage* answered = new BMessage('wait');
	MarkAwaited(answered);
	BMessage::Private(answered).SetReplyDone(true);
	delete answered;
	BMessage* notDelivered = new BMessage('wait');
	MarkAwaited(notDelivered);
	BMessage::Private(notDelivered).SetWasDelivered(false);
	delete notDelivered;
	BMessage* notAwaited = new BMessage('wait');
	BMessage::Private(notAwaited).SetWasDelivered(true);
	delete notAwaited;
	EXPECT_EQ(sHookCalls.size(), 1u);
}

TEST_F(NoReplyHookTest, OverwritingAnAwaitedMessageAnswersItOnce)
{
	BMessage awaited('wait');
	MarkAwaited(&awaited);
	// Assignment ends the awaited content as much as delete does, so the hook runs here. The
	// delivered mark must be gone afterwards, or the destructor would report the message again.
	awaited = BMessage('othr');
	EXPECT_EQ(sHookCalls.size(), 1u);
	EXPECT_FALSE(awaited.WasDelivered());

	MarkAwaited(&awaited);
	BMessage source('flat');
	std::vector<char> bytes(source.FlattenedSize());
	ASSERT_EQ(source.Flatten(bytes.data(), bytes.size()), B_OK);
	ASSERT_EQ(awaited.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(sHookCalls.size(), 2u);
	sHookCalls.clear();
}

TEST(MessageCopyTest, CopiesContentButNotDeliveryState)
{
	BMessage original('orig');
	ASSERT_EQ(original.AddString("text", "value"), B_OK);
	ASSERT_EQ(original.AddSpecifier("Window", 1), B_OK);
	ASSERT_EQ(original.AddSpecifier("View", "name"), B_OK);
	BMessage::Private access(&original);
	access.SetTarget(12, true);
	access.SetReply(3, 4, 5, false);
	access.SetReplyRequired(true);
	access.SetIsReply(true);
	// Delivered has to be set before PopSpecifier, which then moves the current specifier from 1
	// to 0.
	access.SetWasDelivered(true);
	access.SetWasDropped(true);
	ASSERT_EQ(original.PopSpecifier(), B_OK);

	auto check = [](const BMessage& copy) {
		EXPECT_EQ(copy.what, (uint32)'orig');
		EXPECT_STREQ(copy.FindString("text"), "value");
		BMessage::Private copied(&copy);
		// The specifier position counts as content and is copied, unlike the target, reply and
		// delivery marks below, which return to their defaults.
		EXPECT_EQ(copied.CurrentSpecifier(), 0);
		EXPECT_EQ(copied.Target(), -1);
		EXPECT_FALSE(copied.UsePreferredTarget());
		EXPECT_EQ(copied.ReplyTeam(), -1);
		EXPECT_FALSE(copied.ReplyRequired());
		EXPECT_FALSE(copy.IsReply());
		EXPECT_FALSE(copy.WasDelivered());
		EXPECT_FALSE(copied.WasDropped());
	};
	BMessage constructed(original);
	check(constructed);
	BMessage assigned('xxxx');
	ASSERT_EQ(assigned.AddInt32("old", 1), B_OK);
	assigned = original;
	check(assigned);
	EXPECT_FALSE(assigned.HasInt32("old"));
	// The original is delivered with a reply required, so without this its destructor would treat
	// it as unanswered.
	BMessage::Private(&original).SetReplyDone(true);
}

TEST(MessageCopyTest, SystemAndReplyCodes)
{
	EXPECT_TRUE(BMessage('_QRQ').IsSystem());
	EXPECT_TRUE(BMessage('_MDN').IsSystem());
	EXPECT_FALSE(BMessage('JAHA').IsSystem());
	EXPECT_FALSE(BMessage('_\x01\x02\x03').IsSystem());
	// The code B_REPLY does not make a message a reply; the separate mark does.
	BMessage reply(B_REPLY);
	EXPECT_FALSE(reply.IsReply());
	BMessage::Private(&reply).SetIsReply(true);
	EXPECT_TRUE(reply.IsReply());
}

TEST(MessageSpecifierTest, StackIsStoredAsThePlatformStoresIt)
{
	BMessage message(B_GET_PROPERTY);
	EXPECT_FALSE(message.HasSpecifiers());
	ASSERT_EQ(message.AddSpecifier("Messenger"), B_OK);
	ASSERT_EQ(message.AddSpecifier("View", "PoseView"), B_OK);
	ASSERT_EQ(message.AddSpecifier("Window", 3), B_OK);
	ASSERT_EQ(message.AddSpecifier("Replicant", 2, 5), B_OK);
	EXPECT_TRUE(message.HasSpecifiers());

	type_code type;
	int32 count;
	ASSERT_EQ(message.GetInfo("specifiers", &type, &count), B_OK);
	EXPECT_EQ(type, (type_code)B_MESSAGE_TYPE);
	ASSERT_EQ(count, 4);
	// NULL and -1 mean that the field must be absent. The count at the end of the loop enforces
	// this: the range row gives 1 + 0 + 1 + 1 = 3 names, for property, index and range.
	struct Expected {
		int32 what;
		const char* property;
		const char* name;
		int32 index;
		int32 range;
	} expected[] = {
		{B_DIRECT_SPECIFIER, "Messenger", NULL, -1, -1},
		{B_NAME_SPECIFIER, "View", "PoseView", -1, -1},
		{B_INDEX_SPECIFIER, "Window", NULL, 3, -1},
		{B_RANGE_SPECIFIER, "Replicant", NULL, 2, 5},
	};
	for (int32 i = 0; i < 4; i++) {
		BMessage specifier;
		ASSERT_EQ(message.FindMessage("specifiers", i, &specifier), B_OK);
		EXPECT_EQ((int32)specifier.what, expected[i].what);
		EXPECT_STREQ(specifier.FindString("property"), expected[i].property);
		if (expected[i].name != NULL) {
			EXPECT_STREQ(specifier.FindString("name"), expected[i].name);
		}
		EXPECT_EQ(specifier.HasInt32("index"), expected[i].index >= 0);
		if (expected[i].index >= 0) {
			EXPECT_EQ(specifier.FindInt32("index"), expected[i].index);
		}
		if (expected[i].range >= 0) {
			EXPECT_EQ(specifier.FindInt32("range"), expected[i].range);
		}
		EXPECT_EQ(specifier.CountNames(B_ANY_TYPE),
			1 + (expected[i].name != NULL) + (expected[i].index >= 0)
				+ (expected[i].range >= 0));
	}

	EXPECT_EQ(message.AddSpecifier((const char*)NULL), B_BAD_VALUE);
	EXPECT_EQ(message.AddSpecifier("Window", -1), B_BAD_INDEX);
	EXPECT_EQ(message.AddSpecifier("View", (const char*)NULL), B_BAD_VALUE);
	EXPECT_EQ(message.AddSpecifier((const BMessage*)NULL), B_BAD_VALUE);
}

TEST(MessageSpecifierTest, CurrentSpecifierNeedsDeliveryAndWalksDown)
{
	BMessage message(B_GET_PROPERTY);
	// Preset to 99 to show that the call stores an index even when it fails: -1 without
	// specifiers, and 1 below for an undelivered message with two.
	int32 index = 99;
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	EXPECT_EQ(index, -1);
	ASSERT_EQ(message.AddSpecifier("Messenger"), B_OK);
	ASSERT_EQ(message.AddSpecifier("Window", "Desktop"), B_OK);
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX) << "not delivered yet";
	EXPECT_EQ(index, 1);
	EXPECT_EQ(message.PopSpecifier(), B_BAD_VALUE);

	BMessage delivered = Delivered(message);
	BMessage specifier;
	int32 what;
	const char* property;
	ASSERT_EQ(delivered.GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
	EXPECT_EQ(index, 1);
	EXPECT_EQ(what, B_NAME_SPECIFIER);
	EXPECT_STREQ(property, "Window");
	EXPECT_STREQ(specifier.FindString("name"), "Desktop");

	// Specifiers resolve from the last added to the first, so each pop lowers the index by one: 1,
	// 0, then -1, where HasSpecifiers turns false and a further pop fails.
	ASSERT_EQ(delivered.PopSpecifier(), B_OK);
	ASSERT_EQ(delivered.GetCurrentSpecifier(&index, NULL, &what, &property), B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(what, B_DIRECT_SPECIFIER);
	EXPECT_STREQ(property, "Messenger");
	EXPECT_TRUE(delivered.HasSpecifiers());

	ASSERT_EQ(delivered.PopSpecifier(), B_OK);
	EXPECT_FALSE(delivered.HasSpecifiers());
	EXPECT_EQ(delivered.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	EXPECT_EQ(index, -1);
	EXPECT_EQ(delivered.PopSpecifier(), B_BAD_VALUE);

	// Popping leaves the two specifiers stored, so index 1 can be selected again, while 2 is out
	// of range.
	EXPECT_EQ(delivered.SetCurrentSpecifier(2), B_BAD_INDEX);
	ASSERT_EQ(delivered.SetCurrentSpecifier(1), B_OK);
	ASSERT_EQ(delivered.GetCurrentSpecifier(&index, NULL, NULL, &property), B_OK);
	EXPECT_STREQ(property, "Window");

	ASSERT_EQ(delivered.AddSpecifier("Shelf"), B_OK);
	ASSERT_EQ(delivered.GetCurrentSpecifier(&index, NULL, NULL, &property), B_OK);
	EXPECT_EQ(index, 2) << "adding moves to the new last specifier";
	EXPECT_STREQ(property, "Shelf");
}

TEST(MessageSpecifierTest, SpecifierWithoutPropertyIsBadSyntax)
{
	// AddSpecifier takes this message with no property string as it is; the error appears only
	// when a delivered message is asked for its current specifier.
	BMessage custom(B_SPECIFIERS_END + 1);
	ASSERT_EQ(custom.AddInt32("index", 1), B_OK);
	BMessage message(B_GET_PROPERTY);
	ASSERT_EQ(message.AddSpecifier(&custom), B_OK);
	BMessage delivered = Delivered(message);
	int32 index;
	EXPECT_EQ(delivered.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
}
