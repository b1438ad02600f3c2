// Window titles as the server draws them on the tab, through the decorator
// and the interface kit's text engine: letters in the title's colour, emoji
// in their own colours, nothing outside the clip.
#include "Decorator.h"
#include "FontTitleRenderer.h"

#include <ServerProtocol.h>

#include <gtest/gtest.h>

#include <pixman.h>

#include <memory>
#include <string>

namespace {

// U+1F535, a large blue circle: blue in every colour emoji font.
const char* const kBlueCircle = "\xf0\x9f\x94\xb5";

struct Tab {
	Tab() :
		pixels(kWidth * kHeight, 0xff000000u),
		image(pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, pixels.data(),
			kWidth * 4))
	{
	}
	~Tab() { pixman_image_unref(image); }

	uint32 At(int32 x, int32 y) const { return pixels[(size_t)y * kWidth + x] & 0xffffff; }

	static bool Blue(uint32 pixel)
	{
		int32 red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
		return blue > 150 && blue > red + 80 && blue > green + 40;
	}
	static bool Dark(uint32 pixel) { return ((pixel >> 8) & 0xff) < 100; }

	// Pixels in columns [left, right) for which test holds.
	int32 Count(bool (*test)(uint32), int32 left = 0, int32 right = kWidth) const
	{
		int32 count = 0;
		for (int32 y = 0; y < kHeight; y++) {
			for (int32 x = left; x < right; x++)
				count += test(At(x, y)) ? 1 : 0;
		}
		return count;
	}

	static const int32 kWidth = 240;
	static const int32 kHeight = 40;
	std::vector<uint32> pixels;
	pixman_image_t* image;
};

class TitleRendererTest : public testing::Test {
protected:
	void SetUp() override
	{
		fRenderer.reset(FontTitleRenderer::Create());
		ASSERT_NE(nullptr, fRenderer) << "no font: scripts/setup.sh installs them";
		fDecorator.SetTitleRenderer(fRenderer.get());
	}

	// A titled window whose tab starts at the image's top-left, drawn whole
	// or within clip.
	DecoratorLayout Draw(Tab& tab, const std::string& title, const Region* clip = NULL)
	{
		IntRect content{5, 26, Tab::kWidth - 5, Tab::kHeight};
		DecoratorLayout layout = fDecorator.Layout(DS_TITLED_WINDOW_LOOK, 0, content,
			title.c_str());
		Region whole(IntRect{0, 0, Tab::kWidth, Tab::kHeight});
		fDecorator.Draw(tab.image, layout, true, title.c_str(), clip != NULL ? *clip : whole);
		return layout;
	}

	std::unique_ptr<FontTitleRenderer> fRenderer;
	Decorator fDecorator;
};

}  // namespace

// An emoji among letters: the letters in the title's black, the emoji blue,
// where the title lies on the tab.
TEST_F(TitleRendererTest, AnEmojiInATitleIsDrawnInItsColours)
{
	std::string title = std::string("Note ") + kBlueCircle;
	Tab tab;
	DecoratorLayout layout = Draw(tab, title);
	int32 letters = fRenderer->TitleWidth("Note ");
	int32 end = layout.titleLeft + fRenderer->TitleWidth(title.c_str());
	ASSERT_LE(end, layout.tab.right) << "the tab holds the whole title";

	EXPECT_GT(tab.Count(Tab::Blue, layout.titleLeft + letters, end + 1), 20)
		<< "the emoji is drawn in blue";
	EXPECT_EQ(0, tab.Count(Tab::Blue, 0, layout.titleLeft + letters))
		<< "nothing blue before it";
	EXPECT_GT(tab.Count(Tab::Dark, layout.titleLeft, layout.titleLeft + letters), 20)
		<< "the letters are drawn";

	// The tab's own colour around the emoji stays: it is blended, not a box.
	uint32 tabColor = ((uint32)Decorator::kActiveTabColor.red << 16)
		| ((uint32)Decorator::kActiveTabColor.green << 8) | Decorator::kActiveTabColor.blue;
	ASSERT_LT(end + 1, layout.tab.right - 1);
	EXPECT_EQ(tabColor, tab.At(end + 1, layout.tab.top + 2));
}

// Drawn within a clip that ends inside the emoji, the title touches nothing
// beyond it, and what lies inside is what the whole drawing has there.
TEST_F(TitleRendererTest, AClippedTitleTouchesNothingOutsideTheClip)
{
	std::string title = std::string("ab") + kBlueCircle + kBlueCircle;
	Tab whole;
	DecoratorLayout layout = Draw(whole, title);
	int32 cut = layout.titleLeft
		+ fRenderer->TitleWidth((std::string("ab") + kBlueCircle).c_str()) - 4;
	ASSERT_GT(whole.Count(Tab::Blue, cut, Tab::kWidth), 0);

	Tab clipped;
	Region clip(IntRect{0, 0, cut, Tab::kHeight});
	Draw(clipped, title, &clip);
	for (int32 y = 0; y < Tab::kHeight; y++) {
		for (int32 x = 0; x < Tab::kWidth; x++) {
			uint32 expected = x < cut ? whole.At(x, y) : 0;
			ASSERT_EQ(expected, clipped.At(x, y)) << "at " << x << "," << y;
		}
	}
	EXPECT_GT(clipped.Count(Tab::Blue), 0) << "the part of the first emoji inside";
}
