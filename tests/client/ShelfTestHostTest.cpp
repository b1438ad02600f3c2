// The answers of the shelf test host that the client's tests rely on, which
// are the answers of the Desktop shelf: an ID or name query for a replicant
// that does not exist is not understood, with B_BAD_INDEX and no "result";
// a command that no text replicant takes is dropped unanswered.

#include "ClientFixture.h"
#include "ReplicantCommand.h"

using namespace client_test;

namespace {

BMessage IDQuery(int32 index)
{
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("ID");
	query.AddSpecifier("Replicant", index);
	return query;
}

BMessage NameQuery(int32 id)
{
	BMessage replicant(B_ID_SPECIFIER);
	replicant.AddInt32("id", id);
	replicant.AddString("property", "Replicant");
	BMessage query(B_GET_PROPERTY);
	query.AddSpecifier("Name");
	query.AddSpecifier(&replicant);
	return query;
}

BMessage Command(int32 id, int32 index)
{
	BMessage command(REPLICANT_COMMAND);
	command.AddInt32("id", id);
	command.AddInt32("index", index);
	command.AddBool("get_text", true);
	return command;
}

}  // namespace

TEST_F(ClientTest, TestHostAnswersAsTheDesktopShelf)
{
	StartHost({"1 clock", "3 desknote hi", "5 desknote"});
	ASSERT_FALSE(HasFatalFailure());

	struct {
		const char* name;
		BMessage request;
		uint32 what;
		const char* field;
		type_code type;
	} answered[] = {
		{"ID at index 1", IDQuery(1), B_REPLY, "result", B_INT32_TYPE},
		{"name of 1", NameQuery(1), B_REPLY, "result", B_STRING_TYPE},
		{"text of 3 at 1", Command(3, 1), REPLICANT_COMMAND, "text", B_STRING_TYPE},
	};
	for (auto& test : answered) {
		BMessage reply;
		ASSERT_EQ(fShelf.SendMessage(&test.request, &reply, kWatchdog, kWatchdog), B_OK)
			<< test.name;
		EXPECT_EQ(reply.what, test.what) << test.name;
		EXPECT_TRUE(reply.HasData(test.field, test.type)) << test.name;
	}

	for (BMessage query : {IDQuery(3), IDQuery(1000), NameQuery(4)}) {
		BMessage reply;
		ASSERT_EQ(fShelf.SendMessage(&query, &reply, kWatchdog, kWatchdog), B_OK);
		EXPECT_EQ(reply.what, (uint32)B_MESSAGE_NOT_UNDERSTOOD);
		EXPECT_EQ(reply.FindInt32("error"), (int32)B_BAD_INDEX) << MessageText(query);
		EXPECT_FALSE(reply.HasData("result", B_ANY_TYPE));
	}

	// Another kind, a text replicant without text, a wrong ID, no replicant.
	for (BMessage command : {Command(1, 0), Command(5, 2), Command(5, 1), Command(3, 7)}) {
		BMessage reply;
		ASSERT_EQ(fShelf.SendMessage(&command, &reply, kWatchdog, kWatchdog), B_OK);
		EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);
	}
}
