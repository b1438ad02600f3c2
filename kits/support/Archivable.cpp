// Archiving, and finding the code that rebuilds an archived object.

#include <Archivable.h>

#include <Message.h>
#include <image.h>

#include "AppDatabase.h"
#include "ImagePrivate.h"

#include <cxxabi.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>
#include <typeinfo>

namespace {

std::string ClassNameOf(const BArchivable* object)
{
	const char* mangled = typeid(*object).name();
	int status = 0;
	char* demangled = abi::__cxa_demangle(mangled, NULL, NULL, &status);
	std::string result = status == 0 && demangled != NULL ? demangled : mangled;
	free(demangled);
	return result;
}

// The linker name of "<class>::Instantiate(BMessage*)", for a class name
// that may carry namespaces ("A::B").
std::string InstantiateSymbol(const char* className)
{
	std::string result = "_ZN";
	std::string name(className);
	size_t start = 0;
	while (true) {
		size_t end = name.find("::", start);
		std::string part = name.substr(start, end == std::string::npos ? end : end - start);
		if (part.empty())
			return "";
		for (char c : part) {
			if (!(isalnum((unsigned char)c) || c == '_'))
				return "";
		}
		result += std::to_string(part.size()) + part;
		if (end == std::string::npos)
			break;
		start = end + 2;
	}
	return result + "11InstantiateEP8BMessage";
}

}  // namespace

BArchivable::BArchivable()
{
}

BArchivable::BArchivable(BMessage* from)
{
}

BArchivable::~BArchivable()
{
}

status_t BArchivable::Archive(BMessage* into, bool deep) const
{
	if (into == NULL)
		return B_BAD_VALUE;
	return into->AddString("class", ClassNameOf(this).c_str());
}

BArchivable* BArchivable::Instantiate(BMessage* from)
{
	return NULL;
}

bool validate_instantiation(BMessage* archive, const char* className)
{
	if (archive == NULL || className == NULL) {
		errno = B_BAD_VALUE;
		return false;
	}
	const char* name;
	for (int32 i = 0; archive->FindString("class", i, &name) == B_OK; i++) {
		if (strcmp(name, className) == 0)
			return true;
	}
	errno = B_MISMATCHED_VALUES;
	return false;
}

instantiate_func find_instantiation_func(const char* className, const char* signature)
{
	if (className == NULL)
		return NULL;
	std::string symbol = InstantiateSymbol(className);
	if (symbol.empty())
		return NULL;
	void* function = BPrivate::FindLoadedSymbol(symbol.c_str());
	if (function == NULL)
		return NULL;
	if (signature != NULL && signature[0] != '\0') {
		// Code found in an image of another application does not count; the
		// kits' own libraries declare no application.
		std::string file = BPrivate::ImageFileOf(function);
		std::string declared = file.empty() ? "" : BPrivate::AddOnSignatureOf(file.c_str());
		if (!declared.empty() && strcasecmp(declared.c_str(), signature) != 0)
			return NULL;
	}
	return reinterpret_cast<instantiate_func>(function);
}

instantiate_func find_instantiation_func(const char* className)
{
	return find_instantiation_func(className, NULL);
}

instantiate_func find_instantiation_func(BMessage* archive)
{
	const char* className = NULL;
	if (archive == NULL || archive->FindString("class", &className) != B_OK)
		return NULL;
	const char* signature = NULL;
	archive->FindString("add_on", &signature);
	return find_instantiation_func(className, signature);
}

BArchivable* instantiate_object(BMessage* archive, image_id* id)
{
	if (id != NULL)
		*id = B_BAD_IMAGE_ID;
	const char* className = NULL;
	if (archive == NULL || archive->FindString("class", &className) != B_OK) {
		errno = B_BAD_VALUE;
		return NULL;
	}
	const char* signature = NULL;
	archive->FindString("add_on", &signature);

	instantiate_func function = find_instantiation_func(className, signature);
	if (function == NULL && signature != NULL && signature[0] != '\0') {
		// Load the add-on image that the database records for the
		// signature: never a path from the archive itself. It is checked
		// before any of its code runs.
		image_id image = B_BAD_IMAGE_ID;
		std::string reason;
		status_t status = BPrivate::LoadAddOn(signature, &image, &reason);
		if (status != B_OK) {
			if (status == B_MISSING_LIBRARY)
				fprintf(stderr, "%s: instantiate_object: %s\n", program_invocation_short_name,
					reason.c_str());
			errno = status == B_NOT_ALLOWED || status == B_MISSING_LIBRARY ? status
																		   : B_NAME_NOT_FOUND;
			return NULL;
		}
		std::string symbol = InstantiateSymbol(className);
		void* found = NULL;
		if (!symbol.empty()
			&& get_image_symbol(image, symbol.c_str(), B_SYMBOL_TYPE_TEXT, &found) == B_OK)
			function = reinterpret_cast<instantiate_func>(found);
		if (function != NULL && id != NULL)
			*id = image;
	}
	if (function == NULL) {
		errno = B_NAME_NOT_FOUND;
		return NULL;
	}
	return function(archive);
}

BArchivable* instantiate_object(BMessage* archive)
{
	return instantiate_object(archive, NULL);
}
