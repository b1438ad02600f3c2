/*
 * Encodes and decodes PNG images in memory through libpng, with files handled around that.
 * WritePng() converts pixels to rows of bytes, EncodePng() checks the request and Encode() runs
 * libpng, whose output callback appends to a vector; the file is replaced only once the encoding
 * is complete. Reading goes the other way: the path overload loads the file and the memory
 * overload decodes it through a callback that hands out bytes. libpng reports errors by jumping
 * back to a setjmp, which shapes where both directions keep their objects.
 */
#include "PngImage.h"

#include <AtomicFile.h>
#include <Errors.h>

#include <png.h>

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Limits each side, in writing and in reading. At the limit, four bytes a pixel come to 256 MiB,
// and width * 4 stays far inside an int32.
static const int32 kMaxDimension = 8192;

namespace {

// libpng's output callback; the io pointer is the vector that Encode() gave to png_set_write_fn().
void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
	std::vector<uint8>* out = (std::vector<uint8>*)png_get_io_ptr(png);
	out->insert(out->end(), data, data + length);
}

// Passed because libpng, given NULL, would use its own flush, which takes the io pointer for a
// FILE*.
void FlushNothing(png_structp)
{
}

// libpng's errors come back by longjmp: only plain data lives across it.
status_t Encode(const PngEncoding* encoding, const png_color* palette, std::vector<uint8>* out)
{
	static const struct {
		PngLayout layout;
		int colorType;
		int bitDepth;
	} kLayouts[] = {
		{PngLayout::kGray, PNG_COLOR_TYPE_GRAY, 8},
		{PngLayout::kGrayAlpha, PNG_COLOR_TYPE_GRAY_ALPHA, 8},
		{PngLayout::kRgb, PNG_COLOR_TYPE_RGB, 8},
		{PngLayout::kRgba, PNG_COLOR_TYPE_RGB_ALPHA, 8},
		{PngLayout::kRgba16, PNG_COLOR_TYPE_RGB_ALPHA, 16},
		{PngLayout::kPalette, PNG_COLOR_TYPE_PALETTE, 8},
	};
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	status_t status = B_OK;
	// A libpng error in the else branch lands at the setjmp and is reported as B_NO_MEMORY too,
	// whatever its cause. out may then hold part of a PNG, so callers must drop its contents on
	// failure.
	if (png == NULL || info == NULL)
		status = B_NO_MEMORY;
	else if (setjmp(png_jmpbuf(png)))
		status = B_NO_MEMORY;
	else {
		int colorType = PNG_COLOR_TYPE_RGB;
		int bitDepth = 8;
		for (const auto& layout : kLayouts) {
			if (layout.layout == encoding->layout) {
				colorType = layout.colorType;
				bitDepth = layout.bitDepth;
			}
		}
		png_set_write_fn(png, out, AppendToVector, FlushNothing);
		png_set_IHDR(png, info, encoding->width, encoding->height, bitDepth, colorType,
			encoding->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
			PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		// Palette and transparency must be set before png_write_info(), which writes their chunks
		// ahead of the image data.
		if (encoding->layout == PngLayout::kPalette) {
			png_set_PLTE(png, info, palette, encoding->paletteSize);
			png_set_tRNS(png, info, encoding->paletteAlpha, encoding->paletteSize, NULL);
		}
		png_write_info(png, info);
		// Takes the full rows even for an interlaced image, as png_write_image() makes the Adam7
		// passes itself. The cast is there because its parameter lacks the const.
		png_write_image(png, const_cast<png_bytepp>(encoding->rows));
		png_write_end(png, NULL);
	}
	// Reached on success, on a libpng error and when a struct could not be made.
	png_destroy_write_struct(&png, &info);
	return status;
}

}  // namespace

status_t EncodePng(const PngEncoding& encoding, std::vector<uint8>* out)
{
	if (out == NULL || encoding.width < 1 || encoding.height < 1
		|| encoding.width > kMaxDimension || encoding.height > kMaxDimension
		|| encoding.rows == NULL)
		return B_BAD_VALUE;
	// Lives here and not in Encode(), where a longjmp could skip its destructor. For other layouts
	// it stays empty and is not read.
	std::vector<png_color> palette;
	if (encoding.layout == PngLayout::kPalette) {
		if (encoding.palette == NULL || encoding.paletteAlpha == NULL
			|| encoding.paletteSize < 1 || encoding.paletteSize > 256)
			return B_BAD_VALUE;
		for (int32 i = 0; i < encoding.paletteSize; i++) {
			// Entry 2, for example, comes from bytes 6, 7 and 8.
			palette.push_back(png_color{encoding.palette[i * 3], encoding.palette[i * 3 + 1],
				encoding.palette[i * 3 + 2]});
		}
	}
	return Encode(&encoding, palette.data(), out);
}

status_t WritePng(const std::string& path, int32 width, int32 height, const uint32* pixels,
	int32 stride, bool withAlpha)
{
	// stride is in bytes: a row of 100 pixels needs at least 400.
	if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension
		|| pixels == NULL || stride < width * 4)
		return B_BAD_VALUE;
	size_t channels = withAlpha ? 4 : 3;
	std::vector<uint8> data((size_t)width * height * channels);
	std::vector<const uint8*> rows((size_t)height);
	for (int32 y = 0; y < height; y++) {
		const uint32* source = (const uint32*)((const uint8*)pixels + (size_t)y * stride);
		uint8* row = data.data() + (size_t)y * width * channels;
		rows[(size_t)y] = row;
		for (int32 x = 0; x < width; x++) {
			uint8* pixel = row + (size_t)x * channels;
			// Shifts pick the channels by value, whatever the machine's byte order: 0xff336699
			// gives 0x33, 0x66, 0x99 and, with alpha, 0xff.
			pixel[0] = (source[x] >> 16) & 0xff;
			pixel[1] = (source[x] >> 8) & 0xff;
			pixel[2] = source[x] & 0xff;
			if (withAlpha)
				pixel[3] = source[x] >> 24;
		}
	}
	PngEncoding encoding;
	encoding.width = width;
	encoding.height = height;
	encoding.layout = withAlpha ? PngLayout::kRgba : PngLayout::kRgb;
	encoding.rows = rows.data();
	std::vector<uint8> encoded;
	status_t status = EncodePng(encoding, &encoded);
	if (status != B_OK)
		return status;
	return BPrivate::ReplaceFile(path.c_str(), encoded.data(), encoded.size());
}

namespace {

// What is left to read of a PNG in memory. offset never passes size, so size - offset cannot wrap.
struct MemorySource {
	const uint8* data;
	size_t size;
	size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
	MemorySource* source = (MemorySource*)png_get_io_ptr(png);
	// Compares with what is left, as a sum of offset and length could overflow. With 100 bytes and
	// offset 96, a request for 8 fails. png_error() does not return, so the copy below is not
	// reached.
	if (length > source->size - source->offset)
		png_error(png, "truncated");
	memcpy(out, source->data + source->offset, length);
	source->offset += length;
}

void IgnoreWarning(png_structp, png_const_charp)
{
}

// Replaces libpng's default handler, which prints to standard error. An error handler must not
// return, hence the jump to the setjmp in ReadPng().
void FailOnError(png_structp png, png_const_charp)
{
	png_longjmp(png, 1);
}

}  // namespace

status_t ReadPng(const uint8* data, size_t size, PngImage* image)
{
	*image = PngImage();
	// The size is tested first because the comparison reads 8 bytes. It consumes nothing: source
	// starts at offset 0, and libpng reads the signature again.
	if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
		return B_BAD_DATA;
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, FailOnError,
		IgnoreWarning);
	png_infop info = png != NULL ? png_create_info_struct(png) : NULL;
	if (png == NULL || info == NULL) {
		png_destroy_read_struct(&png, &info, NULL);
		return B_NO_MEMORY;
	}
	MemorySource source = {data, size, 0};
	// libpng reports errors with longjmp, which skips destructors: the
	// buffers live on the heap and are freed after the jump target.
	std::vector<png_byte>* rows = new std::vector<png_byte>;
	std::vector<png_bytep>* pointers = new std::vector<png_bytep>;
	status_t status = B_OK;
	if (setjmp(png_jmpbuf(png))) {
		status = B_BAD_DATA;
	} else {
		png_set_read_fn(png, &source, ReadFromMemory);
		// An image with a larger side fails while its header is read, before the buffers below are
		// sized from it.
		png_set_user_limits(png, kMaxDimension, kMaxDimension);
		png_read_info(png, info);
		png_uint_32 width = png_get_image_width(png, info);
		png_uint_32 height = png_get_image_height(png, info);
		// Every colour type and depth becomes 8-bit RGBA.
		png_set_expand(png);
		png_set_strip_16(png);
		png_set_gray_to_rgb(png);
		// Adds an opaque fourth byte where the image has no alpha, so that the rows have four
		// bytes a pixel either way.
		png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
		png_set_interlace_handling(png);
		// Applies the transformations above to info; without it the row size checked next would
		// still be that of the stored format.
		png_read_update_info(png, info);
		if (png_get_rowbytes(png, info) != (size_t)width * 4)
			png_error(png, "unexpected row size");
		rows->resize((size_t)width * 4 * height);
		pointers->resize(height);
		for (png_uint_32 y = 0; y < height; y++)
			(*pointers)[y] = rows->data() + (size_t)y * width * 4;
		png_read_image(png, pointers->data());
		// Reads the chunks after the image data, so a file cut off there is refused although its
		// pixels were decoded.
		png_read_end(png, NULL);
		image->width = (int32)width;
		image->height = (int32)height;
		image->pixels.resize((size_t)width * height);
		for (size_t i = 0; i < image->pixels.size(); i++) {
			const png_byte* pixel = rows->data() + i * 4;
			// Alpha is dropped, not blended: a transparent pixel keeps its stored colour.
			image->pixels[i] = ((uint32)pixel[0] << 16) | ((uint32)pixel[1] << 8) | pixel[2];
		}
	}
	png_destroy_read_struct(&png, &info, NULL);
	delete rows;
	delete pointers;
	if (status != B_OK)
		*image = PngImage();
	return status;
}

// Loads the file and leaves the judging to the overload above; an empty file thus gives
// B_BAD_DATA.
status_t ReadPng(const std::string& path, PngImage* image)
{
	*image = PngImage();
	FILE* file = fopen(path.c_str(), "rb");
	if (file == NULL)
		return status_from_errno(errno);
	std::vector<uint8> data;
	uint8 chunk[65536];
	size_t count;
	while ((count = fread(chunk, 1, sizeof(chunk), file)) > 0) {
		data.insert(data.end(), chunk, chunk + count);
		// Bounds the memory a huge file can take. Loading stops past 512 MiB, and what was read so
		// far goes to the decoder.
		if (data.size() > (size_t)512 * 1024 * 1024)
			break;
	}
	fclose(file);
	return ReadPng(data.data(), data.size(), image);
}
