// PNG through libpng. libpng reports errors by longjmp() out of its error
// callback, so everything that lives across the setjmp() is plain data in a
// PngDecoding record owned by the caller: no object with a destructor is
// ever jumped over, and the caller frees whatever the record holds.

#include "ImageDecoders.h"

#include "ImageLoader.h"

#include <Bitmap.h>

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>

namespace desktop_private {

namespace {

struct PngDecoding {
	png_structp png;
	png_infop info;
	BBitmap* bitmap;
	png_bytep* rows;
};

void PngError(png_structp png, png_const_charp message)
{
	png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp message)
{
}

// Holds only plain data; see the file's comment.
status_t ReadPng(PngDecoding* decoding, FILE* file)
{
	png_structp png = decoding->png;
	png_infop info = decoding->info;
	if (setjmp(png_jmpbuf(png)) != 0)
		return B_BAD_DATA;

	png_init_io(png, file);
	// The sizes are checked below against our own limits, which then report
	// kImageTooLarge rather than libpng's generic error.
	png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
	png_read_info(png, info);

	png_uint_32 width = png_get_image_width(png, info);
	png_uint_32 height = png_get_image_height(png, info);
	status_t status = CreateImageBitmap(width, height, &decoding->bitmap);
	if (status != B_OK)
		return status;

	int colorType = png_get_color_type(png, info);
	int bitDepth = png_get_bit_depth(png, info);
	if (colorType == PNG_COLOR_TYPE_PALETTE)
		png_set_palette_to_rgb(png);
	if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
		png_set_expand_gray_1_2_4_to_8(png);
	if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
		png_set_tRNS_to_alpha(png);
	if (bitDepth == 16)
		png_set_scale_16(png);
	if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
		png_set_gray_to_rgb(png);
	png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	png_set_bgr(png);
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	if (png_get_rowbytes(png, info) != (size_t)width * 4)
		return B_BAD_DATA;

	decoding->rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
	if (decoding->rows == NULL)
		return B_NO_MEMORY;
	uint8* bits = (uint8*)decoding->bitmap->Bits();
	int32 bytesPerRow = decoding->bitmap->BytesPerRow();
	for (png_uint_32 y = 0; y < height; y++)
		decoding->rows[y] = bits + (size_t)y * (size_t)bytesPerRow;

	// The rows are complete once the last one is read; a file cut after
	// them (without its end chunk) loses nothing, so png_read_end is not
	// asked for.
	png_read_image(png, decoding->rows);
	return B_OK;
}

}  // namespace

status_t DecodePng(FILE* file, BBitmap** _bitmap)
{
	*_bitmap = NULL;
	PngDecoding decoding = {};
	decoding.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decoding, PngError,
		PngWarning);
	if (decoding.png == NULL)
		return B_NO_MEMORY;
	decoding.info = png_create_info_struct(decoding.png);
	status_t status = decoding.info != NULL ? ReadPng(&decoding, file) : B_NO_MEMORY;

	png_destroy_read_struct(&decoding.png, &decoding.info, NULL);
	free(decoding.rows);
	if (status != B_OK) {
		delete decoding.bitmap;
		return status;
	}
	*_bitmap = decoding.bitmap;
	return B_OK;
}

}  // namespace desktop_private
