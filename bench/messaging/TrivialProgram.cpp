// The yardstick of the process benchmarks: a C++ program that starts, does
// next to nothing with the C++ library and ends.

#include <string>

int main(int argc, char** argv)
{
	std::string name(argv[0]);
	return name.empty() ? 1 : 0;
}
