// FontEngine: faces, shaping with fallback runs, glyph masks, and the caches
// of both.

#include "FontEngine.h"

#include "PixelOps.h"

#include "Utf8.h"

#include <fribidi.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string_view>

namespace BPrivate {

namespace {

// Bounds of the caches: shaped lines and glyph masks, in bytes and entries.
const size_t kShapeCacheBytes = 2 * 1024 * 1024;
const size_t kShapeCacheEntries = 4096;
const size_t kGlyphCacheBytes = 4 * 1024 * 1024;
const size_t kGlyphCacheEntries = 8192;
// What one cache entry costs beyond its data.
const size_t kEntryOverhead = 96;
// Scratch space kept between lines, in characters: a longer line's is given
// back once it is measured or drawn, so a long text costs its memory only
// while it is in hand.
const size_t kKeptScratch = 4096;

size_t Combine(size_t seed, size_t value)
{
	return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// target[i] = min(255, target[i] + source[i]) for count bytes, eight at a
// time: per-byte sums without carries between bytes, then bytes that
// overflowed set to 255.
void AddCoverage(uint8* target, const uint8* source, int32 count)
{
	const uint64 high = 0x8080808080808080ull;
	int32 i = 0;
	for (; i + 8 <= count; i += 8) {
		uint64 a;
		uint64 b;
		memcpy(&a, target + i, 8);
		memcpy(&b, source + i, 8);
		uint64 low = (a & ~high) + (b & ~high);
		uint64 sum = low ^ ((a ^ b) & high);
		uint64 carry = ((a & b) | ((a | b) & ~sum)) & high;
		sum |= (carry >> 7) * 0xff;
		memcpy(target + i, &sum, 8);
	}
	for (; i < count; i++) {
		uint32 sum = target[i] + source[i];
		target[i] = sum > 255 ? 255 : sum;
	}
}

// Whether a code point can make a line bidirectional: a right-to-left
// letter (Hebrew, Arabic, Syriac, Thaana, N'Ko ..., their presentation
// forms, the right-to-left scripts of the supplementary planes) or an
// explicit direction mark, embedding, override or isolate.
bool MayBeRightToLeft(uint32 c)
{
	return (c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff)
		|| (c >= 0xfe70 && c <= 0xfeff) || (c >= 0x10800 && c <= 0x10fff)
		|| (c >= 0x1e800 && c <= 0x1efff) || c == 0x200f || (c >= 0x202a && c <= 0x202e)
		|| (c >= 0x2066 && c <= 0x2069);
}

// Whether a character is shown as an emoji by default (the main blocks of
// characters with the Emoji_Presentation property: faces, people, animals,
// food, transport, symbols, flags' regional indicators).
bool IsEmojiPresentation(uint32 c)
{
	return (c >= 0x1f1e6 && c <= 0x1f1ff) || (c >= 0x1f300 && c <= 0x1f320)
		|| (c >= 0x1f32d && c <= 0x1f335) || (c >= 0x1f337 && c <= 0x1f37c)
		|| (c >= 0x1f37e && c <= 0x1f393) || (c >= 0x1f3a0 && c <= 0x1f3ca)
		|| (c >= 0x1f3cf && c <= 0x1f3d3) || (c >= 0x1f3e0 && c <= 0x1f3f0)
		|| (c >= 0x1f3f8 && c <= 0x1f43e) || (c >= 0x1f442 && c <= 0x1f4fc)
		|| (c >= 0x1f4ff && c <= 0x1f53d) || (c >= 0x1f54b && c <= 0x1f567)
		|| (c >= 0x1f5fb && c <= 0x1f64f) || (c >= 0x1f680 && c <= 0x1f6c5)
		|| (c >= 0x1f90c && c <= 0x1f9ff) || (c >= 0x1fa70 && c <= 0x1faff);
}

// Characters that belong to the emoji or letter before them and must be
// shaped with it: the zero width joiner of emoji sequences, variation
// selectors, skin tone modifiers, the keycap and tag characters.
bool JoinsPrevious(uint32 c)
{
	return c == 0x200d || c == 0xfe0e || c == 0xfe0f || c == 0x20e3
		|| (c >= 0x1f3fb && c <= 0x1f3ff) || (c >= 0xe0020 && c <= 0xe007f);
}

struct Run {
	FontFace* face;
	size_t start;
	size_t count;
	int8 level;
};

// The runs' visual order (rule L2 of the bidirectional algorithm: from the
// highest level down to the lowest odd one, every stretch of runs at that
// level or higher is reversed).
std::vector<size_t> VisualOrder(const std::vector<Run>& runs)
{
	std::vector<size_t> order(runs.size());
	int8 highest = 0;
	int8 lowestOdd = 127;
	for (size_t i = 0; i < runs.size(); i++) {
		order[i] = i;
		highest = std::max(highest, runs[i].level);
		if ((runs[i].level & 1) != 0)
			lowestOdd = std::min(lowestOdd, runs[i].level);
	}
	for (int8 level = highest; level >= lowestOdd && level > 0; level--) {
		for (size_t i = 0; i < order.size();) {
			if (runs[order[i]].level < level) {
				i++;
				continue;
			}
			size_t end = i;
			while (end < order.size() && runs[order[end]].level >= level)
				end++;
			std::reverse(order.begin() + i, order.begin() + end);
			i = end;
		}
	}
	return order;
}

int64 FloorDivide(int64 numerator, int64 denominator)
{
	int64 quotient = numerator / denominator;
	if (numerator % denominator != 0 && numerator < 0)
		quotient--;
	return quotient;
}

}  // namespace

int32 FontSize64(float size)
{
	if (!(size >= FontEngine::kMinimumSize))
		size = FontEngine::kMinimumSize;
	if (size > FontEngine::kMaximumSize)
		size = FontEngine::kMaximumSize;
	return (int32)lroundf(size * 64);
}

size_t FontEngine::ShapeKeyHash::operator()(const ShapeKey& key) const
{
	return Combine(Combine(std::hash<const void*>()(key.face), key.size), key.hash);
}

size_t FontEngine::GlyphKeyHash::operator()(const GlyphKey& key) const
{
	size_t hash = std::hash<const void*>()(key.face);
	hash = Combine(hash, key.size);
	return Combine(hash, ((size_t)key.glyph << 2) | (size_t)key.phase);
}

FontEngine& FontEngine::Default()
{
	static FontEngine* engine = new FontEngine();
	return *engine;
}

FontEngine::FontEngine() :
	fLibrary(NULL),
	fDefaults{NULL, NULL, NULL},
	fDefaultsLooked{false, false, false},
	fShapes(kShapeCacheBytes, kShapeCacheEntries),
	fGlyphs(kGlyphCacheBytes, kGlyphCacheEntries),
	fBuffer(hb_buffer_create()),
	fBufferLength(0)
{
	if (FT_Init_FreeType(&fLibrary) != 0)
		fLibrary = NULL;
}

FontFace* FontEngine::FaceAt(const FaceLocation& location)
{
	std::pair<std::string, int> key(location.path, location.index);
	auto found = fFaces.find(key);
	if (found != fFaces.end())
		return found->second.get();
	FontFace* face = fLibrary != NULL ? FontFace::Load(fLibrary, location) : NULL;
	// A face that fails to load is remembered too, so it is not tried again.
	fFaces[key].reset(face);
	return face;
}

FontFace* FontEngine::DefaultFace(int role)
{
	if (role < 0 || role > 2)
		return NULL;
	if (!fDefaultsLooked[role]) {
		static const struct {
			const char* family;
			const char* style;
			const char* generic;
			int weight;
		} kDefaults[3] = {{"DejaVu Sans", NULL, "sans-serif", FC_WEIGHT_REGULAR},
			{"DejaVu Sans", "Bold", "sans-serif", FC_WEIGHT_BOLD},
			{"DejaVu Sans Mono", NULL, "monospace", FC_WEIGHT_REGULAR}};
		FaceLocation location;
		if (fCatalog.FindDefault(kDefaults[role].family, kDefaults[role].style,
				kDefaults[role].generic, kDefaults[role].weight, &location)) {
			fDefaults[role] = FaceAt(location);
		}
		fDefaultsLooked[role] = true;
	}
	return fDefaults[role];
}

FontFace* FontEngine::FaceOf(const BFont& font)
{
	FontFace* face = font.fFace.load(std::memory_order_acquire);
	if (face != NULL)
		return face;
	{
		std::lock_guard<std::mutex> lock(fLock);
		face = DefaultFace(font.fRole);
	}
	// Every thread that gets here finds the same face, so a race between
	// them stores the same pointer.
	font.fFace.store(face, std::memory_order_release);
	return face;
}

FontFace* FontEngine::FindFace(const char* family, const char* style)
{
	std::lock_guard<std::mutex> lock(fLock);
	FaceLocation location;
	if (!fCatalog.FindFace(family, style, &location))
		return NULL;
	return FaceAt(location);
}

FontFace* FontEngine::FaceForCodePoint(FontFace* face, uint32 codePoint)
{
	if (face->GlyphFor(codePoint) != 0)
		return face;
	if (!face->HasFallbackList()) {
		std::vector<FallbackFace> fallbacks;
		fCatalog.Fallbacks(face->Location(), fallbacks);
		face->SetFallbacks(std::move(fallbacks));
	}
	for (const FallbackFace& fallback : face->Fallbacks()) {
		if (!FcCharSetHasChar(fallback.charset, codePoint))
			continue;
		FontFace* other = FaceAt(fallback.location);
		if (other != NULL && other->GlyphFor(codePoint) != 0)
			return other;
	}
	// No face has it: the face's own "missing glyph" shows.
	return face;
}

FontFace* FontEngine::EmojiFaceFor(FontFace* face, uint32 codePoint)
{
	if (face->IsColor() && face->GlyphFor(codePoint) != 0)
		return face;
	if (!face->HasFallbackList()) {
		std::vector<FallbackFace> fallbacks;
		fCatalog.Fallbacks(face->Location(), fallbacks);
		face->SetFallbacks(std::move(fallbacks));
	}
	for (const FallbackFace& fallback : face->Fallbacks()) {
		if (!FcCharSetHasChar(fallback.charset, codePoint))
			continue;
		FontFace* other = FaceAt(fallback.location);
		if (other != NULL && other->IsColor() && other->GlyphFor(codePoint) != 0)
			return other;
	}
	return FaceForCodePoint(face, codePoint);
}

void FontEngine::FindLevels()
{
	size_t count = fCodePoints.size();
	fLevels.assign(count, 0);
	if (std::none_of(fCodePoints.begin(), fCodePoints.end(), MayBeRightToLeft))
		return;
	std::vector<FriBidiCharType> types(count);
	std::vector<FriBidiBracketType> brackets(count);
	std::vector<FriBidiLevel> levels(count);
	const FriBidiChar* text = reinterpret_cast<const FriBidiChar*>(fCodePoints.data());
	fribidi_get_bidi_types(text, (FriBidiStrIndex)count, types.data());
	fribidi_get_bracket_types(text, (FriBidiStrIndex)count, types.data(), brackets.data());
	FriBidiParType direction = FRIBIDI_PAR_ON;
	if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
			(FriBidiStrIndex)count, &direction, levels.data())
		== 0) {
		return;
	}
	for (size_t i = 0; i < count; i++)
		fLevels[i] = (int8)levels[i];
}

void FontEngine::ReleaseLargeScratch()
{
	if (fCodePoints.capacity() > kKeptScratch)
		std::vector<uint32>().swap(fCodePoints);
	if (fLevels.capacity() > kKeptScratch)
		std::vector<int8>().swap(fLevels);
	if (fGlyphBoxes.capacity() > kKeptScratch)
		std::vector<IntRect>().swap(fGlyphBoxes);
	if (fUncachedShape.glyphs.capacity() > kKeptScratch)
		fUncachedShape = ShapedText();
	if (fBufferLength > kKeptScratch) {
		hb_buffer_destroy(fBuffer);
		fBuffer = hb_buffer_create();
		fBufferLength = 0;
	}
}

void FontEngine::ShapeRun(FontFace* face, int32 size, size_t start, size_t count,
	bool rightToLeft, ShapedText& shaped)
{
	fBufferLength = std::max(fBufferLength, count);
	hb_buffer_clear_contents(fBuffer);
	hb_buffer_add_codepoints(fBuffer, fCodePoints.data(), (int)fCodePoints.size(),
		(unsigned int)start, (int)count);
	hb_buffer_guess_segment_properties(fBuffer);
	// The direction is the run's level's, whatever its script: digits in
	// Arabic text run left to right.
	hb_buffer_set_direction(fBuffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
	hb_shape(face->ShapingFont(size), fBuffer, NULL, 0);

	unsigned int glyphCount = 0;
	const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(fBuffer, &glyphCount);
	const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(fBuffer, NULL);
	for (unsigned int i = 0; i < glyphCount; i++) {
		ShapedGlyph glyph = {face, infos[i].codepoint, shaped.advance + positions[i].x_offset,
			positions[i].y_offset};
		shaped.glyphs.push_back(glyph);
		shaped.advance += positions[i].x_advance;
	}
}

const ShapedText& FontEngine::Shape(FontFace* face, int32 size, const char* text, size_t length)
{
	std::string_view view(text, length);
	ShapeKey key = {face, size, std::hash<std::string_view>()(view)};
	ShapeEntry* entry = fShapes.Find(key);
	if (entry != NULL && entry->text == view)
		return entry->shaped;

	fCodePoints.clear();
	DecodeUtf8(text, length, fCodePoints);
	FindLevels();
	// Runs in logical order, each of one face and one level.
	std::vector<Run> runs;
	for (size_t i = 0; i < fCodePoints.size(); i++) {
		uint32 codePoint = fCodePoints[i];
		FontFace* charFace;
		if (!runs.empty() && JoinsPrevious(codePoint))
			charFace = runs.back().face;
		else if (IsEmojiPresentation(codePoint)
			|| (i + 1 < fCodePoints.size() && fCodePoints[i + 1] == 0xfe0f))
			charFace = EmojiFaceFor(face, codePoint);
		else
			charFace = FaceForCodePoint(face, codePoint);
		if (runs.empty() || runs.back().face != charFace || runs.back().level != fLevels[i])
			runs.push_back(Run{charFace, i, 0, fLevels[i]});
		runs.back().count++;
	}
	ShapedText shaped;
	for (size_t index : VisualOrder(runs)) {
		const Run& run = runs[index];
		ShapeRun(run.face, size, run.start, run.count, (run.level & 1) != 0, shaped);
	}

	size_t cost = length + shaped.glyphs.size() * sizeof(ShapedGlyph) + kEntryOverhead;
	if (!fShapes.Fits(cost)) {
		fUncachedShape = std::move(shaped);
		return fUncachedShape;
	}
	ShapeEntry newEntry = {std::string(view), std::move(shaped)};
	return fShapes.Insert(key, std::move(newEntry), cost)->shaped;
}

const GlyphMask* FontEngine::Glyph(FontFace* face, int32 size, uint32 glyph, int32 phase)
{
	GlyphKey key = {face, size, glyph, phase};
	GlyphMask* mask = fGlyphs.Find(key);
	if (mask != NULL)
		return mask;

	GlyphMask rendered;
	if (face->RenderGlyph(glyph, size, phase, &rendered) != B_OK)
		rendered = GlyphMask();
	// A glyph that fails to render is kept as an empty mask, so that it is
	// not tried again on every draw.
	size_t cost = rendered.coverage.size() + rendered.color.size() * sizeof(uint32)
		+ kEntryOverhead;
	if (!fGlyphs.Fits(cost)) {
		fUncachedGlyph = std::move(rendered);
		return &fUncachedGlyph;
	}
	return fGlyphs.Insert(key, std::move(rendered), cost);
}

float FontEngine::StringWidth(FontFace* face, float size, const char* text, int32 length)
{
	size_t bytes = TextLength(text, length);
	if (face == NULL || bytes == 0)
		return 0;
	std::lock_guard<std::mutex> lock(fLock);
	float width = Shape(face, FontSize64(size), text, bytes).advance / 64.0f;
	ReleaseLargeScratch();
	return width;
}

float FontEngine::RenderLine(FontFace* face, float size, const char* text, int32 length,
	float x, int32 baseline, const IntRect& limit, CoverageMask* mask)
{
	mask->rect = IntRect{};
	size_t bytes = TextLength(text, length);
	if (face == NULL || bytes == 0)
		return 0;

	int32 size64 = FontSize64(size);
	float pixelSize = size64 / 64.0f;
	int64 origin = llroundf(std::clamp(x, -268435456.0f, 268435456.0f) * 64);

	std::lock_guard<std::mutex> lock(fLock);
	// What a long line needed goes back on every way out, the lock held.
	struct ScratchRelease {
		FontEngine* engine;
		~ScratchRelease() { engine->ReleaseLargeScratch(); }
	} release{this};
	const ShapedText& shaped = Shape(face, size64, text, bytes);
	float width = shaped.advance / 64.0f;
	if (limit.IsEmpty() || shaped.glyphs.empty())
		return width;

	// Where each glyph may put ink: its face's bounding box around its
	// origin, a pixel wider for hinting. Glyphs outside the limit are skipped.
	fGlyphBoxes.clear();
	IntRect area;
	FontFace* boundsFace = NULL;
	float left = 0, bottom = 0, right = 0, top = 0;
	for (const ShapedGlyph& glyph : shaped.glyphs) {
		if (glyph.face != boundsFace) {
			glyph.face->GetBounds(pixelSize, &left, &bottom, &right, &top);
			boundsFace = glyph.face;
		}
		double glyphX = (origin + glyph.x) / 64.0;
		double glyphY = glyph.y / 64.0;
		IntRect box = IntRect{(int32)floor(glyphX + left) - 1,
			baseline - (int32)ceil(top + glyphY) - 1, (int32)ceil(glyphX + right) + 2,
			baseline + (int32)ceil(-bottom - glyphY) + 2}
						  .Intersect(limit);
		fGlyphBoxes.push_back(box);
		if (box.IsEmpty())
			continue;
		area = area.IsEmpty()
			? box
			: IntRect{std::min(area.left, box.left), std::min(area.top, box.top),
				std::max(area.right, box.right), std::max(area.bottom, box.bottom)};
	}
	if (area.IsEmpty())
		return width;

	mask->rect = area;
	mask->stride = (area.Width() + 3) & ~3;
	mask->coverage.assign((size_t)mask->stride * area.Height(), 0);
	mask->hasColor = false;
	mask->color.clear();
	for (size_t index = 0; index < shaped.glyphs.size(); index++) {
		if (fGlyphBoxes[index].IsEmpty())
			continue;
		const ShapedGlyph& glyph = shaped.glyphs[index];
		int64 quarters = FloorDivide(origin + glyph.x + 8, 16);
		int32 phase = (int32)(quarters & 3);
		int32 column = (int32)FloorDivide(quarters, 4);
		int32 row = baseline - (int32)FloorDivide(glyph.y + 32, 64);
		const GlyphMask* image = Glyph(glyph.face, size64, glyph.glyph, phase);

		IntRect placed{column + image->left, row - image->top,
			column + image->left + image->width, row - image->top + image->height};
		IntRect visible = placed.Intersect(area);
		if (image->IsColor()) {
			if (!mask->hasColor) {
				mask->color.assign((size_t)mask->stride * area.Height(), 0);
				mask->hasColor = true;
			}
			for (int32 y = visible.top; y < visible.bottom; y++) {
				uint32* target = mask->color.data() + (size_t)(y - area.top) * mask->stride
					+ (visible.left - area.left);
				const uint32* source = image->color.data()
					+ (size_t)(y - placed.top) * image->width + (visible.left - placed.left);
				for (int32 x = 0; x < visible.Width(); x++)
					target[x] = OverPremultiplied(source[x], target[x]);
			}
			continue;
		}
		for (int32 y = visible.top; y < visible.bottom; y++) {
			AddCoverage(mask->coverage.data() + (size_t)(y - area.top) * mask->stride
					+ (visible.left - area.left),
				image->coverage.data() + (size_t)(y - placed.top) * image->width
					+ (visible.left - placed.left),
				visible.Width());
		}
	}
	return width;
}

}  // namespace BPrivate
