// Image files for the desktop tests: PNG through the system's one encoder
// (PngImage.h, on libpng), JPEG through libjpeg.

#include "TestImages.h"

#include <PngImage.h>

#include <png.h>
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace test_images {

namespace {

// Turns pixels packed as alpha, red, green and blue, from the top byte down, into PNG and JPEG
// files, and moves raw bytes to and from disk. For a PNG, PngRows lays out the samples, EncodePng
// encodes them in memory and WriteBytes stores the result; a JPEG goes through libjpeg straight
// into an open file. Callers pass width times height pixels, row by row, since the row addresses
// are computed from those sizes.
uint8_t Alpha(uint32_t pixel)
{
	return (uint8_t)(pixel >> 24);
}
uint8_t Red(uint32_t pixel)
{
	return (uint8_t)(pixel >> 16);
}
uint8_t Green(uint32_t pixel)
{
	return (uint8_t)(pixel >> 8);
}
uint8_t Blue(uint32_t pixel)
{
	return (uint8_t)pixel;
}

// Rows in the layout of the PNG kind; the palette (RGB triples) and its
// alpha are filled for kPalette.
std::vector<uint8_t> PngRows(const std::vector<uint32_t>& pixels, PngKind kind,
	std::vector<uint8>* palette, std::vector<uint8>* paletteAlpha)
{
	std::vector<uint8_t> data;
	std::vector<uint32_t> colours;
	for (uint32_t pixel : pixels) {
		switch (kind) {
			case PngKind::kRgba8:
				data.insert(data.end(), {Red(pixel), Green(pixel), Blue(pixel), Alpha(pixel)});
				break;
			case PngKind::kRgb8:
				data.insert(data.end(), {Red(pixel), Green(pixel), Blue(pixel)});
				break;
			case PngKind::kGray8:
				// Gray is taken from green alone, so only pixels with equal red, green and blue
				// keep their look.
				data.push_back(Green(pixel));
				break;
			case PngKind::kGrayAlpha8:
				data.insert(data.end(), {Green(pixel), Alpha(pixel)});
				break;
			case PngKind::kRgba16:
				// Doubling a byte scales it exactly to 16 bits, 0x80 to 0x8080 and 0xff to 0xffff,
				// and makes byte order irrelevant.
				for (uint8_t value : {Red(pixel), Green(pixel), Blue(pixel), Alpha(pixel)})
					data.insert(data.end(), {value, value});
				break;
			case PngKind::kPalette:
			{
				// Colours are numbered by first use, so pixels A, B, A become 0, 1, 0. An index is
				// one byte, which limits an image to 256 colours, with differing alpha counting as
				// a different colour.
				auto found = std::find(colours.begin(), colours.end(), pixel);
				if (found == colours.end()) {
					colours.push_back(pixel);
					// Set anew because push_back may have moved the elements.
					found = colours.end() - 1;
				}
				data.push_back((uint8_t)(found - colours.begin()));
				break;
			}
		}
	}
	for (uint32_t colour : colours) {
		palette->insert(palette->end(), {Red(colour), Green(colour), Blue(colour)});
		paletteAlpha->push_back(Alpha(colour));
	}
	return data;
}

// Keeps the jump buffer beside libjpeg's structures, so that the error handler can reach it
// through client_data.
struct JpegWriting {
	struct jpeg_compress_struct info;
	struct jpeg_error_mgr errors;
	jmp_buf jump;
};

// Stands in for libjpeg's default handler, which ends the process. An error_exit handler must not
// return, hence the jump.
void JpegFail(j_common_ptr info)
{
	longjmp(((JpegWriting*)info->client_data)->jump, 1);
}

// Only plain data lives across the setjmp.
bool EncodeJpeg(JpegWriting* writing, FILE* file, int width, int height, int components,
	J_COLOR_SPACE space, int quality, uint8_t* data)
{
	j_compress_ptr info = &writing->info;
	// jpeg_std_error fills in every handler, so error_exit is replaced after it, and all of this
	// comes before jpeg_create_compress, which can already report an error.
	info->err = jpeg_std_error(&writing->errors);
	writing->errors.error_exit = JpegFail;
	info->client_data = writing;
	if (setjmp(writing->jump) != 0) {
		jpeg_destroy_compress(info);
		return false;
	}
	jpeg_create_compress(info);
	jpeg_stdio_dest(info, file);
	info->image_width = width;
	info->image_height = height;
	info->input_components = components;
	info->in_color_space = space;
	// Needs in_color_space to be set, and resets quality and sampling, so both are chosen after
	// it.
	jpeg_set_defaults(info);
	jpeg_set_quality(info, quality, TRUE);
	if (space == JCS_RGB) {
		// Full-resolution colour, so block edges stay close to the source.
		for (int i = 0; i < info->num_components; i++) {
			info->comp_info[i].h_samp_factor = 1;
			info->comp_info[i].v_samp_factor = 1;
		}
	}
	jpeg_start_compress(info, TRUE);
	while (info->next_scanline < info->image_height) {
		// The cast comes first so that the product is computed in size_t and not in int. Rows
		// follow each other without padding.
		JSAMPROW row = data + (size_t)info->next_scanline * width * components;
		jpeg_write_scanlines(info, &row, 1);
	}
	jpeg_finish_compress(info);
	jpeg_destroy_compress(info);
	return true;
}

bool WriteJpegData(const std::string& path, int width, int height, int components,
	J_COLOR_SPACE space, int quality, std::vector<uint8_t>& data)
{
	FILE* file = fopen(path.c_str(), "wb");
	if (file == NULL)
		return false;
	JpegWriting writing = {};
	bool written = EncodeJpeg(&writing, file, width, height, components, space, quality,
		data.data());
	// fclose comes first so that the file is closed even after a failed encoding; its result
	// counts because buffered data may only be written then.
	return fclose(file) == 0 && written;
}

// Returns the running value without the final inversion, so a result can be passed back in to
// continue; the caller inverts at the end.
uint32_t Crc(const uint8_t* data, size_t size, uint32_t crc = 0xffffffff)
{
	for (size_t i = 0; i < size; i++) {
		// In the loop below, 0 - (crc & 1) is all ones or zero, which applies the polynomial only
		// when the bit shifted out was set.
		crc ^= data[i];
		for (int bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
	}
	return crc;
}

// PNG stores integers with the high byte first: 13 becomes 0, 0, 0, 13.
void Put32(std::vector<uint8_t>& bytes, uint32_t value)
{
	bytes.insert(bytes.end(),
		{(uint8_t)(value >> 24), (uint8_t)(value >> 16), (uint8_t)(value >> 8),
			(uint8_t)value});
}

}  // namespace

bool WritePng(const std::string& path, int width, int height,
	const std::vector<uint32_t>& pixels, PngKind kind, bool interlaced)
{
	// The byte counts are per pixel and must match what PngRows emits for the kind, or the row
	// pointers below go astray.
	static const struct {
		PngKind kind;
		PngLayout layout;
		int bytes;
	} kLayouts[] = {
		{PngKind::kRgba8, PngLayout::kRgba, 4},
		{PngKind::kRgb8, PngLayout::kRgb, 3},
		{PngKind::kGray8, PngLayout::kGray, 1},
		{PngKind::kGrayAlpha8, PngLayout::kGrayAlpha, 2},
		{PngKind::kRgba16, PngLayout::kRgba16, 8},
		{PngKind::kPalette, PngLayout::kPalette, 1},
	};
	PngEncoding encoding;
	size_t rowBytes = 0;
	for (const auto& layout : kLayouts) {
		if (layout.kind == kind) {
			encoding.layout = layout.layout;
			rowBytes = (size_t)width * layout.bytes;
		}
	}
	std::vector<uint8> palette;
	std::vector<uint8> paletteAlpha;
	std::vector<uint8_t> data = PngRows(pixels, kind, &palette, &paletteAlpha);
	// These point into data, which therefore must not change until EncodePng is done.
	std::vector<const uint8*> rows;
	for (int y = 0; y < height; y++)
		rows.push_back(data.data() + (size_t)y * rowBytes);
	encoding.width = width;
	encoding.height = height;
	encoding.interlaced = interlaced;
	encoding.rows = rows.data();
	encoding.palette = palette.data();
	encoding.paletteAlpha = paletteAlpha.data();
	encoding.paletteSize = (int32)paletteAlpha.size();
	std::vector<uint8> encoded;
	// Nothing is written when encoding fails.
	return EncodePng(encoding, &encoded) == B_OK && WriteBytes(path, encoded);
}

bool WriteJpeg(const std::string& path, int width, int height,
	const std::vector<uint32_t>& pixels, int quality, bool gray)
{
	std::vector<uint8_t> data;
	for (uint32_t pixel : pixels) {
		if (gray)
			data.push_back(Green(pixel));
		else
			data.insert(data.end(), {Red(pixel), Green(pixel), Blue(pixel)});
	}
	return WriteJpegData(path, width, height, gray ? 1 : 3, gray ? JCS_GRAYSCALE : JCS_RGB,
		quality, data);
}

bool WriteCmykJpeg(const std::string& path, int width, int height,
	const std::vector<uint32_t>& inks)
{
	std::vector<uint8_t> data;
	for (uint32_t ink : inks) {
		// Takes the inks from the top byte down and stores them inverted, so 0xff000000 becomes 0,
		// 255, 255, 255.
		for (int shift = 24; shift >= 0; shift -= 8)
			data.push_back((uint8_t)(255 - (uint8_t)(ink >> shift)));
	}
	return WriteJpegData(path, width, height, 4, JCS_CMYK, 95, data);
}

std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height)
{
	std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
	// Built apart from the length because a PNG chunk's CRC covers its type and data only.
	std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
	Put32(chunk, width);
	Put32(chunk, height);
	chunk.insert(chunk.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
	Put32(bytes, 13);
	bytes.insert(bytes.end(), chunk.begin(), chunk.end());
	Put32(bytes, Crc(chunk.data(), chunk.size()) ^ 0xffffffff);
	// Announces 1024 bytes of image data, but only two follow: the size can be read, the picture
	// cannot.
	Put32(bytes, 1024);
	bytes.insert(bytes.end(), {'I', 'D', 'A', 'T', 0x78, 0x9c});
	return bytes;
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
	// A file that cannot be opened gives an empty vector, just as an empty file does.
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
		std::istreambuf_iterator<char>());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
	std::ofstream file(path, std::ios::binary | std::ios::trunc);
	file.write((const char*)bytes.data(), (std::streamsize)bytes.size());
	return (bool)file;
}

// The image is a square of 2 * block pixels a side, in row order; a block of 1 gives just the four
// colours in the order of the parameters.
std::vector<uint32_t> Quadrants(int block, uint32_t topLeft, uint32_t topRight,
	uint32_t bottomLeft, uint32_t bottomRight)
{
	std::vector<uint32_t> pixels;
	for (int y = 0; y < 2 * block; y++) {
		for (int x = 0; x < 2 * block; x++) {
			if (y < block)
				pixels.push_back(x < block ? topLeft : topRight);
			else
				pixels.push_back(x < block ? bottomLeft : bottomRight);
		}
	}
	return pixels;
}

}  // namespace test_images
