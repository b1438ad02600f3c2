// scripting_client: sends an application the scripting message its command
// line describes and prints the reply, as generic scripting clients for the
// platform do. It is written on the platform's API only (the kits' umbrella
// headers), as a program from elsewhere would be.
//
//	scripting_client [-t <ms>] <application> <verb> [of] [<specifier> [of <specifier>]...]
//		[to <value>] [with <name>=<value>...]
//
// <application> is a signature or a team id. <verb> is get, set, count,
// create, delete, execute, getsuites, quit, or a four-character code in
// quotes ('abcd'). A specifier is a property name and, after it, nothing
// (direct), <n> (index), -<n> (reverse index), id <n> (ID), name <word>, or
// any other word (name). Values: true, false, integers (int32), numbers
// with a point (float), BPoint(x,y), BRect(l,t,r,b), @<file> (a flattened
// message read from the file), anything else a string. "to" puts the value
// in "data".
//
//	scripting_client application/x-vnd.Be-TRAK count Replicant of Shelf of
//		View PoseView of Window Desktop
//
// Exit status: 0 when a reply came (whatever it says), 1 for a bad command
// line, 2 when the application cannot be reached or does not answer.

#include <AppKit.h>
#include <StorageKit.h>
#include <SupportKit.h>

#include "ReplyPrinter.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* const kSignature = "application/x-vnd.desknote-scripting-client";

struct Verb {
	const char* name;
	uint32 what;
};

const Verb kVerbs[] = {{"get", B_GET_PROPERTY}, {"set", B_SET_PROPERTY},
	{"count", B_COUNT_PROPERTIES}, {"create", B_CREATE_PROPERTY}, {"delete", B_DELETE_PROPERTY},
	{"execute", B_EXECUTE_PROPERTY}, {"getsuites", B_GET_SUPPORTED_SUITES},
	{"quit", B_QUIT_REQUESTED}};

void Usage()
{
	fprintf(stderr,
		"usage: scripting_client [-t <ms>] <application> <verb> "
		"[<property> [<index>|-<index>|id <n>|name <name>|<name>] [of ...]] "
		"[to <value>] [with <name>=<value>...]\n");
}

bool ParseInteger(const char* text, int32* value)
{
	char* end;
	long parsed = strtol(text, &end, 10);
	if (*text == '\0' || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
		return false;
	*value = (int32)parsed;
	return true;
}

bool IsKeyword(const char* word)
{
	return strcmp(word, "of") == 0 || strcmp(word, "to") == 0 || strcmp(word, "with") == 0;
}

// Adds a value given on the command line to the message under name.
status_t AddValue(BMessage* message, const char* name, const char* text)
{
	int32 integer;
	float x, y, right, bottom;
	char end;
	if (strcmp(text, "true") == 0 || strcmp(text, "false") == 0)
		return message->AddBool(name, strcmp(text, "true") == 0);
	if (ParseInteger(text, &integer))
		return message->AddInt32(name, integer);
	if (sscanf(text, "BPoint(%f,%f%c", &x, &y, &end) == 3 && end == ')')
		return message->AddPoint(name, BPoint(x, y));
	if (sscanf(text, "BRect(%f,%f,%f,%f%c", &x, &y, &right, &bottom, &end) == 5 && end == ')')
		return message->AddRect(name, BRect(x, y, right, bottom));
	if (text[0] == '@') {
		BFile file(text + 1, B_READ_ONLY);
		BMessage archive;
		status_t status = file.InitCheck();
		if (status == B_OK)
			status = archive.Unflatten(&file);
		if (status != B_OK) {
			fprintf(stderr, "scripting_client: %s: %s\n", text + 1, strerror(status));
			return status;
		}
		return message->AddMessage(name, &archive);
	}
	char* point = strchr(const_cast<char*>(text), '.');
	if (point != NULL) {
		char* stop;
		float number = strtof(text, &stop);
		if (*stop == '\0')
			return message->AddFloat(name, number);
	}
	return message->AddString(name, text);
}

// Reads the specifiers from argv[*next] on, innermost first: they are
// added in that order, and the message resolves the last one added first.
bool ParseSpecifiers(int argc, char** argv, int* next, BList* specifiers)
{
	while (*next < argc && !IsKeyword(argv[*next])) {
		const char* property = argv[(*next)++];
		BMessage* specifier = new BMessage(B_DIRECT_SPECIFIER);
		specifier->AddString("property", property);
		specifiers->AddItem(specifier);
		if (*next >= argc || IsKeyword(argv[*next])) {
			// direct
		} else if (strcmp(argv[*next], "id") == 0 || strcmp(argv[*next], "name") == 0) {
			bool byID = strcmp(argv[*next], "id") == 0;
			int32 id;
			if (*next + 1 >= argc || (byID && !ParseInteger(argv[*next + 1], &id)))
				return false;
			specifier->what = byID ? B_ID_SPECIFIER : B_NAME_SPECIFIER;
			if (byID)
				specifier->AddInt32("id", id);
			else
				specifier->AddString("name", argv[*next + 1]);
			*next += 2;
		} else {
			int32 index;
			const char* word = argv[(*next)++];
			if (word[0] == '-' && ParseInteger(word + 1, &index) && index >= 0) {
				specifier->what = B_REVERSE_INDEX_SPECIFIER;
				specifier->AddInt32("index", index);
			} else if (ParseInteger(word, &index)) {
				specifier->what = B_INDEX_SPECIFIER;
				specifier->AddInt32("index", index);
			} else {
				specifier->what = B_NAME_SPECIFIER;
				specifier->AddString("name", word);
			}
		}
		if (*next < argc && strcmp(argv[*next], "of") == 0) {
			(*next)++;
			if (*next >= argc || IsKeyword(argv[*next]))
				return false;
		}
	}
	return true;
}

bool ParseVerb(const char* word, uint32* what)
{
	for (const Verb& verb : kVerbs) {
		if (strcmp(word, verb.name) == 0) {
			*what = verb.what;
			return true;
		}
	}
	if (strlen(word) == 6 && word[0] == '\'' && word[5] == '\'') {
		*what = ((uint32)(uint8)word[1] << 24) | ((uint32)(uint8)word[2] << 16)
			| ((uint32)(uint8)word[3] << 8) | (uint32)(uint8)word[4];
		return true;
	}
	return false;
}

BMessenger Target(const char* application, status_t* status)
{
	int32 team;
	if (ParseInteger(application, &team))
		return BMessenger(NULL, team, status);
	return BMessenger(application, -1, status);
}

}  // namespace

int main(int argc, char** argv)
{
	bigtime_t timeout = 10000000;
	int next = 1;
	if (next + 1 < argc && strcmp(argv[next], "-t") == 0) {
		int32 milliseconds;
		if (!ParseInteger(argv[next + 1], &milliseconds) || milliseconds <= 0) {
			Usage();
			return 1;
		}
		timeout = (bigtime_t)milliseconds * 1000;
		next += 2;
	}
	if (argc - next < 2) {
		Usage();
		return 1;
	}
	const char* application = argv[next++];
	BMessage message;
	if (!ParseVerb(argv[next++], &message.what)) {
		fprintf(stderr, "scripting_client: unknown verb \"%s\"\n", argv[next - 1]);
		Usage();
		return 1;
	}

	// "getsuites of Window 0": the verb applies to what follows.
	if (next < argc && strcmp(argv[next], "of") == 0)
		next++;
	BList specifiers;
	bool parsed = ParseSpecifiers(argc, argv, &next, &specifiers);
	for (int32 i = 0; i < specifiers.CountItems(); i++) {
		BMessage* specifier = static_cast<BMessage*>(specifiers.ItemAt(i));
		if (parsed)
			message.AddSpecifier(specifier);
		delete specifier;
	}
	if (parsed && next < argc && strcmp(argv[next], "to") == 0) {
		parsed = next + 1 < argc && AddValue(&message, "data", argv[next + 1]) == B_OK;
		next += 2;
	}
	if (parsed && next < argc && strcmp(argv[next], "with") == 0) {
		for (next++; parsed && next < argc; next++) {
			char* equals = strchr(argv[next], '=');
			if (equals == NULL || equals == argv[next]) {
				parsed = false;
				break;
			}
			*equals = '\0';
			parsed = AddValue(&message, argv[next], equals + 1) == B_OK;
		}
	}
	if (!parsed || next < argc) {
		Usage();
		return 1;
	}

	BApplication app(kSignature);
	status_t status;
	BMessenger target = Target(application, &status);
	if (!target.IsValid()) {
		fprintf(stderr, "scripting_client: cannot find \"%s\": %s\n", application,
			strerror(status != B_OK ? status : B_BAD_PORT_ID));
		return 2;
	}
	BMessage reply;
	status = target.SendMessage(&message, &reply, timeout, timeout);
	if (status != B_OK) {
		fprintf(stderr, "scripting_client: no answer from \"%s\": %s\n", application,
			strerror(status));
		return 2;
	}
	PrintReply(reply);
	return 0;
}
