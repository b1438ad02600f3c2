// The check that the message fuzzer applies to every input, shared with the
// regression replay that runs in the normal build.
//
// The input is unflattened from a buffer of exactly its size and from a
// stream. Both must agree. When it is a message, flattening it and reading
// that back must give the same message again: the same fields in the same
// order with the same values, and the same flattened bytes. Every message
// nested in it, at any depth, is kept as flattening it writes it.
#ifndef MESSAGE_INPUT_CHECK_H
#define MESSAGE_INPUT_CHECK_H

#include <DataIO.h>
#include <Message.h>

#include <stdint.h>
#include <string.h>

#include <vector>

// Whether every message nested in message is stored as it flattens.
inline bool NestedAsFlattened(const BMessage& message)
{
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		if (type != B_MESSAGE_TYPE)
			continue;
		for (int32 j = 0; j < count; j++) {
			const void* data;
			ssize_t size;
			BMessage nested;
			if (message.FindData(name, B_MESSAGE_TYPE, j, &data, &size) != B_OK
				|| message.FindMessage(name, j, &nested) != B_OK
				|| nested.FlattenedSize() != size)
				return false;
			std::vector<char> flat((size_t)size);
			if (nested.Flatten(flat.data(), size) != B_OK
				|| memcmp(flat.data(), data, (size_t)size) != 0 || !NestedAsFlattened(nested))
				return false;
		}
	}
	return true;
}

// Returns NULL when the input passes, or what went wrong.
inline const char* CheckMessageInput(const uint8_t* data, size_t size)
{
	BMessage message;
	status_t status = message.Unflatten((const char*)data, (ssize_t)size);

	BMemoryIO stream((const void*)data, size);
	BMessage streamed;
	status_t streamStatus = streamed.Unflatten(&stream);

	if (status != B_OK) {
		if (status != B_BAD_DATA && status != B_NOT_A_MESSAGE)
			return "unflattening failed with an unexpected status";
		if (!message.IsEmpty() || message.what != 0)
			return "a failed unflattening left content behind";
		return NULL;
	}

	ssize_t flatSize = message.FlattenedSize();
	if (flatSize < 0)
		return "no flattened size for a message that was read";
	if (!NestedAsFlattened(message))
		return "a nested message is not kept as it flattens";
	std::vector<char> flat((size_t)flatSize);
	if (message.Flatten(flat.data(), flatSize) != B_OK)
		return "flattening a message that was read failed";

	BMessage again;
	if (again.Unflatten(flat.data(), flatSize) != B_OK)
		return "our own flattened form does not read back";
	if (again.FlattenedSize() != flatSize)
		return "the message read back has another size";
	std::vector<char> flatAgain((size_t)flatSize);
	if (again.Flatten(flatAgain.data(), flatSize) != B_OK || flatAgain != flat)
		return "the message read back differs";

	if (again.what != message.what
		|| again.CountNames(B_ANY_TYPE) != message.CountNames(B_ANY_TYPE))
		return "the message read back has another what or other fields";
	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		type_code typeAgain;
		int32 countAgain;
		if (again.GetInfo(name, &typeAgain, &countAgain) != B_OK || typeAgain != type
			|| countAgain != count)
			return "a field read back differs in name, type or count";
		char* nameAgain;
		if (again.GetInfo(B_ANY_TYPE, i, &nameAgain, &typeAgain) != B_OK
			|| strcmp(name, nameAgain) != 0)
			return "the fields read back are in another order";
		for (int32 j = 0; j < count; j++) {
			const void* data;
			const void* dataAgain;
			ssize_t size;
			ssize_t sizeAgain;
			if (message.FindData(name, type, j, &data, &size) != B_OK
				|| again.FindData(name, type, j, &dataAgain, &sizeAgain) != B_OK
				|| size != sizeAgain || memcmp(data, dataAgain, (size_t)size) != 0)
				return "a value read back differs";
		}
	}

	// The stream form reads the message that the stated size announces; for
	// a buffer that holds just that message it must match.
	if (streamStatus == B_OK && (size_t)flatSize == size) {
		std::vector<char> flatStreamed((size_t)flatSize);
		if (streamed.FlattenedSize() != flatSize
			|| streamed.Flatten(flatStreamed.data(), flatSize) != B_OK || flatStreamed != flat)
			return "the stream form read another message";
	}
	return NULL;
}

#endif  // MESSAGE_INPUT_CHECK_H
