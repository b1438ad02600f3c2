// BPath: absolute, clean path names.

#include <Path.h>

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Joins the components of an absolute path, resolving ".", ".." and extra
// slashes in the text. B_NAME_TOO_LONG when a component or the whole result
// is too long for the storage kit.
status_t CleanPath(const std::string& path, std::string* clean)
{
	std::vector<std::string> components;
	size_t start = 0;
	// The test is <= so that the pass after a trailing slash still runs with an empty component.
	// Setting start to end + 1 ends the loop once end has reached path.size().
	while (start <= path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		std::string component = path.substr(start, end - start);
		start = end + 1;
		if (component.empty() || component == ".")
			continue;
		// At the root there is nothing left to drop, so "/../a" gives "/a". The component goes by
		// its text alone, even if it names a symbolic link.
		if (component == "..") {
			if (!components.empty())
				components.pop_back();
			continue;
		}
		// Checked as the component is met, so an overlong one fails even when a later ".." would
		// have removed it.
		if (component.size() >= B_FILE_NAME_LENGTH)
			return B_NAME_TOO_LONG;
		components.push_back(std::move(component));
	}

	std::string result;
	for (const std::string& component : components)
		result += "/" + component;
	if (result.empty())
		result = "/";
	if (result.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*clean = std::move(result);
	return B_OK;
}

// Resolves the symbolic links of the directory part of a clean path.
status_t ResolveDirectory(std::string* path)
{
	if (*path == "/")
		return B_OK;
	// A clean path starts with a slash and has none at its end, so rfind() succeeds and the leaf
	// is not empty. "/a/b" splits into "/a" and "b"; "/a" has its slash at 0 and needs "/" as
	// directory, since substr(0, 0) would be empty.
	size_t slash = path->rfind('/');
	std::string directory = slash == 0 ? std::string("/") : path->substr(0, slash);
	std::string leaf = path->substr(slash + 1);

	char resolved[PATH_MAX];
	if (realpath(directory.c_str(), resolved) == NULL)
		return status_from_errno(errno);
	std::string result = resolved;
	// realpath() ends its result with a slash for the root alone; adding another there would give
	// "//a".
	if (result != "/")
		result += "/";
	result += leaf;
	// Resolved links can make the path longer than the one CleanPath() measured, so the limit is
	// tested again.
	if (result.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*path = std::move(result);
	return B_OK;
}

// Common to SetTo() and Append(). *result may already hold the cleaned path when resolving then
// fails, so callers pass a local string and use it on B_OK alone.
status_t BuildPath(const char* dir, const char* leaf, bool normalize, std::string* result)
{
	if (dir == NULL || dir[0] == '\0')
		return B_BAD_VALUE;
	// Joined with a slash, an absolute leaf would silently become a path below dir.
	if (leaf != NULL && leaf[0] == '/')
		return B_BAD_VALUE;

	std::string full;
	if (dir[0] != '/') {
		char cwd[PATH_MAX];
		if (getcwd(cwd, sizeof(cwd)) == NULL)
			return status_from_errno(errno);
		full = cwd;
		full += "/";
	}
	full += dir;
	if (leaf != NULL && leaf[0] != '\0') {
		full += "/";
		full += leaf;
	}

	// Cleaning comes first, so ".." is taken out before links are followed: "/link/../x" becomes
	// "/x" wherever link points.
	status_t status = CleanPath(full, result);
	if (status == B_OK && normalize)
		status = ResolveDirectory(result);
	return status;
}

}  // namespace

BPath::BPath() : fCStatus(B_NO_INIT)
{
}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : fCStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const BPath& other) : fName(other.fName), fCStatus(other.fCStatus)
{
}

BPath::~BPath()
{
}

status_t BPath::InitCheck() const
{
	return fCStatus;
}

status_t BPath::SetTo(const char* dir, const char* leaf, bool normalize)
{
	// Built apart from fName, because dir or leaf may point into this object's own text, as in
	// path.SetTo(path.Path()).
	std::string result;
	status_t status = BuildPath(dir, leaf, normalize, &result);
	if (status != B_OK) {
		fName.SetTo(NULL);
		return fCStatus = status;
	}
	fName.SetTo(result.c_str());
	return fCStatus = B_OK;
}

void BPath::Unset()
{
	fName.SetTo(NULL);
	fCStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fCStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL || path[0] == '\0' || path[0] == '/')
		return B_BAD_VALUE;

	// fName is already absolute, so the working directory plays no part: "/a/b" with "../c"
	// becomes "/a/c". Both members stay untouched until the new path is complete.
	std::string result;
	status_t status = BuildPath(fName.String(), path, normalize, &result);
	if (status != B_OK)
		return status;
	fName.SetTo(result.c_str());
	return B_OK;
}

const char* BPath::Path() const
{
	return fCStatus == B_OK ? fName.String() : NULL;
}

const char* BPath::Leaf() const
{
	if (fCStatus != B_OK)
		return NULL;
	const char* name = fName.String();
	// A set path holds at least its leading slash, so strrchr() finds one; for "/" the result
	// points at the closing NUL.
	return strrchr(name, '/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (parent == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK) {
		parent->Unset();
		return B_NO_INIT;
	}
	if (fName == "/") {
		parent->Unset();
		return B_ENTRY_NOT_FOUND;
	}

	// The directory is copied out before parent is written, since parent may be this object. For
	// "/a/b" the slash is at 2 and two bytes, "/a", are copied; for "/a" it is at 0, which would
	// copy nothing.
	int32 slash = fName.FindLast('/');
	BString directory;
	if (slash == 0)
		directory = "/";
	else
		fName.CopyInto(directory, 0, slash);
	parent->fName = directory;
	parent->fCStatus = B_OK;
	return B_OK;
}

bool BPath::operator==(const BPath& other) const
{
	return *this == other.Path();
}

bool BPath::operator==(const char* path) const
{
	const char* own = Path();
	// With at least one side NULL, the pointers are equal just when both are, so two unset paths
	// match whatever their error statuses.
	if (own == NULL || path == NULL)
		return own == path;
	return strcmp(own, path) == 0;
}

bool BPath::operator!=(const BPath& other) const
{
	return !(*this == other);
}

bool BPath::operator!=(const char* path) const
{
	return !(*this == path);
}

BPath& BPath::operator=(const BPath& other)
{
	if (this != &other) {
		fName = other.fName;
		fCStatus = other.fCStatus;
	}
	return *this;
}

BPath& BPath::operator=(const char* path)
{
	SetTo(path);
	return *this;
}
