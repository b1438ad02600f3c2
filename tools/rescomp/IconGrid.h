// IconGrid: an icon drawn as text, turned into B_CMAP8 pixels of the system
// colour map.
//
// The text has key lines, then one line per row of pixels, top first:
//
//   # a comment (a line whose first character is '#')
//   key . transparent          the character '.' is B_TRANSPARENT_MAGIC_CMAP8
//   key k index 0              'k' is index 0 of the colour map
//   key Y rgb 255 255 204      'Y' is the map's colour nearest to this one
//   ....kkkk....
//
// A key character is any printable ASCII character but space and '#'. Each
// row has exactly `size` key characters; there are exactly `size` rows.
// Blank lines are skipped; trailing spaces and carriage returns are ignored.
//
// Threading: one thread uses a grid at a time.
#ifndef _ICON_GRID_H
#define _ICON_GRID_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class IconGrid {
public:
	IconGrid();

	// Parses text into size x size pixels. B_OK, or B_BAD_DATA with Error()
	// saying "<fileName>:<line>: why".
	status_t Parse(const std::string& text, int32 size, const std::string& fileName);

	// Row by row, top first; size * size bytes after a successful Parse.
	const std::vector<uint8>& Pixels() const { return fPixels; }
	const std::string& Error() const { return fError; }

private:
	status_t _Fail(int32 line, const std::string& why);
	status_t _ParseKey(const std::string& line, int32 lineNumber);

	std::string fFileName;
	int32 fKeys[128];  // the index of each key character, -1 when undefined
	std::vector<uint8> fPixels;
	std::string fError;
};

#endif  // _ICON_GRID_H
