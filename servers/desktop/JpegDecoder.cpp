// JPEG through libjpeg. libjpeg's error manager must not return, so ours
// longjmp()s back into ReadJpeg; everything that lives across the setjmp()
// is plain data in a JpegDecoding record owned by the caller, so no object
// with a destructor is ever jumped over.

#include "ImageDecoders.h"

#include "ImageLoader.h"

#include <Bitmap.h>

#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>
#include <jerror.h>

namespace desktop_private {

namespace {

// More scans than any real progressive file has; hostile files with
// thousands of tiny scans would otherwise keep the decoder busy for minutes.
const int kMaxScans = 500;
// Working memory for libjpeg beyond our bitmap (the coefficient buffer of a
// large progressive image). Past it, libjpeg fails instead of allocating.
const long kMaxWorkingMemory = 512L * 1024 * 1024;

struct JpegDecoding {
	struct jpeg_decompress_struct info;
	struct jpeg_error_mgr errors;
	struct jpeg_progress_mgr progress;
	jmp_buf jump;
	bool truncated;
	bool created;
	BBitmap* bitmap;
};

JpegDecoding* DecodingOf(j_common_ptr info)
{
	return (JpegDecoding*)info->client_data;
}

void JpegErrorExit(j_common_ptr info)
{
	longjmp(DecodingOf(info)->jump, 1);
}

// Warnings (level -1) are counted; a file that ended early is remembered,
// since libjpeg goes on with grey pixels instead of failing.
void JpegEmitMessage(j_common_ptr info, int level)
{
	if (level >= 0)
		return;
	info->err->num_warnings++;
	if (info->err->msg_code == JWRN_JPEG_EOF)
		DecodingOf(info)->truncated = true;
}

void JpegOutputMessage(j_common_ptr info)
{
}

void JpegProgress(j_common_ptr info)
{
	if (((j_decompress_ptr)info)->input_scan_number > kMaxScans)
		longjmp(DecodingOf(info)->jump, 1);
}

// CMYK from Adobe files is stored inverted (255 = no ink); others straight.
void CmykToBgra(uint8* row, JDIMENSION width, bool inverted)
{
	for (JDIMENSION x = 0; x < width; x++) {
		uint8* pixel = row + x * 4;
		unsigned c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
		if (!inverted) {
			c = 255 - c;
			m = 255 - m;
			y = 255 - y;
			k = 255 - k;
		}
		pixel[0] = (uint8)((y * k + 127) / 255);
		pixel[1] = (uint8)((m * k + 127) / 255);
		pixel[2] = (uint8)((c * k + 127) / 255);
		pixel[3] = 255;
	}
}

// Holds only plain data; see the file's comment.
status_t ReadJpeg(JpegDecoding* decoding, FILE* file)
{
	j_decompress_ptr info = &decoding->info;
	if (setjmp(decoding->jump) != 0)
		return B_BAD_DATA;

	info->err = jpeg_std_error(&decoding->errors);
	decoding->errors.error_exit = JpegErrorExit;
	decoding->errors.emit_message = JpegEmitMessage;
	decoding->errors.output_message = JpegOutputMessage;
	// jpeg_create_decompress clears everything but the error manager and
	// the client data, through which the callbacks find the record.
	info->client_data = decoding;
	jpeg_create_decompress(info);
	decoding->created = true;
	info->mem->max_memory_to_use = kMaxWorkingMemory;
	decoding->progress.progress_monitor = JpegProgress;
	info->progress = &decoding->progress;

	jpeg_stdio_src(info, file);
	jpeg_read_header(info, TRUE);

	status_t status = CreateImageBitmap(info->image_width, info->image_height,
		&decoding->bitmap);
	if (status != B_OK)
		return status;

	bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
	info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
	jpeg_start_decompress(info);
	if (info->output_width != info->image_width || info->output_height != info->image_height
		|| info->output_components != 4)
		return B_BAD_DATA;

	uint8* bits = (uint8*)decoding->bitmap->Bits();
	int32 bytesPerRow = decoding->bitmap->BytesPerRow();
	while (info->output_scanline < info->output_height) {
		JSAMPROW row = bits + (size_t)info->output_scanline * (size_t)bytesPerRow;
		if (jpeg_read_scanlines(info, &row, 1) != 1)
			return B_BAD_DATA;
		if (cmyk)
			CmykToBgra(row, info->output_width, info->saw_Adobe_marker);
		if (decoding->truncated)
			return B_BAD_DATA;
	}
	jpeg_finish_decompress(info);
	return decoding->truncated ? B_BAD_DATA : B_OK;
}

}  // namespace

status_t DecodeJpeg(FILE* file, BBitmap** _bitmap)
{
	*_bitmap = NULL;
	JpegDecoding decoding = {};
	status_t status = ReadJpeg(&decoding, file);
	if (decoding.created)
		jpeg_destroy_decompress(&decoding.info);
	if (status != B_OK) {
		delete decoding.bitmap;
		return status;
	}
	*_bitmap = decoding.bitmap;
	return B_OK;
}

}  // namespace desktop_private
