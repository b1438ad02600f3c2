// The workspaces of sway (or i3) through its IPC socket, the one $SWAYSOCK
// names (else $I3SOCK): which workspace is focused, at the start and at
// every switch, and switches the server asks for. A workspace numbered 1 to
// 32 is the server's workspace 0 to 31; one without such a number leaves
// the server where it is.
//
// The protocol: messages of "i3-ipc", a payload length and a type (32-bit,
// the machine's byte order), then the payload (JSON). The socket is read
// without blocking, as the server's loop finds it readable.
//
// Ownership: owns the socket. Threading: the server's main thread.
#ifndef SWAY_IPC_H
#define SWAY_IPC_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class SwayIpc {
public:
	SwayIpc();
	~SwayIpc();

	// Connects to the socket the environment names, asks for workspace
	// events and the present workspaces. B_OK; B_ENTRY_NOT_FOUND when no
	// socket is named; the error of connecting.
	status_t Connect();
	int FD() const { return fSocket; }
	bool IsConnected() const { return fSocket >= 0; }

	// Reads what came without waiting, and appends the server's workspace
	// of every switch to *workspaces. False once the connection broke (it
	// is then closed).
	bool Read(std::vector<int32>* workspaces);

	// Asks the compositor to show the server's workspace (0 to 31): its
	// workspace numbered one more. B_OK, B_BAD_INDEX, B_NO_INIT, or the
	// error of sending.
	status_t Activate(int32 workspace);

	// Message types.
	enum {
		kRunCommand = 0,
		kGetWorkspaces = 1,
		kSubscribe = 2,
		kWorkspaceEvent = (int32)0x80000000
	};
	// Largest payload read; a longer one breaks the connection.
	static constexpr uint32 kMaxPayload = 16 * 1024 * 1024;

private:
	status_t _Send(uint32 type, const std::string& payload);
	void _Handle(uint32 type, const std::string& payload, std::vector<int32>* workspaces);
	void _Focused(double number, const std::string& name, std::vector<int32>* workspaces);
	void _Close();

	int fSocket;
	std::string fInput;
	std::string fUnnumbered;  // the last workspace without a number told of
};

#endif  // SWAY_IPC_H
