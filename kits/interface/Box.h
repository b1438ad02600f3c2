// BBox: a frame that groups views, with an optional label in its top border.
//
// Borders: B_FANCY_BORDER, an etched groove (a shadow line with a light line
// inside it); B_PLAIN_BORDER, a one-pixel raised edge (light top and left,
// shadow bottom and right); B_NO_BORDER, none. The label is drawn in
// be_plain_font over the top border, 10 pixels from the left edge, and the
// border line is interrupted around it; the top line then runs through the
// middle of the label's height.
//
// The box takes its parent's view colour when it is attached. Ownership and
// threading: as BView.
#ifndef _BOX_H
#define _BOX_H

#include <String.h>
#include <View.h>

enum border_style {
	B_PLAIN_BORDER = 0,
	B_FANCY_BORDER = 1,
	B_NO_BORDER = 2
};
static_assert(B_PLAIN_BORDER == 0 && B_FANCY_BORDER == 1 && B_NO_BORDER == 2,
	"the platform's border styles");

class _EXPORT BBox : public BView {
public:
	// frame: in the parent's coordinates; name may be NULL. An unknown
	// border draws as B_FANCY_BORDER.
	BBox(BRect frame, const char* name = NULL,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);
	virtual ~BBox();

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }

	// A copy of label; NULL removes it. The box is redrawn.
	void SetLabel(const char* label);
	// NULL when there is none; owned by the box.
	const char* Label() const;

	// The distance from the box's top edge down to its top border line:
	// half the label's height with a label, 0 without.
	float TopBorderOffset() const;
	// The inside of the border, in the box's coordinates: where children
	// go without touching the frame or the label.
	BRect InnerFrame() const;

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	// The whole box is redrawn when it changes size (the frame moves).
	virtual void FrameResized(float width, float height);

	// Enough for the label and the border; the box has no layout of its
	// children. These two belong in BView, where the platform has them.
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

private:
	void _DrawFrame(BRect frame);

	border_style fBorder;
	BString fLabel;
	bool fHasLabel;
	BRect fLastBounds;
};

#endif  // _BOX_H
