// A private HOME for one test: a fresh temporary directory that HOME points
// at, with the XDG base directory variables unset, all restored and removed
// when the object goes.
#ifndef _TEMPORARY_HOME_H
#define _TEMPORARY_HOME_H

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class TemporaryHome {
public:
	TemporaryHome()
	{
		for (const char* name :
			{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
			const char* value = getenv(name);
			fSaved[name] = value != NULL ? std::optional<std::string>(value) : std::nullopt;
		}
		std::string pattern = (std::filesystem::temp_directory_path() / "desknote-home-XXXXXX")
								  .string();
		if (mkdtemp(pattern.data()) != NULL)
			fPath = pattern;
		setenv("HOME", fPath.c_str(), 1);
		unsetenv("XDG_CONFIG_HOME");
		unsetenv("XDG_DATA_HOME");
		unsetenv("XDG_CACHE_HOME");
	}

	~TemporaryHome()
	{
		for (const auto& [name, value] : fSaved) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
		if (!fPath.empty()) {
			std::error_code ignored;
			std::filesystem::remove_all(fPath, ignored);
		}
	}

	TemporaryHome(const TemporaryHome&) = delete;
	TemporaryHome& operator=(const TemporaryHome&) = delete;

	// Empty when no directory could be made.
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
	std::map<std::string, std::optional<std::string>> fSaved;
};

#endif  // _TEMPORARY_HOME_H
