// connection_hog SOCKET COUNT: opens COUNT connections to the Unix socket at
// SOCKET and sends nothing on them, prints "ready N" with the number it
// could open, and waits until it is killed: a peer that takes places on a
// server and leaves them idle.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: connection_hog SOCKET COUNT\n");
		return 2;
	}
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (strlen(argv[1]) >= sizeof(address.sun_path)) {
		fprintf(stderr, "connection_hog: socket path too long\n");
		return 2;
	}
	strcpy(address.sun_path, argv[1]);
	int count = atoi(argv[2]);
	int opened = 0;
	for (int i = 0; i < count; i++) {
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		if (fd < 0)
			break;
		if (connect(fd, (struct sockaddr*)&address, sizeof(address)) != 0) {
			close(fd);
			break;
		}
		opened++;
	}
	printf("ready %d\n", opened);
	fflush(stdout);
	sigset_t none;
	sigemptyset(&none);
	while (true)
		sigsuspend(&none);
}
