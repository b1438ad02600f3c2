// ref_maker <path> <file>: writes to <file> a flattened message whose "ref"
// is the entry_ref of <path>, made in this process, so that a test can
// resolve in another process a ref that it did not make itself.

#include <AppKit.h>
#include <StorageKit.h>

#include <stdio.h>

int main(int argc, char** argv)
{
	if (argc != 3)
		return 1;
	entry_ref ref;
	BMessage message;
	BFile file(argv[2], B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	status_t status = get_ref_for_path(argv[1], &ref);
	if (status == B_OK)
		status = message.AddRef("ref", &ref);
	if (status == B_OK)
		status = file.InitCheck();
	if (status == B_OK)
		status = message.Flatten(&file);
	if (status != B_OK) {
		fprintf(stderr, "ref_maker: %s\n", strerror(status));
		return 1;
	}
	return 0;
}
