// msgprint: prints the messages flattened in files, one after another in
// each file, as BMessage::PrintToStream() shows them. A small program in the
// platform's usual style, written on its API alone: it builds against the
// kits unchanged.

#include <File.h>
#include <Message.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s file ...\n", argv[0]);
		return 1;
	}

	int result = 0;
	for (int i = 1; i < argc; i++) {
		BFile file(argv[i], B_READ_ONLY);
		status_t status = file.InitCheck();
		off_t size = 0;
		if (status == B_OK)
			status = file.GetSize(&size);
		if (status != B_OK) {
			fprintf(stderr, "%s: %s\n", argv[i], strerror(status));
			result = 1;
			continue;
		}

		int32 count = 0;
		while (file.Position() < size) {
			BMessage message;
			status = message.Unflatten(&file);
			if (status != B_OK) {
				fprintf(stderr, "%s: message %d: %s\n", argv[i], (int)count, strerror(status));
				result = 1;
				break;
			}
			message.PrintToStream();
			count++;
		}
	}
	return result;
}
