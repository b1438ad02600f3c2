// A point in a view's or the screen's coordinate system, in pixels.
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

class BRect;

class _EXPORT BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0), y(0) {}
	constexpr BPoint(float X, float Y) : x(X), y(Y) {}

	void Set(float X, float Y)
	{
		x = X;
		y = Y;
	}
	// Moves the point into the rectangle, edges included.
	void ConstrainTo(BRect rect);
	// Prints "BPoint(x:<x>, y:<y>)" and a newline, without decimals.
	void PrintToStream() const;

	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint operator-() const { return BPoint(-x, -y); }
	BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }
};

_EXPORT extern const BPoint B_ORIGIN;

#endif  // _POINT_H
