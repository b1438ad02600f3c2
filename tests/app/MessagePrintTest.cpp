// BMessage::PrintToStream, in the R5 form.

#include <Message.h>
#include <Messenger.h>

#include "MessengerPrivate.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

namespace {

std::string Printed(const BMessage& message)
{
	fflush(stdout);
	testing::internal::CaptureStdout();
	message.PrintToStream();
	return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(MessagePrintTest, OneLinePerValue)
{
	BMessage message('JAHA');
	message.AddInt32("count", 2);
	message.AddInt32("count", 'abcd');
	message.AddString("name", "say \"hi\"\n");
	message.AddBool("flag", true);
	message.AddFloat("scale", 1.5f);
	message.AddRect("frame", BRect(0, 1, 20.5f, 30));
	message.AddPoint("where", BPoint(3, 4));
	message.AddColor("color", make_color(255, 0, 10, 128));
	BMessenger messenger;
	BMessenger::Private(messenger).SetTo(100, 7, -2, true);
	message.AddMessenger("target", messenger);
	message.AddData("raw", B_RAW_TYPE, "\x01\x02\xff", 3);
	message.AddInt64("a_field_name_longer_than_fourteen", -1);

	EXPECT_EQ(Printed(message),
		"BMessage: what = JAHA (0x4a414841, or 1245792321)\n"
		"    entry          count, type='LONG', c=2, size= 4, data[0]: 0x2 (2, '')\n"
		"    entry          count, type='LONG', c=2, size= 4, data[1]: "
		"0x61626364 (1633837924, 'abcd')\n"
		"    entry           name, type='CSTR', c=1, size=10, data[0]: \"say \"hi\"\\x0a\"\n"
		"    entry           flag, type='BOOL', c=1, size= 1, data[0]: TRUE\n"
		"    entry          scale, type='FLOT', c=1, size= 4, data[0]: 1.5\n"
		"    entry          frame, type='RECT', c=1, size=16, data[0]: "
		"BRect(l:0.0, t:1.0, r:20.5, b:30.0)\n"
		"    entry          where, type='BPNT', c=1, size= 8, data[0]: BPoint(x:3, y:4)\n"
		"    entry          color, type='RGBC', c=1, size= 4, data[0]: rgb_color(255, 0, 10, "
		"128)\n"
		"    entry         target, type='MSNG', c=1, size=24, data[0]: "
		"BMessenger(team: 100, port: 7, token: -2, preferred)\n"
		"    entry            raw, type='RAWT', c=1, size= 3, data[0]: 01 02 ff\n"
		"    entry a_field_name_longer_than_fourteen, type='LLNG', c=1, size= 8, data[0]: "
		"0xffffffffffffffff (-1, '')\n");
}

TEST(MessagePrintTest, NestedMessagesAreIndented)
{
	BMessage inner;
	inner.AddInt8("byte", 65);
	BMessage middle('midl');
	middle.AddMessage("inner", &inner);
	BMessage outer('outr');
	outer.AddMessage("middle", &middle);
	EXPECT_EQ(Printed(outer),
		"BMessage: what = outr (0x6f757472, or 1869968498)\n"
		"    entry         middle, type='MSGG', c=1, size=70, data[0]:\n"
		"        BMessage: what = midl (0x6d69646c, or 1835623532)\n"
		"            entry          inner, type='MSGG', c=1, size=30, data[0]:\n"
		"                BMessage: what =  (0x0, or 0)\n"
		"                    entry           byte, type='BYTE', c=1, size= 1, data[0]: "
		"0x41 (65, 'A')\n");
}
