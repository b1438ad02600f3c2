// What drawing costs: a 40-character line through DrawString with warm
// caches, against the least any text stack must do for it (HarfBuzz shaping
// plus a blit of glyphs rendered once), in the same run; rectangle fills in
// the modes the program uses; a full-screen fill against memcpy.
//
// Run: build-render/bin/interface_bench

#include <Font.h>

#include "render/FontEngine.h"
#include "render/Painter.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <string.h>

#include <unordered_map>
#include <vector>

using BPrivate::DrawState;
using BPrivate::Painter;
using BPrivate::Surface;

namespace {

const char* kLine = "The quick brown fox jumps over a lazy do";  // 40 characters

// An opaque white surface over its own memory. The surface gets a raw pointer into data, so data
// must stay declared first, to be allocated before the surface is built, and must not be resized
// afterwards.
struct Pixels {
	Pixels(int32 width, int32 height, color_space space = B_RGB32) :
		data((size_t)width * height, 0xffffffff),
		surface(data.data(), width, height, width * 4, space)
	{
	}

	std::vector<uint32> data;
	Surface surface;
};

void DrawStringWarm(benchmark::State& state)
{
	Pixels pixels(400, 24);
	Painter painter;
	painter.SetTarget(pixels.surface);
	DrawState drawState;
	for (auto _ : state) {
		// Sets the pen back so that every iteration draws at the same place, the one
		// BareShapeAndBlit uses too.
		drawState.SetPenLocation(BPoint(6, 16));
		benchmark::DoNotOptimize(painter.DrawString(drawState, kLine));
	}
}
BENCHMARK(DrawStringWarm);

// The bare minimum: shape the line with HarfBuzz every time, then blend
// each glyph's mask (rendered once, at whole-pixel positions) into the
// surface with a plain loop.
void BareShapeAndBlit(benchmark::State& state)
{
	// FreeType and HarfBuzz both open this one file, so the glyph indices that shaping returns are
	// valid for the FreeType face.
	const char* path =
		BPrivate::FontEngine::Default().FaceOf(*be_plain_font)->Location().path.c_str();
	FT_Library library;
	FT_Init_FreeType(&library);
	FT_Face face;
	FT_New_Face(library, path, 0, &face);
	// Sizes are in 1/64 pixel: 12 * 64 at 72 dpi is 12 pixels. The HarfBuzz font below gets the
	// same scale, so its advances come out in the same unit.
	FT_Set_Char_Size(face, 0, 12 * 64, 72, 72);
	hb_blob_t* blob = hb_blob_create_from_file(path);
	hb_face_t* hbFace = hb_face_create(blob, 0);
	hb_font_t* font = hb_font_create(hbFace);
	hb_font_set_scale(font, 12 * 64, 12 * 64);
	hb_buffer_t* buffer = hb_buffer_create();

	struct Mask {
		int left, top, width, height;
		std::vector<uint8> coverage;
	};
	// Keyed by glyph index, which is what the codepoint field holds after shaping. The map
	// outlives the iterations, so a glyph is rendered only the first time it is met.
	std::unordered_map<uint32, Mask> masks;
	Pixels pixels(400, 24);

	for (auto _ : state) {
		hb_buffer_clear_contents(buffer);
		hb_buffer_add_utf8(buffer, kLine, -1, 0, -1);
		// Clearing the buffer also drops its script, language and direction, so they are guessed
		// again before each shaping.
		hb_buffer_guess_segment_properties(buffer);
		hb_shape(font, buffer, NULL, 0);
		unsigned int count;
		hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
		hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, NULL);
		int64 pen = 6 * 64;
		for (unsigned int i = 0; i < count; i++) {
			auto found = masks.find(infos[i].codepoint);
			if (found == masks.end()) {
				FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_TARGET_LIGHT);
				FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT);
				FT_Bitmap& bitmap = face->glyph->bitmap;
				Mask mask = {face->glyph->bitmap_left, face->glyph->bitmap_top,
					(int)bitmap.width, (int)bitmap.rows, {}};
				// Copied row by row because the bitmap's pitch can exceed its width; the stored
				// mask has no padding.
				for (unsigned int row = 0; row < bitmap.rows; row++) {
					mask.coverage.insert(mask.coverage.end(),
						bitmap.buffer + row * bitmap.pitch,
						bitmap.buffer + row * bitmap.pitch + bitmap.width);
				}
				found = masks.emplace(infos[i].codepoint, std::move(mask)).first;
			}
			const Mask& mask = found->second;
			// Adding 32, half a pixel, before the shift rounds to the nearest pixel: a position of
			// 804 is 12.56 pixels and gives 13.
			int x0 = (int)((pen + positions[i].x_offset + 32) >> 6) + mask.left;
			// The baseline is row 16 and the mask's top counts upwards from it, so a top of 9
			// starts at row 7. Nothing is clipped here: the line has to fit the 400 x 24 surface.
			int y0 = 16 - mask.top;
			for (int y = 0; y < mask.height; y++) {
				uint32* row = pixels.data.data() + (size_t)(y0 + y) * 400 + x0;
				const uint8* coverage = mask.coverage.data() + (size_t)y * mask.width;
				for (int x = 0; x < mask.width; x++) {
					uint32 c = coverage[x];
					if (c == 0)
						continue;
					uint32 d = row[x];
					// The text is black, so blending only scales down what is there: coverage 128
					// over white keeps 127 of 255, giving 127 per channel. Later iterations darken
					// the same edge pixels further, but the work stays equal because the skip
					// depends on the mask alone.
					uint32 keep = 255 - c;
					uint32 r = (((d >> 16) & 0xff) * keep) / 255;
					uint32 g = (((d >> 8) & 0xff) * keep) / 255;
					uint32 b = ((d & 0xff) * keep) / 255;
					row[x] = 0xff000000 | (r << 16) | (g << 8) | b;
				}
			}
			// The pen keeps its fraction, so the rounding of single glyphs does not add up along
			// the line.
			pen += positions[i].x_advance;
		}
		benchmark::DoNotOptimize(pixels.data.data());
	}

	hb_buffer_destroy(buffer);
	hb_font_destroy(font);
	hb_face_destroy(hbFace);
	hb_blob_destroy(blob);
	// The face goes before the library, which would otherwise destroy it along with itself.
	FT_Done_Face(face);
	FT_Done_FreeType(library);
}
BENCHMARK(BareShapeAndBlit);

// Measures the same line without a surface, which separates the cost of measuring from that of
// drawing.
void StringWidthWarm(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(be_plain_font->StringWidth(kLine));
}
BENCHMARK(StringWidthWarm);

void FillRect(benchmark::State& state, drawing_mode mode, uint8 alpha)
{
	Pixels pixels(400, 60);
	Painter painter;
	painter.SetTarget(pixels.surface);
	DrawState drawState;
	drawState.SetDrawingMode(mode);
	drawState.SetHighColor(make_color(255, 255, 255, alpha));
	for (auto _ : state)
		benchmark::DoNotOptimize(painter.FillRect(drawState, BRect(10, 10, 209, 39)));
	// Rectangle edges are inclusive: 10 to 209 is 200 pixels and 10 to 39 is 30, so an iteration
	// counts 6000 pixels as its items.
	state.SetItemsProcessed(state.iterations() * 200 * 30);
}
BENCHMARK_CAPTURE(FillRect, Over200x30, B_OP_OVER, 255);
BENCHMARK_CAPTURE(FillRect, Alpha200x30, B_OP_ALPHA, 100);

void FullScreenFill(benchmark::State& state)
{
	Pixels pixels(1920, 1080);
	Painter painter;
	painter.SetTarget(pixels.surface);
	DrawState drawState;
	for (auto _ : state)
		benchmark::DoNotOptimize(painter.FillRect(drawState, BRect(0, 0, 1919, 1079)));
	// The same 8294400 bytes per iteration as FullScreenMemcpy reports, so the two throughputs
	// compare directly.
	state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 4);
}
BENCHMARK(FullScreenFill);

void FullScreenMemcpy(benchmark::State& state)
{
	// Constructing both buffers writes every pixel, so their memory is already mapped when the
	// timed copies begin.
	Pixels source(1920, 1080);
	Pixels target(1920, 1080);
	for (auto _ : state) {
		memcpy(target.data.data(), source.data.data(), source.data.size() * 4);
		benchmark::DoNotOptimize(target.data.data());
	}
	state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 4);
}
BENCHMARK(FullScreenMemcpy);

}  // namespace
