// libFuzzer target: the byte stream another team writes on a connection to
// a team that publishes an application. The input is what the peer sends:
// frames (a 12-byte header, then a flattened message), any number of them,
// of any size. The team's I/O thread accepts the connection, reads it within
// its budget, routes the frames to two loopers (which answer, forward to
// each other, and answer scripting) and closes the connection once it has
// read its end.
//
// Besides the sanitizers, each input must end: the team reads every byte and
// closes its side, and each looper has handled everything that came before
// a probe sent to it afterwards. A frame left unread, or a looper that
// hangs, aborts.
//
// With DESKNOTE_FUZZ_SEEDS=<folder> the program writes its seed corpus
// there (frames addressed to the loopers it runs) and exits.

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include "LooperPrivate.h"
#include "MessagePrivate.h"
#include "MessengerPrivate.h"
#include "MessageRouter.h"
#include "RuntimeDirectory.h"

#include <errno.h>
#include <ftw.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const char* kSignature = "application/x-vnd.desknote-fuzz-messaging";
// Every wait on the team; far longer than any input takes.
const bigtime_t kWatchdog = 20000000;

[[noreturn]] void Fail(const char* what)
{
	fprintf(stderr, "messaging_io_fuzzer: %s\n", what);
	abort();
}

// A looper of the team: answers 'ECHO' with a copy, sends 'BACK' to the
// return address for 'BNCE', forwards 'FRWD' to the other looper (which
// answers it as 'ECHO'), and refuses to quit.
class TargetLooper : public BLooper {
public:
	TargetLooper(const char* name) : BLooper(name) {}

	void SetForward(port_id port) { fForward = port; }

	bool QuitRequested() override { return false; }

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case 'ECHO':
			{
				BMessage reply(*message);
				reply.what = B_REPLY;
				message->SendReply(&reply);
				break;
			}
			case 'BNCE':
			{
				BMessage back('BACK');
				message->ReturnAddress().SendMessage(&back);
				break;
			}
			case 'FRWD':
				if (fForward >= 0) {
					BMessage* forwarded = DetachCurrentMessage();
					forwarded->what = 'ECHO';
					if (BLooper::Private::ForwardToPort(fForward, forwarded) != B_OK)
						delete forwarded;
					break;
				}
				BLooper::MessageReceived(message);
				break;
			default:
				BLooper::MessageReceived(message);
		}
	}

private:
	port_id fForward = -1;
};

struct Team {
	TargetLooper* first;
	TargetLooper* second;
	std::string socketPath;
};

Team* sTeam = NULL;

void PutUInt32(std::vector<char>& bytes, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes.push_back((char)((value >> (8 * i)) & 0xff));
}

// A frame for a looper's handler, with this team as the return address.
void AddFrame(std::vector<char>& stream, BMessage message, BLooper* looper, bool waits)
{
	BMessage::Private p(&message);
	p.SetTarget(B_PREFERRED_TOKEN, true);
	p.SetReply(getpid(), waits ? 999999 : -1, -1, false);
	p.SetReplyRequired(waits);
	ssize_t size = message.FlattenedSize();
	PutUInt32(stream, (uint32)size);
	PutUInt32(stream, (uint32)BLooper::Private(looper).Port());
	PutUInt32(stream, 0);
	size_t at = stream.size();
	stream.resize(at + (size_t)size);
	message.Flatten(stream.data() + at, size);
}

void WriteSeed(const std::string& folder, const char* name, const std::vector<char>& bytes)
{
	std::string path = folder + "/" + name;
	FILE* file = fopen(path.c_str(), "wb");
	if (file == NULL || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
		Fail("cannot write a seed");
	fclose(file);
}

void WriteSeeds(const std::string& folder)
{
	for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
		std::string part = folder.substr(0, slash);
		if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
			Fail("cannot make the seed folder");
		if (slash == std::string::npos)
			break;
	}
	BMessage echo('ECHO');
	echo.AddString("text", "hello");
	echo.AddInt32("number", 42);

	std::vector<char> one;
	AddFrame(one, echo, sTeam->first, true);
	WriteSeed(folder, "echo", one);

	// A request larger than a socket read, and a forwarded one.
	std::vector<char> large;
	BMessage big('ECHO');
	big.AddString("text", std::string(100000, 'b').c_str());
	AddFrame(large, big, sTeam->second, true);
	BMessage forward('FRWD');
	forward.AddData("bytes", B_RAW_TYPE, std::string(6000, 'f').data(), 6000);
	AddFrame(large, forward, sTeam->first, true);
	WriteSeed(folder, "large-and-forwarded", large);

	// More frames than a connection may have queued at once.
	std::vector<char> many;
	for (int i = 0; i < 400; i++) {
		BMessage numbered(i % 3 == 0 ? 'FRWD' : 'ECHO');
		numbered.AddInt32("i", i);
		AddFrame(many, numbered, i % 2 == 0 ? sTeam->first : sTeam->second, i % 5 != 0);
	}
	WriteSeed(folder, "many", many);

	// Scripting, an answer to the return address, and a message for a port
	// that does not exist.
	std::vector<char> mixed;
	BMessage script(B_GET_PROPERTY);
	script.AddSpecifier("Messenger");
	AddFrame(mixed, script, sTeam->second, true);
	BMessage suites(B_GET_SUPPORTED_SUITES);
	AddFrame(mixed, suites, sTeam->first, true);
	AddFrame(mixed, BMessage('BNCE'), sTeam->first, false);
	size_t at = mixed.size();
	AddFrame(mixed, echo, sTeam->first, true);
	mixed[at + 4] = 0x7f;
	WriteSeed(folder, "scripting-and-lost", mixed);

	// A frame that announces more than comes.
	std::vector<char> cut;
	AddFrame(cut, big, sTeam->first, true);
	cut.resize(cut.size() / 2);
	WriteSeed(folder, "cut", cut);
}

char sRoot[] = "/tmp/desknote-fuzz-XXXXXX";

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
	remove(path);
	return 0;
}

// At the end of a run (not after a crash, whose folder may tell something).
void RemoveRoot()
{
	nftw(sRoot, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void SetUpTeam()
{
	const char* root = mkdtemp(sRoot);
	if (root == NULL)
		Fail("no private folder");
	atexit(RemoveRoot);
	std::string home = std::string(root) + "/home";
	mkdir(home.c_str(), 0700);
	setenv("HOME", home.c_str(), 1);
	setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
	setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
	setenv("DESKNOTE_RUNTIME_DIR", (std::string(root) + "/run").c_str(), 1);

	sTeam = new Team();
	sTeam->first = new TargetLooper("first");
	sTeam->second = new TargetLooper("second");
	sTeam->first->SetForward(BLooper::Private(sTeam->second).Port());
	sTeam->first->Run();
	sTeam->second->Run();
	if (BPrivate::MessageRouter::Default().Publish(kSignature,
			BLooper::Private(sTeam->first).Port())
		!= B_OK)
		Fail("cannot publish the team");
	std::string teams;
	if (BPrivate::RuntimeSubdirectory("teams", &teams) != B_OK)
		Fail("no teams folder");
	sTeam->socketPath = teams + "/" + std::to_string(getpid());
}

int ConnectToTeam()
{
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strncpy(address.sun_path, sTeam->socketPath.c_str(), sizeof(address.sun_path) - 1);
	if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof(address)) != 0)
		Fail("cannot connect to the team");
	return fd;
}

// Waits for the socket to be ready for events, until the deadline.
bool WaitFor(int fd, short events, bigtime_t deadline)
{
	while (true) {
		bigtime_t left = deadline - system_time();
		if (left <= 0)
			return false;
		struct pollfd descriptor = {fd, events, 0};
		int result = poll(&descriptor, 1, (int)(left / 1000) + 1);
		if (result > 0)
			return true;
		if (result < 0 && errno != EINTR)
			Fail("poll failed");
	}
}

// Everything the looper's queue held before is handled once it answers.
void Probe(BLooper* looper)
{
	BMessage probe('PROB');
	BMessage reply;
	status_t status = BMessenger(looper).SendMessage(&probe, &reply, kWatchdog, kWatchdog);
	if (status != B_OK) {
		fprintf(stderr, "messaging_io_fuzzer: the looper %s: %s\n", looper->Name(),
			strerror(status));
		Fail("a looper does not answer after the input");
	}
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	SetUpTeam();
	const char* seeds = getenv("DESKNOTE_FUZZ_SEEDS");
	if (seeds != NULL) {
		WriteSeeds(seeds);
		exit(0);
	}
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	int fd = ConnectToTeam();
	bigtime_t deadline = system_time() + kWatchdog;
	size_t sent = 0;
	bool closed = false;
	while (sent < size && !closed) {
		ssize_t written = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
		if (written >= 0) {
			sent += (size_t)written;
			continue;
		}
		if (errno == EAGAIN) {
			// The team reads only as fast as its loopers handle.
			if (!WaitFor(fd, POLLOUT, deadline))
				Fail("the team stopped reading the connection");
		} else if (errno == EPIPE || errno == ECONNRESET)
			closed = true;  // It refused what came so far.
		else if (errno != EINTR)
			Fail("send failed");
	}
	shutdown(fd, SHUT_WR);

	// The team closes its side once it has read ours (or refused it).
	char buffer[4096];
	while (true) {
		ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
		if (got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)))
			break;
		if (got < 0 && errno != EAGAIN && errno != EINTR)
			Fail("recv failed");
		if (got < 0 && !WaitFor(fd, POLLIN, deadline))
			Fail("the team left frames unread");
	}
	close(fd);

	Probe(sTeam->first);
	Probe(sTeam->second);
	return 0;
}
