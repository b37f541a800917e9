// The fixed 452-byte header of a JWS file, composed field by field for
// tests; the object stream behind it comes from test::EntityBytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "byte_builder.h"

namespace sarumo::test {

struct JwsHeader {
  std::string Signature = "JwsData";           // written as given, whatever its length
  std::string Unused = std::string(193, 'u');  // bytes 7 to 199
  std::int32_t Version = 600;
  double R1 = 1.25;
  double R2 = -2.5;
  std::array<double, 16> GroupReal = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.5};
  std::array<std::int32_t, 6> N = {101, -102, 103, 104, 105, 106};                   // N1..N6
  std::array<double, 10> R = {3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5, 11.5, 12.5};  // R3..R12

  Bytes Build() const {
    Bytes b;
    b.raw(Signature).raw(Unused).i32(Version).f64(R1).f64(R2);
    for (double g : GroupReal) b.f64(g);
    for (std::int32_t n : N) b.i32(n);
    for (double r : R) b.f64(r);
    return b;
  }
};

}  // namespace sarumo::test
