/*
 * Holds one fixed table of keys and answers two kinds of lookup in it. A usage number goes
 * straight to its row through an index of pointers built on first use. A scan code is searched for
 * from the top, because several rows can share one code and the first of them has to win. Both
 * lookups return pointers into the table itself, which lives as long as the program, so callers
 * may keep them and must not free them.
 */
#include "platform/common/key_table.h"

#include <array>

namespace {

// In order of usage. Keypad keys read as their navigation twins when Num Lock is off, as a PC BIOS
// reads them.
constexpr KeyRow ROWS[] = {
    {4, 30, "", false, 'a'},        {5, 48, "", false, 'b'},        {6, 46, "", false, 'c'},
    {7, 32, "", false, 'd'},        {8, 18, "", false, 'e'},        {9, 33, "", false, 'f'},
    {10, 34, "", false, 'g'},       {11, 35, "", false, 'h'},       {12, 23, "", false, 'i'},
    {13, 36, "", false, 'j'},       {14, 37, "", false, 'k'},       {15, 38, "", false, 'l'},
    {16, 50, "", false, 'm'},       {17, 49, "", false, 'n'},       {18, 24, "", false, 'o'},
    {19, 25, "", false, 'p'},       {20, 16, "", false, 'q'},       {21, 19, "", false, 'r'},
    {22, 31, "", false, 's'},       {23, 20, "", false, 't'},       {24, 22, "", false, 'u'},
    {25, 47, "", false, 'v'},       {26, 17, "", false, 'w'},       {27, 45, "", false, 'x'},
    {28, 21, "", false, 'y'},       {29, 44, "", false, 'z'},       {30, 2, "", false, '1'},
    {31, 3, "", false, '2'},        {32, 4, "", false, '3'},        {33, 5, "", false, '4'},
    {34, 6, "", false, '5'},        {35, 7, "", false, '6'},        {36, 8, "", false, '7'},
    {37, 9, "", false, '8'},        {38, 10, "", false, '9'},       {39, 11, "", false, '0'},
    {40, 28, "\r", false, 0},       {41, 1, "\x1b", false, 0},      {42, 14, "\b", false, 0},
    {43, 15, "\t", false, 0},       {44, 57, "", false, ' '},       {45, 12, "", false, 0},
    {46, 13, "", false, 0},         {47, 26, "", false, 0},         {48, 27, "", false, 0},
    {49, 43, "", false, 0},         {50, 43, "", false, 0},         {51, 39, "", false, 0},
    {52, 40, "", false, 0},         {53, 41, "", false, 0},         {54, 51, "", false, 0},
    {55, 52, "", false, 0},         {56, 53, "", false, 0},         {57, 58, "", false, 0},
    {58, 59, "\xFF\x3B", false, 0}, {59, 60, "\xFF\x3C", false, 0}, {60, 61, "\xFF\x3D", false, 0},
    {61, 62, "\xFF\x3E", false, 0}, {62, 63, "\xFF\x3F", false, 0}, {63, 64, "\xFF\x40", false, 0},
    {64, 65, "\xFF\x41", false, 0}, {65, 66, "\xFF\x42", false, 0}, {66, 67, "\xFF\x43", false, 0},
    {67, 68, "\xFF\x44", false, 0}, {68, 87, "\xFF\x85", false, 0}, {69, 88, "\xFF\x86", false, 0},
    {70, 55, "", false, 0},         {71, 70, "", false, 0},         {72, 69, "", false, 0},
    {73, 82, "\xFF\x52", false, 0}, {74, 71, "\xFF\x47", false, 0}, {75, 73, "\xFF\x49", false, 0},
    {76, 83, "\xFF\x53", false, 0}, {77, 79, "\xFF\x4F", false, 0}, {78, 81, "\xFF\x51", false, 0},
    {79, 77, "\xFF\x4D", false, 0}, {80, 75, "\xFF\x4B", false, 0}, {81, 80, "\xFF\x50", false, 0},
    {82, 72, "\xFF\x48", false, 0}, {83, 69, "", false, 0},         {84, 53, "", false, 0},
    {85, 55, "", false, 0},         {86, 74, "", false, 0},         {87, 78, "", false, 0},
    {88, 28, "\r", false, 0},       {89, 79, "\xFF\x4F", true, 0},  {90, 80, "\xFF\x50", true, 0},
    {91, 81, "\xFF\x51", true, 0},  {92, 75, "\xFF\x4B", true, 0},  {93, 76, "", false, 0},
    {94, 77, "\xFF\x4D", true, 0},  {95, 71, "\xFF\x47", true, 0},  {96, 72, "\xFF\x48", true, 0},
    {97, 73, "\xFF\x49", true, 0},  {98, 82, "\xFF\x52", true, 0},  {99, 83, "\xFF\x53", true, 0},
    {100, 86, "", false, 0},        {101, 93, "", false, 0},        {103, 89, "", false, 0},
    {104, 100, "", false, 0},       {105, 101, "", false, 0},       {106, 102, "", false, 0},
    {107, 103, "", false, 0},       {108, 104, "", false, 0},       {109, 105, "", false, 0},
    {110, 106, "", false, 0},       {111, 107, "", false, 0},       {112, 108, "", false, 0},
    {113, 109, "", false, 0},       {114, 110, "", false, 0},       {115, 118, "", false, 0},
    {133, 126, "", false, 0},       {135, 115, "", false, 0},       {136, 112, "", false, 0},
    {137, 125, "", false, 0},       {138, 121, "", false, 0},       {139, 123, "", false, 0},
    {144, 242, "", false, 0},       {145, 241, "", false, 0},       {224, 29, "", false, 0},
    {225, 42, "", false, 0},        {226, 56, "", false, 0},        {227, 91, "", false, 0},
    {228, 29, "", false, 0},        {229, 54, "", false, 0},        {230, 56, "", false, 0},
    {231, 92, "", false, 0},
};

}  // namespace

std::span<const KeyRow> key_rows() { return ROWS; }

// The index has a slot for each usage from 0 to 255, and slots without a row stay null: 4 gives
// the row for 'a', while 102 gives nullptr. It is filled in the static's initialiser, so that
// happens once even if several threads make the first call together.
const KeyRow* key_row_by_usage(int usb_usage) {
    static const std::array<const KeyRow*, 256> by_usage = [] {
        std::array<const KeyRow*, 256> index{};
        // The usage serves as a subscript unchecked, so a new row must keep it below 256; the
        // highest now is 231. Of two rows with the same usage, just the later would be reachable
        // here.
        for (const KeyRow& row : ROWS) index[row.usb_usage] = &row;
        return index;
    }();
    // The range is tested while the number is still signed: -1 cast to size_t would become a huge
    // subscript.
    return usb_usage >= 0 && usb_usage < 256 ? by_usage[static_cast<std::size_t>(usb_usage)] : nullptr;
}

// Code 28 stands in the rows for usages 40 and 88 and gives 40, because that row comes first; 29
// likewise gives 224, not 228. Reordering the rows would change which key a shared code finds.
// Code 71 gives usage 74, as the row for 95 is keypad navigation and is passed over.
const KeyRow* key_row_by_set1(int set1) {
    if (set1 <= 0) return nullptr;
    for (const KeyRow& row : ROWS)
        if (row.set1 == set1 && !row.keypad_navigation) return &row;
    return nullptr;
}
