// Version limits, value mapping tables and ranges of the attribute block.
#pragma once

#include <array>
#include <cstdint>

namespace sarumo::attr_tables {

// PenWidth is in the file from this version on.
inline constexpr std::int32_t kPenWidthVersion = 351;
// Line styles 31-62 and colours 101-356 exist from this version on; older
// drawings get them mapped to the nearest older value on writing.
inline constexpr std::int32_t kExtendedValuesVersion = 420;

inline constexpr std::uint16_t kMaxLayer = 15;
inline constexpr std::uint16_t kMaxPenWidth = 30000;

// Table A: PenStyle of lines and arcs written for an older version,
// entries for the stored values kFirstExtendedStyle..kLastExtendedStyle.
inline constexpr std::uint8_t kFirstExtendedStyle = 31;
inline constexpr std::uint8_t kLastExtendedStyle = 62;
// clang-format off
inline constexpr std::array<std::uint8_t, 32> kOldPenStyle = {
    1, 4, 3, 6, 8, 8, 2, 5, 7, 6, 6, 8, 8, 17, 17,     // 31-45
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, // 46-62
};
// clang-format on

// Table B: PenColor of kinds 1-6 written for an older version. Stored
// values 101..116 have their own entry; 117..kLastExtendedColor become 2.
inline constexpr std::uint16_t kFirstExtendedColor = 101;
inline constexpr std::uint16_t kLastExtendedColor = 356;
inline constexpr std::array<std::uint8_t, 16> kOldPenColor = {
    2, 8, 3, 6, 4, 5, 1, 2, 5, 8, 4, 3, 6, 5, 2, 2,  // 101-116
};
inline constexpr std::uint16_t kOldPenColorRest = 2;

// What normalisation puts in place of a value a kind does not keep.
inline constexpr std::uint8_t kDefaultPenStyle = 1;
inline constexpr std::uint16_t kDefaultPenColor = 2;
// The custom colour; only a solid keeps it, and then carries its value.
inline constexpr std::uint16_t kCustomPenColor = 10;

}  // namespace sarumo::attr_tables
