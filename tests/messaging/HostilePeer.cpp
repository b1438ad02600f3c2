// A team that misbehaves towards another one, without the kits' router: it
// connects to the team's socket itself and writes frames of one request as
// fast as the socket takes them.
//
// messaging_hostile_peer <team> <port> <token> <request file> <mode> <count>
//   The request is a flattened message (the file); each copy is addressed
//   to <port> and the handler <token> of <team>, with this team as the
//   return address, so that the team answers every copy.
//   stall: sends <count> copies and never reads an answer.
//   flood: sends <count> copies while another thread reads and drops every
//          answer.
// Prints "connected" once connected, then "sent <n>" after each 10 000
// copies and at the end; "cut off after <n>" when the team closes the
// connection (then it still waits). It waits to be killed.

#include <Message.h>

#include "MessagePrivate.h"
#include "RuntimeDirectory.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

void PutUInt32(std::vector<char>& bytes, uint32 value)
{
	for (int i = 0; i < 4; i++)
		bytes.push_back((char)((value >> (8 * i)) & 0xff));
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
	while (size > 0) {
		ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		bytes += written;
		size -= (size_t)written;
	}
	return true;
}

[[noreturn]] void WaitToBeKilled()
{
	while (true)
		pause();
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 7) {
		fprintf(stderr,
			"usage: messaging_hostile_peer <team> <port> <token> <request file> "
			"stall|flood <count>\n");
		return 2;
	}
	int team = atoi(argv[1]);
	int32 port = atoi(argv[2]);
	int32 token = atoi(argv[3]);
	bool flood = strcmp(argv[5], "flood") == 0;
	long count = atol(argv[6]);

	std::ifstream file(argv[4], std::ios::binary);
	std::vector<char> flat((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
	BMessage request;
	if (request.Unflatten(flat.data(), (ssize_t)flat.size()) != B_OK) {
		fprintf(stderr, "messaging_hostile_peer: no request in %s\n", argv[4]);
		return 2;
	}
	BMessage::Private p(&request);
	p.SetTarget(token, false);
	p.SetReply(getpid(), 1, -1, false);
	ssize_t size = request.FlattenedSize();
	std::vector<char> frame;
	PutUInt32(frame, (uint32)size);
	PutUInt32(frame, (uint32)port);
	PutUInt32(frame, 0);
	frame.resize(12 + (size_t)size);
	request.Flatten(frame.data() + 12, size);
	// Many copies per write.
	const long kBatch = 64;
	std::vector<char> batch;
	for (long i = 0; i < kBatch; i++)
		batch.insert(batch.end(), frame.begin(), frame.end());

	std::string teams;
	if (BPrivate::RuntimeSubdirectory("teams", &teams) != B_OK)
		return 2;
	std::string path = teams + "/" + std::to_string(team);
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
	if (connect(fd, (struct sockaddr*)&address, sizeof(address)) != 0) {
		fprintf(stderr, "messaging_hostile_peer: cannot connect to %s: %s\n", path.c_str(),
			strerror(errno));
		return 2;
	}
	printf("connected\n");
	fflush(stdout);

	if (flood) {
		std::thread([fd] {
			char buffer[65536];
			while (recv(fd, buffer, sizeof(buffer), 0) > 0) {
			}
		}).detach();
	}

	long sent = 0;
	while (sent < count) {
		long copies = std::min(kBatch, count - sent);
		if (!WriteAll(fd, batch.data(), frame.size() * (size_t)copies)) {
			printf("cut off after %ld\n", sent);
			fflush(stdout);
			WaitToBeKilled();
		}
		sent += copies;
		if (sent % 10000 < copies || sent == count) {
			printf("sent %ld\n", sent);
			fflush(stdout);
		}
	}
	WaitToBeKilled();
}
