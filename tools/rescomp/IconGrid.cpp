// Icons drawn as text (see IconGrid.h).

#include "IconGrid.h"

#include <ColorMap.h>

#include <stdlib.h>

#include <sstream>

namespace {

// Turns an icon's text into one colour map index per pixel. Parse reads the text once, line by
// line: a key line goes to _ParseKey, which records an index in fKeys, and a row line looks each
// of its characters up there and appends the result to fPixels. Keys must therefore precede the
// first row. Errors found on the way go through _Fail, which empties fPixels and leaves the
// message in fError.
bool IsKeyCharacter(char c)
{
	return c > ' ' && c < 0x7f && c != '#';
}

// A decimal number from 0 to limit, the whole word.
bool ParseNumber(const std::string& word, int32 limit, int32* value)
{
	// Four characters at most keep atoi far from overflow; leading zeros count, so "0255" is 255
	// but "00255" is refused.
	if (word.empty() || word.size() > 4)
		return false;
	for (char c : word) {
		if (c < '0' || c > '9')
			return false;
	}
	*value = atoi(word.c_str());
	return *value <= limit;
}

// The opaque index of the colour map nearest to the colour; the lowest one
// on a tie, so an exact colour of the map is found as itself.
uint8 NearestIndex(int32 red, int32 green, int32 blue)
{
	const color_map* map = system_colors();
	int32 best = 0;
	int32 bestDistance = INT32_MAX;
	// Stopping before the transparent index keeps an rgb key from ever turning into transparency.
	for (int32 i = 0; i < B_TRANSPARENT_MAGIC_CMAP8; i++) {
		const rgb_color& color = map->color_list[i];
		int32 dr = color.red - red, dg = color.green - green, db = color.blue - blue;
		int32 distance = dr * dr + dg * dg + db * db;
		if (distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	}
	return (uint8)best;
}

}  // namespace

IconGrid::IconGrid()
{
	for (int32& key : fKeys)
		key = -1;
}

status_t IconGrid::Parse(const std::string& text, int32 size, const std::string& fileName)
{
	fFileName = fileName;
	fError.clear();
	fPixels.clear();
	for (int32& key : fKeys)
		key = -1;
	if (size <= 0 || size > 256)
		return _Fail(0, "icon size must be 1 to 256");

	std::istringstream lines(text);
	std::string line;
	int32 lineNumber = 0;
	int32 rows = 0;
	while (std::getline(lines, line)) {
		lineNumber++;
		while (
			!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
			line.pop_back();
		if (line.empty() || line[0] == '#')
			continue;
		// This cannot swallow a valid row, because a space is never a key character.
		if (line.compare(0, 4, "key ") == 0) {
			if (rows > 0)
				return _Fail(lineNumber, "key after the first row");
			status_t status = _ParseKey(line, lineNumber);
			if (status != B_OK)
				return status;
			continue;
		}
		if (rows == size)
			return _Fail(lineNumber, "more than " + std::to_string(size) + " rows");
		if ((int32)line.size() != size) {
			return _Fail(lineNumber,
				"row of " + std::to_string(line.size()) + " pixels, " + std::to_string(size)
					+ " expected");
		}
		for (size_t column = 0; column < line.size(); column++) {
			unsigned char c = (unsigned char)line[column];
			// The range test comes first since fKeys has only 128 entries; the unsigned cast keeps
			// bytes above 127 from becoming negative subscripts.
			if (c >= 128 || fKeys[c] < 0) {
				return _Fail(lineNumber,
					"column " + std::to_string(column + 1) + ": '" + line[column]
						+ "' is not a key");
			}
			fPixels.push_back((uint8)fKeys[c]);
		}
		rows++;
	}
	// Surplus rows already failed inside the loop, so only too few rows arrive here; the line
	// reported is the last one read, or 0 for empty text.
	if (rows != size) {
		fPixels.clear();
		return _Fail(lineNumber,
			std::to_string(rows) + " rows, " + std::to_string(size) + " expected");
	}
	return B_OK;
}

status_t IconGrid::_ParseKey(const std::string& line, int32 lineNumber)
{
	std::istringstream words(line.substr(4));
	std::string key, kind;
	words >> key >> kind;
	if (key.size() != 1 || !IsKeyCharacter(key[0]))
		return _Fail(lineNumber, "a key is one printable character other than '#'");
	// Index 0 is a valid definition, which is why undefined is -1 and the test includes zero.
	if (fKeys[(unsigned char)key[0]] >= 0)
		return _Fail(lineNumber, "key '" + key + "' defined twice");

	int32 index = -1;
	std::vector<std::string> values;
	// Gathering every remaining word lets the count be checked: "key k index 0 1" has two values
	// and is refused.
	for (std::string value; words >> value;)
		values.push_back(value);
	if (kind == "transparent" && values.empty()) {
		index = B_TRANSPARENT_MAGIC_CMAP8;
	} else if (kind == "index" && values.size() == 1) {
		if (!ParseNumber(values[0], 255, &index))
			return _Fail(lineNumber, "index must be 0 to 255");
	} else if (kind == "rgb" && values.size() == 3) {
		int32 channels[3];
		for (int32 i = 0; i < 3; i++) {
			if (!ParseNumber(values[(size_t)i], 255, &channels[i]))
				return _Fail(lineNumber, "rgb channels must be 0 to 255");
		}
		index = NearestIndex(channels[0], channels[1], channels[2]);
	} else {
		return _Fail(lineNumber,
			"expected 'key C transparent', 'key C index N' or 'key C rgb R G B'");
	}
	fKeys[(unsigned char)key[0]] = index;
	return B_OK;
}

status_t IconGrid::_Fail(int32 line, const std::string& why)
{
	fPixels.clear();
	fError = fFileName + ":" + std::to_string(line) + ": " + why;
	return B_BAD_DATA;
}
