// A rectangle whose four edges belong to it: BRect(0, 0, 9, 9) covers 10 x 10
// pixels, and its width and height are 9 (right - left, bottom - top).
// A rectangle is valid while left <= right and top <= bottom.
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

#include <math.h>

class _EXPORT BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// An invalid rectangle, (0, 0, -1, -1).
	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b)
	{
	}
	constexpr BRect(BPoint leftTop, BPoint rightBottom) :
		left(leftTop.x),
		top(leftTop.y),
		right(rightBottom.x),
		bottom(rightBottom.y)
	{
	}

	void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }
	void SetLeftTop(BPoint p)
	{
		left = p.x;
		top = p.y;
	}
	void SetRightBottom(BPoint p)
	{
		right = p.x;
		bottom = p.y;
	}
	void SetLeftBottom(BPoint p)
	{
		left = p.x;
		bottom = p.y;
	}
	void SetRightTop(BPoint p)
	{
		right = p.x;
		top = p.y;
	}

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const { return (int32)ceilf(right - left); }
	int32 IntegerHeight() const { return (int32)ceilf(bottom - top); }
	bool IsValid() const { return left <= right && top <= bottom; }

	// Edges move inwards by dx and dy (outwards for negative values).
	void InsetBy(float dx, float dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
	}
	void InsetBy(BPoint d) { InsetBy(d.x, d.y); }
	BRect& InsetBySelf(float dx, float dy)
	{
		InsetBy(dx, dy);
		return *this;
	}
	BRect InsetByCopy(float dx, float dy) const
	{
		BRect r(*this);
		r.InsetBy(dx, dy);
		return r;
	}

	void OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}
	void OffsetBy(BPoint d) { OffsetBy(d.x, d.y); }
	BRect& OffsetBySelf(float dx, float dy)
	{
		OffsetBy(dx, dy);
		return *this;
	}
	BRect OffsetByCopy(float dx, float dy) const
	{
		BRect r(*this);
		r.OffsetBy(dx, dy);
		return r;
	}
	BRect OffsetByCopy(BPoint d) const { return OffsetByCopy(d.x, d.y); }

	// Moves the rectangle so that its left-top corner is at (x, y).
	void OffsetTo(float x, float y)
	{
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
	}
	void OffsetTo(BPoint p) { OffsetTo(p.x, p.y); }
	BRect& OffsetToSelf(float x, float y)
	{
		OffsetTo(x, y);
		return *this;
	}
	BRect OffsetToCopy(float x, float y) const
	{
		BRect r(*this);
		r.OffsetTo(x, y);
		return r;
	}
	BRect OffsetToCopy(BPoint p) const { return OffsetToCopy(p.x, p.y); }

	// All four edges count as inside.
	bool Contains(BPoint p) const
	{
		return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
	}
	bool Contains(BRect r) const
	{
		return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
	}
	bool Intersects(BRect r) const
	{
		if (!IsValid() || !r.IsValid())
			return false;
		return !(r.left > right || r.right < left || r.top > bottom || r.bottom < top);
	}

	// Intersection; invalid when the two do not meet.
	BRect operator&(BRect r) const
	{
		return BRect(fmaxf(left, r.left), fmaxf(top, r.top), fminf(right, r.right),
			fminf(bottom, r.bottom));
	}
	// Smallest rectangle holding both.
	BRect operator|(BRect r) const
	{
		return BRect(fminf(left, r.left), fminf(top, r.top), fmaxf(right, r.right),
			fmaxf(bottom, r.bottom));
	}
	bool operator==(BRect r) const
	{
		return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
	}
	bool operator!=(BRect r) const { return !(*this == r); }

	// Prints "BRect(l:<left>, t:<top>, r:<right>, b:<bottom>)" with one
	// decimal each, and a newline.
	void PrintToStream() const;
};

#endif  // _RECT_H
